// The rows of the document form: their store, the FIFO prices asked for them,
// and the one set of handlers every row calls.
import type { FormInstance } from 'antd/es/form';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { previewFifoSalePrice, type Product } from '../../services/products';
import type { LayerBreakdownItem } from '../../services/documents';
import { createRowsStore, rowColumns, useRows, type RowActions, type RowsStore, type RowsView } from './DocumentRows';
import {
  applyFifoSuggestion,
  applyLinePrice,
  changeRowField,
  choseProduct,
  DOCUMENT_TEXTS,
  findProductByText,
  isDuplicateProductRow,
  newRow,
  wantsFifo,
  type DocumentType,
  type FormRow,
  type RowField,
} from './documentsLogic';
import type { DocumentHeader } from './documentSavePlan';

let rowSerial = 0;
const freshKey = () => `${Date.now()}-${++rowSerial}`;

export type RowsOptions = {
  form: FormInstance<DocumentHeader>;
  type: DocumentType;
  fifo: boolean;
  products: Product[];
  /** Reads the products again; a failure leaves the list as it was. */
  refreshProducts: () => void;
  /** Products read from the store as they are at the call (a product made from a picker arrives after the render). */
  currentProducts: () => Product[];
  allowDup: boolean;
  currencyLabel: string;
  precision: number;
  qtyPrecision: number;
  rowDiscount: boolean;
  rowTax: boolean;
  notes: boolean;
  markChanged: () => void;
  warn: (text: string) => void;
  openNewProduct: (key: string, text: string) => void;
};

