import { act, cleanup, render } from '@testing-library/react';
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
