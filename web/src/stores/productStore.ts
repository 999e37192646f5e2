// The products and services every screen shares: the document form, the
// product list and form, the dashboard. Every change refetches the list.
import { create } from 'zustand';
import * as api from '../services/products';
import type { BulkPriceUpdateInput, CostLayer, Product, ProductInput } from '../services/products';
import { registerStartupLoad } from '../registry/dataSources';
import { errorText } from '../formatting/errorText';
import { latestOnly, STALE } from '../transport/latestOnly';
import { DENIED, readIfAllowed } from './readRights';

export type DeleteFailure = { id: number; error: string };

type ProductState = {
  products: Product[];
  loading: boolean;
  error: string | null;
  /** The signed-in user may not read the products: the list stands empty. */
  denied: boolean;
  fetchProducts: () => Promise<Product[]>;
  addProduct: (product: ProductInput) => Promise<number>;
  updateProduct: (id: number, product: ProductInput) => Promise<void>;
  deleteProduct: (id: number) => Promise<void>;
  deleteProducts: (ids: number[]) => Promise<DeleteFailure[]>;
  bulkUpdatePrices: (input: BulkPriceUpdateInput) => Promise<number>;
  generateProductCode: (startCode?: string | null) => Promise<string>;
  getProductById: (id: number) => Product | undefined;
  getProductCostLayers: (productId: number) => Promise<CostLayer[]>;
  clearError: () => void;
};

const latestProducts = latestOnly(api.getProducts);

export const useProductStore = create<ProductState>()((set, get) => {
  // A change: busy flag, cleared error, and on failure the text kept and rethrown.
  async function change<T>(work: () => Promise<T>): Promise<T> {
    set({ loading: true, error: null });
    try {
      const value = await work();
      set({ loading: false });
      return value;
    } catch (error) {
      set({ loading: false, error: errorText(error) });
      throw error;
    }
  }
  return {
    products: [],
    loading: false,
    error: null,
    denied: false,

    async fetchProducts() {
      return change(async () => {
        const reply = await readIfAllowed(['get_products'], latestProducts);
        if (reply === DENIED) {
          set({ products: [], denied: true });
          return [];
        }
        if (reply === STALE) return get().products;
        const products = Array.isArray(reply) ? reply : [];
        set({ products, denied: false });
        return products;
      });
    },
    addProduct: (product) =>
      change(async () => {
        const id = await api.addProduct(product);
        await get().fetchProducts();
        return id;
      }),
    updateProduct: (id, product) =>
      change(async () => {
        await api.updateProduct(id, product);
        await get().fetchProducts();
      }),
    deleteProduct: (id) =>
      change(async () => {
        await api.deleteProduct(id);
        await get().fetchProducts();
      }),
    async deleteProducts(ids) {
      const failures: DeleteFailure[] = [];
      set({ loading: true, error: null });
      for (const id of ids) {
        try {
          await api.deleteProduct(id);
        } catch (error) {
          failures.push({ id, error: errorText(error) });
        }
      }
      try {
        await get().fetchProducts();
      } catch {
        // the failures are the answer; the list error is in the store
      }
      set({ loading: false });
      return failures;
    },
    bulkUpdatePrices: (input) =>
      change(async () => {
        const count = await api.bulkUpdateProductPrices(input);
        await get().fetchProducts();
        return count;
      }),
    generateProductCode: (startCode) => api.generateProductCode(startCode ?? null),
    getProductById: (id) => get().products.find((p) => p.id === id),
    getProductCostLayers: (productId) => api.getProductCostLayers(productId),
    clearError: () => set({ error: null }),
  };
});

registerStartupLoad('products', () => useProductStore.getState().fetchProducts());
