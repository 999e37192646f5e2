import { FilterFilled } from './icons';

// A column filter's trigger shows only an icon, which gives it no name
// a screen reader could read; the words are there for it, out of sight.
// The trigger's own class colours it while its filter is on.
export function namedFilterIcon() {
  return (
    <span>
      <FilterFilled />
      <span className="visually-hidden">پالایش</span>
    </span>
  );
}
