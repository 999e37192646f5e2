// The rows of the document form. The rows live in a small store of their own
// rather than in the form's state: a key typed into one row then draws that
// row and whatever reads the totals, not the form's header, its footer or the
// other rows. The antd table still draws the header, the column widths and
// the styles; its body is drawn here, one memoised component per row.
import Button from 'antd/es/button';
import Checkbox from 'antd/es/checkbox';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import Select from 'antd/es/select';
import Table from 'antd/es/table';
import Tooltip from 'antd/es/tooltip';
import {
  createContext,
  memo,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from 'react';
import type { LayerBreakdownItem } from '../../services/documents';
import type { Product } from '../../services/products';
import { toLatinDigits, truncateText } from '../../formatting/digits';
import { LtrRun } from '../../components/MixedText';
import { formatMoney, formatNumber, persianDecimalInput } from '../../formatting/numberFormat';
import { averageLayerCost, newProductLink, type DocumentType, type FormRow, type RowField } from './documentsLogic';
import { thousands } from './moneyInput';

export type RowsStore = {
  get: () => FormRow[];
  set: (next: FormRow[]) => void;
  update: (change: (rows: FormRow[]) => FormRow[]) => void;
  subscribe: (listener: () => void) => () => void;
};

export function createRowsStore(initial: FormRow[] = []): RowsStore {
  let rows = initial;
  const listeners = new Set<() => void>();
  const set = (next: FormRow[]) => {
    if (next === rows) return;
    rows = next;
    listeners.forEach((l) => l());
  };
  return {
    get: () => rows,
    set,
    update: (change) => set(change(rows)),
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The rows, or a value picked from them; the caller draws again only when that value changes. */
export function useRows<T = FormRow[]>(store: RowsStore, pick?: (rows: FormRow[]) => T): T {
  return useSyncExternalStore(store.subscribe, () => (pick ? pick(store.get()) : (store.get() as T)));
}

export type RowColumnKey =
  | 'n'
  | 'product'
  | 'quantity'
  | 'unit_price'
  | 'suggested_sale_price'
  | 'line_total'
  | 'discount_mode'
  | 'discount'
  | 'discount_value'
  | 'tax_rate'
  | 'tax_value'
  | 'note'
  | 'delete';
export type RowColumn = { key: RowColumnKey; title: string; width?: number };

/** The columns in their order; the header and every row draw from this one list. */
export function rowColumns(o: {
  type: DocumentType;
  currencyLabel: string;
  rowDiscount: boolean;
  rowTax: boolean;
  notes: boolean;
}): RowColumn[] {
  const columns: RowColumn[] = [
    { key: 'n', title: '#', width: 40 },
    { key: 'product', title: 'شرح کالا | خدمات' },
    { key: 'quantity', title: 'مقدار', width: 110 },
    { key: 'unit_price', title: o.type === 'purchase' ? 'قیمت خرید' : 'قیمت واحد', width: 170 },
  ];
  if (o.type === 'purchase') columns.push({ key: 'suggested_sale_price', title: 'قیمت فروش', width: 150 });
  columns.push({ key: 'line_total', title: `قیمت کل (${o.currencyLabel})`, width: 130 });
  if (o.rowDiscount)
    columns.push(
      { key: 'discount_mode', title: 'نوع تخفیف', width: 90 },
      { key: 'discount', title: 'تخفیف', width: 110 },
      { key: 'discount_value', title: `مبلغ تخفیف (${o.currencyLabel})`, width: 110 },
    );
  if (o.rowTax)
    columns.push(
      { key: 'tax_rate', title: 'مالیات %', width: 90 },
      { key: 'tax_value', title: `مبلغ مالیات (${o.currencyLabel})`, width: 110 },
    );
  if (o.notes) columns.push({ key: 'note', title: 'یادداشت ردیف' });
  columns.push({ key: 'delete', title: '', width: 60 });
  return columns;
}

/** What every row reads besides its own value; the form keeps it the same object until one of these changes. */
export type RowsView = {
  columns: RowColumn[];
  type: DocumentType;
  fifo: boolean;
  products: Product[];
  usedProducts: ReadonlySet<number | null>;
  allowDup: boolean;
  inStockOnly: boolean;
  currencyLabel: string;
  precision: number;
  qtyPrecision: number;
};

/** The row handlers; the form hands out one object for its whole life, whose calls reach its current handlers. */
export type RowActions = {
  activate: (key: string) => void;
  typeInRow: (key: string, field: RowField, value: unknown) => void;
  pickProduct: (key: string, productId: number) => void;
  chooseLayer: (key: string, layer: LayerBreakdownItem) => void;
  removeRow: (key: string) => void;
  addRow: () => void;
  isLastRow: (key: string) => boolean;
  productSearchEnter: (e: React.KeyboardEvent<HTMLElement>, key: string) => void;
  openNewProduct: (key: string, text: string) => void;
  refreshProducts: () => void;
  setInStockOnly: (on: boolean) => void;
};

type RowsContextValue = {
  store: RowsStore;
  view: RowsView;
  actions: RowActions;
  activeKey: string | null;
  /** The row just added, which takes the focus once it is drawn. */
  focusKey: React.MutableRefObject<string | null>;
};

const RowsContext = createContext<RowsContextValue | null>(null);
export const RowsProvider = RowsContext.Provider;

function RowsBody({
  className,
  style,
  children,
}: {
  className?: string;
  style?: React.CSSProperties;
  children?: ReactNode;
}) {
  const context = useContext(RowsContext)!;
  const { store, view, actions, activeKey, focusKey } = context;
  const rows = useRows(store);
  const focusing = focusKey.current;
  useEffect(() => {
    if (focusing !== null && focusKey.current === focusing) focusKey.current = null;
  });
  return (
    <tbody className={className} style={style}>
      {rows.length
        ? rows.map((r, i) => (
            <DocumentRow
              key={r.key}
              row={r}
              index={i}
              view={view}
              actions={actions}
              active={activeKey === r.key}
              focused={focusing === r.key}
            />
          ))
        : children}
    </tbody>
  );
}

const BODY = { body: { wrapper: RowsBody } };
const ONE = [{ key: 'rows' }];
const NONE: { key: string }[] = [];
const EMPTY = { emptyText: 'ردیفی اضافه نشده' };

/** The table draws again only when its columns change or the form gains its first row or loses its last. */
// The product's and the note's columns take what the fixed columns leave, down
// to these widths; below them the rows scroll sideways in their own box. So a
// dialog narrowed by a small window or a large zoom keeps its figures and its
// delete buttons in view.
const FLEXIBLE_MIN: Partial<Record<RowColumnKey, number>> = { product: 200, note: 160 };

export const RowsTable = memo(function RowsTable({ columns, hasRows }: { columns: RowColumn[]; hasRows: boolean }) {
  const minWidth = columns.reduce((sum, c) => sum + (c.width ?? FLEXIBLE_MIN[c.key] ?? 0), 0);
  return (
    <Table<{ key: string }>
      style={{ minWidth }}
      className="document-rows"
      rowKey="key"
      size="small"
      pagination={false}
      dataSource={hasRows ? ONE : NONE}
      columns={columns}
      tableLayout="fixed"
      locale={EMPTY}
      components={BODY}
    />
  );
});

type RowProps = {
  row: FormRow;
  index: number;
  view: RowsView;
  actions: RowActions;
  active: boolean;
  focused: boolean;
};

// The rows' number boxes go without their step arrows (the arrow keys still
// step): with fifty rows, the browser's drawing of every box's arrows after
// each key typed anywhere in the table cost more per key than the page's own
// script did.
const DocumentRow = memo(function DocumentRow({ row: r, index, view, actions, active, focused }: RowProps) {
  const { type, fifo, precision, qtyPrecision } = view;
  const qtyStep = qtyPrecision === 0 ? 1 : 10 ** -qtyPrecision;
  const cell = (key: RowColumnKey): ReactNode => {
    switch (key) {
      case 'n':
        return formatNumber(index + 1);
      case 'product':
        return (
          <ProductPicker rowKey={r.key} productId={r.product_id} view={view} actions={actions} focused={focused} />
        );
      case 'quantity':
        return (
          <NumberInput
            controls={false}
            aria-label="مقدار"
            value={r.quantity}
            min={qtyStep}
            step={qtyStep}
            precision={qtyPrecision}
            {...persianDecimalInput(qtyPrecision)}
            style={{ width: '100%' }}
            onFocus={() => actions.activate(r.key)}
            onChange={(v) => actions.typeInRow(r.key, 'quantity', v)}
            onKeyDown={(e) => {
              if (
                e.key === 'Enter' &&
                !e.shiftKey &&
                !e.ctrlKey &&
                !e.altKey &&
                r.product_id &&
                actions.isLastRow(r.key)
              ) {
                e.preventDefault();
                actions.addRow();
              }
            }}
          />
        );
      case 'unit_price':
        return (
          <UnitPriceCell
            rowKey={r.key}
            value={r.unit_price}
            purchase={type === 'purchase'}
            layers={fifo && active && (r.fifo_layer_breakdown?.length ?? 0) > 1 ? r.fifo_layer_breakdown : null}
            chosen={r.preferred_layer_id}
            qtyPrecision={qtyPrecision}
            actions={actions}
          />
        );
      case 'suggested_sale_price':
        return (
          <NumberInput
            controls={false}
            aria-label="قیمت فروش"
            value={r.suggested_sale_price}
            min={0}
            precision={0}
            placeholder="دستی وارد کنید"
            style={{ width: '100%' }}
            onChange={(v) => actions.typeInRow(r.key, 'suggested_sale_price', v)}
            {...thousands}
          />
        );
      case 'line_total':
        return formatNumber(r.line_total, precision);
      case 'discount_mode':
        return (
          <Select
            aria-label="نوع تخفیف ردیف"
            value={r.discount_mode}
            onChange={(v) => actions.typeInRow(r.key, 'discount_mode', v)}
            options={[
              { value: 'percent', label: '٪' },
              { value: 'fixed', label: 'مبلغ' },
            ]}
          />
        );
      case 'discount':
        return r.discount_mode === 'fixed' ? (
          <NumberInput
            controls={false}
            value={r.discount_value}
            min={0}
            precision={0}
            onChange={(v) => actions.typeInRow(r.key, 'discount_value', v)}
            {...thousands}
          />
        ) : (
          <NumberInput
            controls={false}
            value={r.discount_rate}
            min={0}
            max={100}
            precision={1}
            onChange={(v) => actions.typeInRow(r.key, 'discount_rate', v)}
          />
        );
      case 'discount_value':
        return formatNumber(r.discount_value, precision);
      case 'tax_rate':
        return (
          <NumberInput
            controls={false}
            value={r.tax_rate}
            min={0}
            max={100}
            precision={1}
            onChange={(v) => actions.typeInRow(r.key, 'tax_rate', v)}
          />
        );
      case 'tax_value':
        return formatNumber(r.tax_value, precision);
      case 'note':
        return (
          <Input.TextArea
            value={r.note}
            maxLength={500}
            autoSize={{ minRows: 1, maxRows: 3 }}
            placeholder="یادداشت اختیاری این ردیف"
            onChange={(e) => actions.typeInRow(r.key, 'note', e.target.value)}
          />
        );
      case 'delete':
        return <RemoveRowButton rowKey={r.key} actions={actions} />;
    }
  };
  return (
    <tr className="ant-table-row ant-table-row-level-0" data-row-key={r.key} onClick={() => actions.activate(r.key)}>
      {view.columns.map((c) => (
        <td key={c.key} className="ant-table-cell">
          {cell(c.key)}
        </td>
      ))}
    </tr>
  );
});

/** The same for the row's whole life, so it is not drawn again with each key typed into the row. */
const RemoveRowButton = memo(function RemoveRowButton({ rowKey, actions }: { rowKey: string; actions: RowActions }) {
  return (
    <Button danger type="text" aria-label="حذف ردیف" onClick={() => actions.removeRow(rowKey)}>
      حذف
    </Button>
  );
});

type UnitPriceProps = {
  rowKey: string;
  value: FormRow['unit_price'];
  purchase: boolean;
  layers: LayerBreakdownItem[] | null | undefined;
  chosen: number | null;
  qtyPrecision: number;
  actions: RowActions;
};

/** The row's price with its cost layers; a key typed into the row's quantity leaves it alone until the price changes. */
const UnitPriceCell = memo(function UnitPriceCell({
  rowKey,
  value,
  purchase,
  layers,
  chosen,
  qtyPrecision,
  actions,
}: UnitPriceProps) {
  return (
    <div>
      <NumberInput
        controls={false}
        aria-label={purchase ? 'قیمت خرید' : 'قیمت واحد'}
        value={value}
        min={0}
        precision={0}
        style={{ width: '100%' }}
        placeholder={purchase ? 'دستی وارد کنید' : undefined}
        onFocus={() => actions.activate(rowKey)}
        onChange={(v) => actions.typeInRow(rowKey, 'unit_price', v)}
        {...thousands}
      />
      {layers && (
        <FifoLayerTable
          layers={layers}
          chosen={chosen}
          precision={qtyPrecision}
          onChoose={(l) => actions.chooseLayer(rowKey, l)}
        />
      )}
    </div>
  );
});

type PickerProps = { rowKey: string; productId: number | null; view: RowsView; actions: RowActions; focused: boolean };

/** The row's product picker; it reads only the row's product, so typing a quantity leaves it alone. */
const ProductPicker = memo(function ProductPicker({ rowKey: key, productId, view, actions, focused }: PickerProps) {
  const { products, inStockOnly, allowDup, usedProducts, currencyLabel, precision, qtyPrecision } = view;
  // The list is opened on the row just added; it must not open again when the row is drawn later.
  const openAtStart = useRef(focused).current;
  // The text typed into the search box, kept here so that typing draws only this picker.
  const [searchText, setSearchText] = useState('');
  // Built again only when the products or the rows' choices change, not with each key typed into the search.
  const options = useMemo(
    () =>
      products
        .filter((p) => !inStockOnly || p.item_type === 'service' || p.id === productId || Number(p.current_stock) > 0)
        .map((p) => ({
          value: p.id,
          label: (
            <>
              <LtrRun text={p.code} /> - {p.name} ({formatMoney(p.sale_price, currencyLabel, precision)})
            </>
          ),
          search: `${p.code ?? ''} ${p.name}`.toLowerCase(),
          disabled: !allowDup && p.id !== productId && usedProducts.has(p.id),
          product: p,
        })),
    [products, inStockOnly, productId, allowDup, usedProducts, currencyLabel, precision],
  );
  // The chosen product's label and the stock switch above the list are the
  // same elements from key to key, so typing does not draw them again.
  const chosenLabel = useMemo(() => {
    const p = products.find((x) => x.id === productId);
    return p ? <Tooltip title={p.name}>{truncateText(p.name, 42).replace('…', '...')}</Tooltip> : null;
  }, [products, productId]);
  const stockSwitch = useMemo(
    () => (
      <Checkbox style={{ padding: 8 }} checked={inStockOnly} onChange={(e) => actions.setInStockOnly(e.target.checked)}>
        فقط کالاهای موجود
      </Checkbox>
    ),
    [inStockOnly, actions],
  );
  const labelRender = useCallback((o: { label?: ReactNode }) => chosenLabel ?? o.label, [chosenLabel]);
  const popupRender = useCallback(
    (menu: ReactNode) => (
      <>
        {stockSwitch}
        {menu}
      </>
    ),
    [stockSwitch],
  );
  const optionRender = useCallback(
    (o: { label?: ReactNode; data: unknown }) => {
      const p = (o.data as { product: Product }).product;
      return (
        <div>
          <div>{o.label}</div>
          {p.item_type !== 'service' && (
            <div style={{ fontSize: 12, color: Number(p.current_stock) > 0 ? undefined : '#cf1322' }}>
              موجودی: {formatNumber(p.current_stock, qtyPrecision)} {p.unit ?? ''}
            </div>
          )}
        </div>
      );
    },
    [qtyPrecision],
  );
  return (
    <Select
      aria-label="کالا یا خدمات"
      className="invoice-form-product-select"
      style={{ width: '100%' }}
      popupMatchSelectWidth={360}
      value={productId ?? undefined}
      placeholder="انتخاب کالا یا خدمات"
      autoFocus={openAtStart}
      defaultOpen={openAtStart}
      showSearch={{
        filterOption: (input, o) => !!o && String(o.search).includes(toLatinDigits(input).toLowerCase()),
        onSearch: setSearchText,
      }}
      options={options}
      onFocus={() => actions.activate(key)}
      onOpenChange={(open) => {
        if (open) actions.refreshProducts();
        else setSearchText('');
      }}
      onChange={(id: number) => {
        setSearchText('');
        actions.pickProduct(key, id);
      }}
      onKeyDown={(e) => actions.productSearchEnter(e, key)}
      notFoundContent={
        searchText.trim() ? (
          <Button
            type="link"
            className="new-product-link"
            onClick={() => {
              setSearchText('');
              actions.openNewProduct(key, searchText);
            }}
          >
            {newProductLink(searchText.trim())}
          </Button>
        ) : (
          'موردی یافت نشد'
        )
      }
      labelRender={labelRender}
      optionRender={optionRender}
      popupRender={popupRender}
    />
  );
});

function FifoLayerTable({
  layers,
  chosen,
  precision,
  onChoose,
}: {
  layers: LayerBreakdownItem[];
  chosen: number | null;
  precision: number;
  onChoose: (l: LayerBreakdownItem) => void;
}) {
  return (
    <table className="fifo-layer-table" style={{ fontSize: 12, marginTop: 4, width: '100%' }}>
      <thead>
        <tr>
          <th>انتخاب</th>
          <th>تعداد</th>
          <th>خرید</th>
          <th>فروش</th>
        </tr>
      </thead>
      <tbody>
        {layers.map((l) => (
          <tr key={l.layer_id}>
            <td>
              <Tooltip title="این لایه را برای کسر موجودی انتخاب کن">
                <Checkbox checked={chosen === l.layer_id} onChange={() => onChoose(l)} />
              </Tooltip>
            </td>
            <td>{formatNumber(l.quantity, precision)}</td>
            <td>{formatNumber(l.unit_cost)}</td>
            <td>{formatNumber(l.suggested_sale_price)}</td>
          </tr>
        ))}
        <tr>
          <td>میانگین</td>
          <td />
          <td>{formatNumber(averageLayerCost(layers))}</td>
          <td>—</td>
        </tr>
      </tbody>
    </table>
  );
}