export function useDocumentRows(o: RowsOptions) {
  const { form, markChanged } = o;
  const [rowsStore] = useState<RowsStore>(() => createRowsStore());
  const hasRows = useRows(rowsStore, (list) => list.length > 0);
  // The set of products on the rows, as a value that changes only when a product does.
  const usedKey = useRows(rowsStore, (list) => list.map((r) => r.product_id).join(','));
  const [activeKey, setActiveKey] = useState<string | null>(null);
  const [inStockOnly, setInStockOnly] = useState(false);
  const typedPrice = useRef(new Set<string>());
  const focusKey = useRef<string | null>(null);

  const updateRow = useCallback(
    (key: string, change: (r: FormRow) => FormRow) =>
      rowsStore.update((list) => list.map((r) => (r.key === key ? change(r) : r))),
    [rowsStore],
  );

  // The FIFO price of a row, asked when its product, quantity or layer changes.
  // While a quantity is being typed the question waits for a pause, and only
  // the answer to a row's latest question is used: an earlier answer arriving
  // late (for "1" of "12") would otherwise put the wrong price on the row.
  const fifoAsked = useRef(new Map<string, number>());
  const fifoTimers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  useEffect(() => () => fifoTimers.current.forEach((t) => clearTimeout(t)), []);
  const requestFifo = useCallback(
    (key: string, waitMs = 0) => {
      clearTimeout(fifoTimers.current.get(key));
      const ask = () => {
        fifoTimers.current.delete(key);
        const r = rowsStore.get().find((x) => x.key === key);
        const h = form.getFieldsValue(['document_type', 'invoice_kind']);
        if (!r?.product_id || !wantsFifo(h.document_type ?? 'sale', h.invoice_kind ?? 'invoice')) return;
        const productId = r.product_id;
        const asked = (fifoAsked.current.get(key) ?? 0) + 1;
        fifoAsked.current.set(key, asked);
        previewFifoSalePrice(productId, Number(r.quantity) || 1, r.preferred_layer_id).then(
          (p) => {
            if (fifoAsked.current.get(key) !== asked) return;
            updateRow(key, (now) =>
              now.product_id === productId
                ? applyFifoSuggestion(now, p.suggested_unit_price, p.layer_breakdown ?? [])
                : now,
            );
          },
          () => undefined,
        );
      };
      if (waitMs > 0) fifoTimers.current.set(key, setTimeout(ask, waitMs));
      else ask();
    },
    [form, updateRow, rowsStore],
  );

  const addRow = useCallback(() => {
    markChanged();
    const key = freshKey();
    focusKey.current = key;
    rowsStore.update((list) => [...list, newRow(key)]);
    setActiveKey(key);
  }, [rowsStore, markChanged]);

  function pickProduct(key: string, productId: number) {
    const product = o.currentProducts().find((p) => p.id === productId);
    if (!product) return;
    if (!o.allowDup && isDuplicateProductRow(rowsStore.get(), productId, key)) {
      o.warn(DOCUMENT_TEXTS.duplicateWarning);
      return;
    }
    markChanged();
    typedPrice.current.delete(key);
    rowsStore.update((list) =>
      list.map((r) => (r.key === key ? choseProduct(r, product, form.getFieldValue('document_type') ?? o.type) : r)),
    );
    requestFifo(key);
  }

  function typeInRow(key: string, field: RowField, value: unknown) {
    markChanged();
    setActiveKey(key);
    if (field === 'unit_price') typedPrice.current.add(key);
    rowsStore.update((list) => list.map((r) => (r.key === key ? changeRowField(r, field, value) : r)));
    // A price typed by hand stays when the quantity changes afterwards.
    if (field === 'quantity' && !typedPrice.current.has(key)) requestFifo(key, 300);
  }

  function chooseLayer(key: string, layer: LayerBreakdownItem) {
    markChanged();
    typedPrice.current.delete(key);
    rowsStore.update((list) =>
      list.map((r) =>
        r.key === key
          ? {
              ...applyLinePrice(r, layer.suggested_sale_price, r.quantity),
              preferred_layer_id: layer.layer_id,
              fifo_layer_breakdown: r.fifo_layer_breakdown,
            }
          : r,
      ),
    );
    requestFifo(key);
  }

  // Enter with typed text picks the product it names, refuses a duplicate, or
  // opens the new-product dialog when no product has that name or code.
  function productSearchEnter(e: React.KeyboardEvent<HTMLElement>, key: string) {
    if (e.key !== 'Enter') return;
    const text = (e.target as HTMLInputElement).value ?? '';
    if (!text.trim()) return;
    const found = findProductByText(o.currentProducts(), text);
    if (!found) {
      e.preventDefault();
      e.stopPropagation();
      o.openNewProduct(key, text);
    } else if (!o.allowDup && isDuplicateProductRow(rowsStore.get(), found.id, key)) {
      e.preventDefault();
      e.stopPropagation();
      o.warn(DOCUMENT_TEXTS.duplicateWarning);
    }
  }

  const { type, fifo, products, allowDup, currencyLabel, precision, qtyPrecision, rowDiscount, rowTax, notes } = o;
  const columns = useMemo(
    () => rowColumns({ type, currencyLabel, rowDiscount, rowTax, notes }),
    [type, currencyLabel, rowDiscount, rowTax, notes],
  );
  const view = useMemo<RowsView>(
    () => ({
      columns,
      type,
      fifo,
      products,
      usedProducts: new Set(usedKey ? usedKey.split(',').map((id) => (id ? Number(id) : null)) : []),
      allowDup,
      inStockOnly,
      currencyLabel,
      precision,
      qtyPrecision,
    }),
    [columns, type, fifo, products, usedKey, allowDup, inStockOnly, currencyLabel, precision, qtyPrecision],
  );
  // The rows get one set of handlers for the form's whole life; each call
  // reaches the handlers of the latest render.
  const latest = useRef<RowActions>(null!);
  latest.current = {
    activate: setActiveKey,
    typeInRow,
    pickProduct,
    chooseLayer,
    removeRow: (key) => {
      markChanged();
      rowsStore.update((list) => list.filter((x) => x.key !== key));
    },
    addRow,
    isLastRow: (key) => {
      const list = rowsStore.get();
      return list[list.length - 1]?.key === key;
    },
    productSearchEnter,
    openNewProduct: o.openNewProduct,
    refreshProducts: o.refreshProducts,
    setInStockOnly,
  };
  const actions = useMemo<RowActions>(
    () => ({
      activate: (key) => latest.current.activate(key),
      typeInRow: (key, field, value) => latest.current.typeInRow(key, field, value),
      pickProduct: (key, id) => latest.current.pickProduct(key, id),
      chooseLayer: (key, layer) => latest.current.chooseLayer(key, layer),
      removeRow: (key) => latest.current.removeRow(key),
      addRow: () => latest.current.addRow(),
      isLastRow: (key) => latest.current.isLastRow(key),
      productSearchEnter: (e, key) => latest.current.productSearchEnter(e, key),
      openNewProduct: (key, text) => latest.current.openNewProduct(key, text),
      refreshProducts: () => latest.current.refreshProducts(),
      setInStockOnly: (on) => latest.current.setInStockOnly(on),
    }),
    [],
  );
  const rowsContext = useMemo(
    () => ({ store: rowsStore, view, actions, activeKey, focusKey }),
    [rowsStore, view, actions, activeKey],
  );

  return { rowsStore, hasRows, columns, rowsContext, addRow, pickProduct };
}
