// A table's loading state. While a read is on the way for a table that has no
// rows yet, the spinner stands in the empty table's place. As the kit table's
// own loading state it dims whatever the table holds, and that dimming ends a
// render after the rows come in: every cell of the first page was then styled
// a second time before it was painted. With rows shown, a reload dims them.
import Spin from 'antd/es/spin';
import type { TableProps } from 'antd/es/table';

const READING = { emptyText: <Spin /> };

export function tableLoading<T>(
  loading: boolean,
  rowCount: number,
  locale?: TableProps<T>['locale'],
): Pick<TableProps<T>, 'loading' | 'locale'> {
  const first = loading && rowCount === 0;
  return { loading: loading && !first, locale: first ? READING : locale };
}
