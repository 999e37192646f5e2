// The temporary invoice ("فاکتور موقت") the product list fills and the document
// form takes over; held in memory only.
import { create } from 'zustand';

export type DraftItem = {
  key: number;
  product_id: number;
  product_code: string;
  product_name: string;
  quantity: number;
  unit_price: number;
  line_total: number;
  note: string;
};

type DraftProduct = { id: number; code: string; name: string; sale_price: number };

type DraftState = {
  items: DraftItem[];
  addItemToDraft: (product: DraftProduct, quantity: number, note?: string) => void;
  getDraftItemByProductId: (productId: number) => DraftItem | undefined;
  updateDraftItemByProductId: (productId: number, quantity: number, note?: string) => void;
  clearDraft: () => void;
};

const twoDecimals = (n: number) => Math.round(n * 100) / 100;

export const useDraftInvoiceStore = create<DraftState>()((set, get) => ({
  items: [],
  addItemToDraft(product, quantity, note) {
    const q = twoDecimals(Number(quantity));
    if (!(q > 0)) return;
    const price = Math.round(Number(product.sale_price) || 0);
    const items = get().items;
    const existing = items.find((i) => i.product_id === product.id);
    if (existing) {
      const total = twoDecimals(existing.quantity + q);
      set({
        items: items.map((i) =>
          i.product_id === product.id
            ? { ...i, quantity: total, unit_price: price, line_total: Math.round(total * price), note: note ?? i.note }
            : i,
        ),
      });
      return;
    }
    const key = Math.max(Date.now(), ...items.map((i) => i.key + 1));
    set({
      items: [
        ...items,
        {
          key,
          product_id: product.id,
          product_code: product.code,
          product_name: product.name,
          quantity: q,
          unit_price: price,
          line_total: Math.round(q * price),
          note: note ?? '',
        },
      ],
    });
  },
  getDraftItemByProductId: (productId) => get().items.find((i) => i.product_id === productId),
  updateDraftItemByProductId(productId, quantity, note) {
    const q = twoDecimals(Number(quantity));
    if (!(q > 0)) return;
    set({
      items: get().items.map((i) =>
        i.product_id === productId
          ? { ...i, quantity: q, line_total: Math.round(q * Math.round(i.unit_price)), note: note ?? '' }
          : i,
      ),
    });
  },
  clearDraft: () => set({ items: [] }),
}));
