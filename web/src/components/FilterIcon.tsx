import FilterFilled from '@ant-design/icons/FilterFilled';

// A column filter's trigger shows only the kit's icon, which gives it no name
// a screen reader could read; the words are there for it, out of sight.
// The trigger's own class colours it while its filter is on.
export function namedFilterIcon() {
  return (
    <span>
      <FilterFilled aria-hidden />
      <span className="visually-hidden">پالایش</span>
    </span>
  );
}
