// The products and services every screen shares: the document form, the
// product list and form, the dashboard. Every change refetches the list.
import * as api from '../services/products';
import type { BulkPriceUpdateInput, CostLayer, Product, ProductInput } from '../services/products';
import { registerSearchSource, registerStartupLoad } from '../registry/dataSources';
import { errorText } from '../formatting/errorText';
import { listStore, type LoadState } from './listStore';

export type DeleteFailure = { id: number; error: string };

type ProductState = LoadState & {
  products: Product[];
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

export const useProductStore = listStore<ProductState>(({ set, get, tracked, list }) => {
  const products = list('products', api.getProducts, { rights: ['get_products'] });
  return {
    products: [],
    fetchProducts: products.fetch,
    addProduct: products.write(api.addProduct),
    updateProduct: products.write(api.updateProduct),
    deleteProduct: products.write(api.deleteProduct),
    // Each product is deleted on its own; the answer is the ones that were
    // refused, with their texts, and the list is read once at the end.
    deleteProducts: (ids) =>
      tracked(async () => {
        const failures: DeleteFailure[] = [];
        for (const id of ids) {
          try {
            await api.deleteProduct(id);
          } catch (error) {
            failures.push({ id, error: errorText(error) });
          }
        }
        // the failures are the answer; a failed read keeps its own error in the store
        await products.fetch().catch(() => undefined);
        return failures;
      }),
    bulkUpdatePrices: products.write(api.bulkUpdateProductPrices),
    generateProductCode: (startCode) => api.generateProductCode(startCode ?? null),
    getProductById: (id) => get().products.find((p) => p.id === id),
    getProductCostLayers: (productId) => api.getProductCostLayers(productId),
    clearError: () => set({ error: null }),
  };
});

registerStartupLoad('products', () => useProductStore.getState().fetchProducts());
registerSearchSource('products', () => useProductStore.getState().products);
