// Light body rows for the kit's table, for long lists whose pages are drawn
// often (the document list, the contact list). The kit keeps the header, the
// sorting, the filters, the paging, the totals and the pinned column's scroll
// shadow; the body's rows are our own rows with the kit's classes. The kit
// draws each cell through a component of a dozen hooks, which made most of the
// time of a page of rows, and it keys its rows by record, so the next page
// built every row anew; ours are keyed by their place on the page, so a new
// page rewrites the text of the rows already there.
//
// What a light row draws of a column: its key or dataIndex, className, align,
// ellipsis (the kit's class of a cut cell), render (or the plain value) and a
// pin to the inline end (`fixed`), which only the last column takes, as the
// kit pins a table's operations. The row hover and the scroll shadow of the
// pinned cells, which the kit sets on its own cells from script, come from the
// style sheet (.light-rows).
import type { ColumnsType, ColumnType } from 'antd/es/table';
import type { SorterResult } from 'antd/es/table/interface';
import {
  Children,
  createContext,
  isValidElement,
  memo,
  useCallback,
  useContext,
  useMemo,
  useState,
  type CSSProperties,
  type ReactNode,
} from 'react';

/** The class of a table whose body is drawn by LightRows (the style sheet's hover and shadow rules). */
export const LIGHT_ROWS_CLASS = 'light-rows';

type Drawn = {
  key: string;
  className: string;
  style: CSSProperties | undefined;
  dataIndex: string | undefined;
  render: ColumnType<object>['render'];
};

type View = {
  cells: Drawn[];
  rowClassName?: (record: object) => string;
  head: number | null;
};
const ViewContext = createContext<View | null>(null);

const ROW_CLASS = 'ant-table-row ant-table-row-level-0';
const ELLIPSIS_CLASS = 'ant-table-cell-ellipsis';
const PINNED_CLASS = 'ant-table-cell-fix ant-table-cell-fix-end ant-table-cell-fix-end-shadow';

function drawnOf(column: ColumnType<object>, at: number, count: number, sortedKey: string | null): Drawn {
  const dataIndex = typeof column.dataIndex === 'string' ? column.dataIndex : undefined;
  const key = String(column.key ?? dataIndex ?? at);
  let className = column.className ? `ant-table-cell ${column.className}` : 'ant-table-cell';
  // the kit's cut cell, as the kit's own cell takes it from the column
  if (column.ellipsis && !className.includes(ELLIPSIS_CLASS)) className += ` ${ELLIPSIS_CLASS}`;
  let style: CSSProperties | undefined = column.align ? { textAlign: column.align } : undefined;
  if (column.fixed) {
    className += ` ${PINNED_CLASS}`;
    style = { insetInlineEnd: 0, '--z-offset': count - 1, '--z-offset-reverse': 1, ...style } as CSSProperties;
  } else if (key === sortedKey) className += ' ant-table-column-sort';
  return { key, className, style, dataIndex, render: column.render };
}

type RowProps = { record: object; rowKey: unknown; index: number; view: View };
const LightRow = memo(function LightRow({ record, rowKey, index, view }: RowProps) {
  const extra = view.rowClassName?.(record);
  return (
    <tr className={extra ? `${ROW_CLASS} ${extra}` : ROW_CLASS} data-row-key={String(rowKey)}>
      {view.cells.map((c) => {
        const value = c.dataIndex === undefined ? undefined : (record as Record<string, unknown>)[c.dataIndex];
        return (
          <td key={c.key} className={c.className} style={c.style}>
            {(c.render ? c.render(value, record, index) : value) as ReactNode}
          </td>
        );
      })}
    </tr>
  );
});

/**
 * The kit's table body with light rows: of the kit's children it keeps all but
 * its rows (the row that measures the columns, the empty state) and draws a
 * light row for each of its rows' records, in the kit's order (sorted, filtered
 * and paged), keyed by place; while `head` is set, only that many.
 */
function LightBody({
  children,
  className,
  style,
}: {
  children?: ReactNode;
  className?: string;
  style?: CSSProperties;
}) {
  const view = useContext(ViewContext)!;
  const drawn: ReactNode[] = [];
  let at = 0;
  for (const child of Children.toArray(children)) {
    const row = isValidElement<{ record?: object; rowKey?: unknown }>(child) ? child.props : undefined;
    if (!row?.record) drawn.push(child);
    else if (view.head === null || at < view.head) {
      drawn.push(<LightRow key={`row-${at}`} record={row.record} rowKey={row.rowKey} index={at} view={view} />);
      at += 1;
    }
  }
  return (
    <tbody className={className} style={style}>
      {drawn}
    </tbody>
  );
}

/** The table's `components`: its body drawn by LightRows. */
export const LIGHT_BODY = { body: { wrapper: LightBody } };

/** What a table with light rows hands to `LightRows`. */
export type LightRowsView<T> = {
  columns: ColumnsType<T>;
  /** The column the header sorts by, as `useSortedColumn` keeps it: its cells take the sorted tint. */
  sortedKey: string | null;
  /** More classes of a record's row, as the kit's `rowClassName`. */
  rowClassName?: (record: T) => string;
  /** How many rows of the page to draw, or null for all of them. */
  head?: number | null;
};

/** Around a kit table given `components={LIGHT_BODY}`: what its light rows draw. */
export function LightRows<T>({
  columns,
  sortedKey,
  rowClassName,
  head = null,
  children,
}: LightRowsView<T> & { children: ReactNode }) {
  const cells = useMemo(
    () => columns.map((c, i) => drawnOf(c as ColumnType<object>, i, columns.length, sortedKey)),
    [columns, sortedKey],
  );
  const view = useMemo<View>(
    () => ({ cells, rowClassName: rowClassName as View['rowClassName'], head }),
    [cells, rowClassName, head],
  );
  return <ViewContext.Provider value={view}>{children}</ViewContext.Provider>;
}

/**
 * The column the kit's header last sorted by, for the table's `onChange`: its
 * light cells take the kit's sorted tint.
 */
export function useSortedColumn<T>(): [
  string | null,
  (p: unknown, f: unknown, sorter: SorterResult<T> | SorterResult<T>[]) => void,
] {
  const [sortedKey, setSortedKey] = useState<string | null>(null);
  const onChange = useCallback((_: unknown, __: unknown, sorter: SorterResult<T> | SorterResult<T>[]) => {
    const s = Array.isArray(sorter) ? sorter[0] : sorter;
    setSortedKey(s?.order && s.columnKey !== undefined ? String(s.columnKey) : null);
  }, []);
  return [sortedKey, onChange];
}
