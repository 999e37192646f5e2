import { act, cleanup, fireEvent, render } from '@testing-library/react';
import Form from 'antd/es/form';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createRowsStore,
  rowColumns,
  RowsProvider,
  RowsTable,
  type RowActions,
  type RowsView,
} from '../../src/pages/documents/DocumentRows';
import { changeRowField, newRow, type FormRow } from '../../src/pages/documents/documentsLogic';
import { useDocumentRows } from '../../src/pages/documents/useDocumentRows';
import type { Product } from '../../src/services/products';

afterEach(cleanup);

const product = (id: number): Product =>
  ({
    id,
    code: `P${id}`,
    name: `کالا ${id}`,
    sale_price: 100 * id,
    current_stock: 5,
    item_type: 'good',
    unit: 'عدد',
  }) as Product;

// Three rows with a product each. Every row drawn maps the columns once, and
// every picker whose list is built again filters the products once.
function setup() {
  const products = [1, 2, 3].map(product);
  const pickersBuilt = vi.spyOn(products, 'filter');
  const rows: FormRow[] = products.map((p, i) => ({
    ...newRow(`r${i}`),
    product_id: p.id,
    unit_price: p.sale_price,
    line_total: p.sale_price,
  }));
  const store = createRowsStore(rows);
  const columns = rowColumns({ type: 'sale', currencyLabel: 'تومان', rowDiscount: false, rowTax: false, notes: false });
  const rowsDrawn = vi.spyOn(columns, 'map');
  const view: RowsView = {
    columns,
    type: 'sale',
    fifo: false,
    products,
    usedProducts: new Set([1, 2, 3]),
    allowDup: false,
    inStockOnly: false,
    currencyLabel: 'تومان',
    precision: 0,
    qtyPrecision: 0,
  };
  const actions = new Proxy({}, { get: () => vi.fn() }) as RowActions;
  const focusKey = { current: null };
  const draw = (activeKey: string | null) => (
    <RowsProvider value={{ store, view, actions, activeKey, focusKey }}>
      <RowsTable columns={columns} hasRows />
    </RowsProvider>
  );
  const screen = render(draw(null));
  const totals = () =>
    [...screen.container.querySelectorAll('tr.ant-table-row')].map((tr) => tr.children[4].textContent);
  const numbers = () =>
    [...screen.container.querySelectorAll('tr.ant-table-row')].map((tr) => tr.children[0].textContent);
  const clear = () => [pickersBuilt, rowsDrawn].forEach((s) => s.mockClear());
  const counts = () => ({ rows: rowsDrawn.mock.calls.length, pickers: pickersBuilt.mock.calls.length });
  return {
    store,
    clear,
    counts,
    totals,
    numbers,
    redraw: (activeKey: string | null) => screen.rerender(draw(activeKey)),
  };
}

describe('the rows of the document form', () => {
  it.each([
    [
      'a quantity draws the row, not its picker',
      (r: FormRow) => changeRowField(r, 'quantity', 4),
      { rows: 1, pickers: 0 },
      ['۱۰۰', '۸۰۰', '۳۰۰'],
    ],
    [
      'a product draws the row and its picker',
      (r: FormRow) => ({ ...r, product_id: null }),
      { rows: 1, pickers: 1 },
      ['۱۰۰', '۲۰۰', '۳۰۰'],
    ],
  ])('a change to one row draws that row alone: %s', (_name, change, drawn, shown) => {
    const { store, clear, counts, totals } = setup();
    expect(totals()).toEqual(['۱۰۰', '۲۰۰', '۳۰۰']);
    clear();
    act(() => store.update((list) => list.map((r) => (r.key === 'r1' ? change(r) : r))));
    expect(counts()).toEqual(drawn);
    expect(totals()).toEqual(shown);
  });

  it('a new active row draws only the rows whose active state moved', () => {
    const { clear, counts, redraw } = setup();
    redraw('r0');
    clear();
    redraw('r2');
    // the unit price cell of both rows depends on the active row; the middle row and the pickers are left alone
    expect(counts()).toEqual({ rows: 2, pickers: 0 });
  });

  it('removing a row renumbers the rows after it', () => {
    const { store, totals, numbers } = setup();
    act(() => store.update((list) => list.filter((r) => r.key !== 'r0')));
    expect(totals()).toEqual(['۲۰۰', '۳۰۰']);
    expect(numbers()).toEqual(['۱', '۲']);
  });
});

// The rows as the form holds them: through its rows hook, with a key typed
// into one row's quantity field as the user types it.
function typedForm() {
  const products = [1, 2, 3].map(product);
  let rows!: ReturnType<typeof useDocumentRows>;
  let formDrawn = 0;
  const markChanged = vi.fn();
  function Harness() {
    const [form] = Form.useForm();
    formDrawn++;
    rows = useDocumentRows({
      form,
      type: 'sale',
      fifo: false,
      products,
      refreshProducts: () => undefined,
      currentProducts: () => products,
      allowDup: false,
      currencyLabel: 'تومان',
      precision: 0,
      qtyPrecision: 0,
      rowDiscount: false,
      rowTax: false,
      notes: false,
      markChanged,
      warn: () => undefined,
      openNewProduct: () => undefined,
    });
    return (
      <Form form={form}>
        <RowsProvider value={rows.rowsContext}>
          <RowsTable columns={rows.columns} hasRows={rows.hasRows} />
        </RowsProvider>
      </Form>
    );
  }
  const screen = render(<Harness />);
  act(() =>
    rows.rowsStore.set(
      products.map((p, i) => ({
        ...newRow(`r${i}`),
        product_id: p.id,
        unit_price: p.sale_price,
        line_total: p.sale_price,
      })),
    ),
  );
  const columns = rows.columns;
  const rowsDrawn = vi.spyOn(columns, 'map');
  const rowAt = (i: number) => screen.container.querySelectorAll('tr.ant-table-row')[i];
  const quantity = (i: number) => rowAt(i).querySelector<HTMLInputElement>('input[aria-label="مقدار"]')!;
  const totals = () =>
    [...screen.container.querySelectorAll('tr.ant-table-row')].map((tr) => tr.children[4].textContent);
  return {
    rows: () => rows,
    columns,
    markChanged,
    quantity,
    totals,
    // Each row drawn maps the columns once; the form's own draws are counted apart.
    drawn: () => ({ rows: rowsDrawn.mock.calls.length, form: formDrawn }),
    clear: () => {
      rowsDrawn.mockClear();
      formDrawn = 0;
    },
  };
}

describe('typing into a row of the form', () => {
  it('each key in a quantity draws that row alone, and neither the form nor the other rows', () => {
    const t = typedForm();
    // the focus makes the row the active one before its first key
    act(() => t.quantity(1).focus());
    t.clear();
    // The keys of "24", as the field reads them one after another.
    for (const [text, totals] of [
      ['2', ['۱۰۰', '۴۰۰', '۳۰۰']],
      ['24', ['۱۰۰', '۴٬۸۰۰', '۳۰۰']],
    ] as const) {
      fireEvent.change(t.quantity(1), { target: { value: text } });
      expect(t.totals()).toEqual(totals);
    }
    expect(t.markChanged).toHaveBeenCalled();
    // the count reads the columns the rows were drawn with before the keys
    expect(t.rows().columns).toBe(t.columns);
    expect(t.drawn()).toEqual({ rows: 2, form: 0 });
  });
});
