// Products and services: the list, changes, codes, stock card, bulk prices and
// the purchase cost layers behind a sale price.
import type {
  BulkPriceUpdateInput,
  CostLayer,
  FifoPricePreview,
  KardexEntry,
  Product,
  ProductInput,
} from '../transport/commands.gen';
import { invokeCommand } from '../transport/commandClient';

export type { BulkPriceUpdateInput, CostLayer, FifoPricePreview, KardexEntry, Product, ProductInput };

export const getProducts = () => invokeCommand('get_products');
export const addProduct = (product: ProductInput) => invokeCommand('add_product', { product });
export const updateProduct = (id: number, product: ProductInput) => invokeCommand('update_product', { id, product });
export const deleteProduct = (id: number) => invokeCommand('delete_product', { id });
export const generateProductCode = (startCode?: string | null) => invokeCommand('generate_product_code', { startCode });
export const productHasInvoiceUsage = (id: number) => invokeCommand('product_has_invoice_usage', { id });
export const getProductKardex = (productId: number) => invokeCommand('get_product_kardex', { productId });
export const bulkUpdateProductPrices = (input: BulkPriceUpdateInput) =>
  invokeCommand('bulk_update_product_prices', { input });
export const getProductCostLayers = (productId: number) => invokeCommand('get_product_cost_layers', { productId });
export const updateProductCostLayerSalePrice = (layerId: number, suggestedSalePrice: number) =>
  invokeCommand('update_product_cost_layer_sale_price', { layerId, suggestedSalePrice });
export const previewFifoSalePrice = (productId: number, quantity: number, preferredLayerId?: number | null) =>
  invokeCommand('preview_fifo_sale_price', { productId, quantity, preferredLayerId });
