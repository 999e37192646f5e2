import ConfigProvider from 'antd/es/config-provider';
import Table from 'antd/es/table';
import type { ColumnsType } from 'antd/es/table';
import { act, cleanup, fireEvent, render, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { LIGHT_BODY, LightRows, useSortedColumn } from '../../src/components/LightRows';

afterEach(cleanup);

type Row = { id: number; name: string; amount: number; city: string | null };

const ROWS: Row[] = [
  { id: 7, name: 'سارا', amount: 300, city: 'تبریز' },
  { id: 3, name: 'بهرام', amount: 100, city: null },
  { id: 9, name: 'آرش', amount: 500, city: 'یزد' },
  { id: 1, name: 'پویا', amount: 200, city: 'قم' },
  { id: 4, name: 'تینا', amount: 400, city: 'رشت' },
];

// What the two tables use of a column: a key or only a dataIndex, a render or
// the plain value, align, a class, a cut cell, sorting, and the operations
// pinned to the end.
const COLUMNS: ColumnsType<Row> = [
  { title: 'ردیف', key: 'index', align: 'center', render: (_v, _r, i) => i + 1 },
  { title: 'نام', key: 'name', dataIndex: 'name', className: 'name-cell', sorter: (a, b) => a.id - b.id },
  {
    title: 'مبلغ',
    key: 'amount',
    dataIndex: 'amount',
    align: 'end',
    sorter: (a, b) => a.amount - b.amount,
    render: (v: number) => <b>{v}</b>,
  },
  { title: 'شهر', dataIndex: 'city', ellipsis: { showTitle: false } },
  { title: 'عملیات', key: 'actions', fixed: 'end', render: (_v, r) => <button type="button">{r.id}</button> },
];

const highlightThree = (r: Row) => (r.id === 3 ? 'picked-row' : '');

function KitTable() {
  return (
    <Table<Row>
      rowKey="id"
      size="small"
      columns={COLUMNS}
      dataSource={ROWS}
      scroll={{ x: true }}
      rowClassName={highlightThree}
      pagination={{ pageSize: 3 }}
    />
  );
}

function LightTable({ head = null }: { head?: number | null }) {
  const [sortedKey, onChange] = useSortedColumn<Row>();
  return (
    <LightRows columns={COLUMNS} sortedKey={sortedKey} rowClassName={highlightThree} head={head}>
      <Table<Row>
        rowKey="id"
        size="small"
        columns={COLUMNS}
        dataSource={ROWS}
        components={LIGHT_BODY}
        scroll={{ x: true }}
        pagination={{ pageSize: 3 }}
        onChange={onChange}
      />
    </LightRows>
  );
}

function both() {
  const { container } = render(
    <ConfigProvider direction="rtl">
      <div data-table="kit">
        <KitTable />
      </div>
      <div data-table="light">
        <LightTable />
      </div>
    </ConfigProvider>,
  );
  const box = (name: string) => container.querySelector<HTMLElement>(`[data-table="${name}"]`)!;
  const rows = (name: string) => [...box(name).querySelectorAll('tbody tr.ant-table-row')].map((tr) => tr.outerHTML);
  const act2 = async (step: (table: HTMLElement) => void) => {
    for (const name of ['kit', 'light']) await act(async () => step(box(name)));
  };
  return { rows, act2 };
}

describe('light rows', () => {
  it('draw each row as the kit draws it, through sorting and paging', async () => {
    const { rows, act2 } = both();
    expect(rows('light')).toHaveLength(3);
    expect(rows('light')).toEqual(rows('kit'));
    // the row a class is asked for, the plain value and the empty one
    expect(rows('light').join('')).toContain('picked-row');

    // sorted by the amount: the kit's order, and the sorted column's tint
    await act2((t) => fireEvent.click(within(t.querySelector('thead')!).getByText('مبلغ')));
    expect(rows('light')).toEqual(rows('kit'));
    expect(rows('light')[0]).toContain('ant-table-column-sort');
    expect(rows('light')[0]).toContain('data-row-key="3"');
    await act2((t) => fireEvent.click(within(t.querySelector('thead')!).getByText('مبلغ')));
    expect(rows('light')).toEqual(rows('kit'));
    expect(rows('light')[0]).toContain('data-row-key="9"');

    // the next page, and a sort ended (the third click)
    await act2((t) => fireEvent.click(t.querySelector('.ant-pagination-item-2 a')!));
    expect(rows('light')).toHaveLength(2);
    expect(rows('light')).toEqual(rows('kit'));
    await act2((t) => fireEvent.click(within(t.querySelector('thead')!).getByText('مبلغ')));
    expect(rows('light')).toEqual(rows('kit'));
    expect(rows('light').join('')).not.toContain('ant-table-column-sort');
  });

  it('draw only the head of the page while one is set', () => {
    const { container } = render(
      <ConfigProvider direction="rtl">
        <LightTable head={2} />
      </ConfigProvider>,
    );
    const keys = [...container.querySelectorAll('tbody tr.ant-table-row')].map((tr) => tr.getAttribute('data-row-key'));
    expect(keys).toEqual(['7', '3']);
    // the kit's own rows beside them stay: the row that measures the columns
    expect(container.querySelector('tbody tr.ant-table-measure-row')).not.toBeNull();
  });
});
