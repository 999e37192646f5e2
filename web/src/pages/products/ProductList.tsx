// The screen of goods and services: list, filters, the temporary invoice,
// bulk price changes and deletes, labels, stock cards, workbook import and export.
import Button from 'antd/es/button';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import Modal from 'antd/es/modal';
import Radio from 'antd/es/radio';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import { useEffect, useMemo, useState } from 'react';
import type { Product } from '../../services/products';
import { DocHelpLink } from '../../components/DocHelpLink';
import { errorText } from '../../formatting/errorText';
import { formatMoney, formatNumber, persianDecimalInput } from '../../formatting/numberFormat';
import { HELP_SLUGS } from '../../components/help';
import { useDraftInvoiceStore } from '../../stores/draftInvoiceStore';
import { useProductStore } from '../../stores/productStore';
import { isAdmin, useSessionStore } from '../../stores/sessionStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { buildStyledWorkbook, saveWorkbookWithDialog, todayStamp } from '../../output/excelStyle';
import { BarcodeLabelsModal } from './BarcodeLabelsModal';
import { BulkPriceModal } from './BulkPriceModal';
import { ProductImportFlow } from './ImportDialogs';
import { borrowDialog, preloadLentDialogs } from '../../registry/lentDialogs';
import { ProductForm } from './ProductForm';
import { ProductKardex } from './ProductKardex';
import { useProductColumns } from './productColumns';
import { computeInventoryValue, filterProducts, isService, productsSheet, type StockFilter } from './productsLogic';
import { NoAccessState } from '../../components/NoAccessState';
import { SEARCH_BUTTON } from '../../components/SearchButton';
import { useKitApp } from '../../components/kitApp';

const DocumentFormDialog = borrowDialog('documentFormDialog');

// The list narrows to its window before it scrolls sideways (titles and names
// wrap, figures stay whole), so that at the starting scroll position no column
// lies under the sticky operations column.
const TABLE_SCROLL = { x: true } as const;

export function ProductList() {
  const denied = useProductStore((s) => s.denied);
  const { message, modal } = useKitApp();
  const products = useProductStore((s) => s.products);
  const loading = useProductStore((s) => s.loading);
  const draft = useDraftInvoiceStore((s) => s.items);
  const currency = useSettingsStore((s) => s.currencyLabel);
  const precision = useSettingsStore((s) => s.stockQtyPrecision);
  const qtyMode = useSettingsStore((s) => s.draftQtyInputMode);
  const canManage = useSessionStore((s) => isAdmin(s.session) || s.permissions.includes('products.manage'));
  const [search, setSearch] = useState('');
  const [stock, setStock] = useState<StockFilter>('all');
  const [issuing, setIssuing] = useState(false);
  const [selected, setSelected] = useState<number[]>([]);
  const [editing, setEditing] = useState<{ id?: number } | null>(null);
  const [kardexId, setKardexId] = useState<number | null>(null);
  const [labelsOpen, setLabelsOpen] = useState(false);
  const [bulkOpen, setBulkOpen] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);
  const [qtyFor, setQtyFor] = useState<{ product: Product; quantity: number | null } | null>(null);
  const [exporting, setExporting] = useState(false);

  useEffect(() => preloadLentDialogs('documentFormDialog'), []);

  useEffect(() => {
    void useProductStore
      .getState()
      .fetchProducts()
      .catch((e) => message.error(errorText(e)));
  }, [message]);

  const shown = useMemo(() => filterProducts(products, search, stock), [products, search, stock]);
  const inventory = useMemo(() => computeInventoryValue(products), [products]);
  const selectedProducts = useMemo(() => products.filter((p) => selected.includes(p.id)), [products, selected]);
  const draftQty = useMemo(() => new Map(draft.map((d) => [d.product_id, d.quantity])), [draft]);
  const qty = (v: unknown) => formatNumber(v, precision);

  const refuseOutOfStock = (p: Product) => {
    if (!isService(p) && p.current_stock <= 0) {
      message.error(`«${p.name}» موجودی ندارد و به فاکتور اضافه نشد`);
      return true;
    }
    return false;
  };
  const addToDraft = (p: Product) => {
    if (refuseOutOfStock(p)) return;
    if (qtyMode === 'modal') {
      setQtyFor({ product: p, quantity: useDraftInvoiceStore.getState().getDraftItemByProductId(p.id)?.quantity ?? 1 });
      return;
    }
    useDraftInvoiceStore.getState().addItemToDraft(p, 1);
    message.success(`${p.name} به فاکتور موقت اضافه شد`);
  };
  const confirmQty = () => {
    if (!qtyFor) return;
    const { product, quantity } = qtyFor;
    if (refuseOutOfStock(product)) return setQtyFor(null);
    if (!quantity || quantity <= 0) return void message.error('مقدار باید بزرگ‌تر از صفر باشد');
    const store = useDraftInvoiceStore.getState();
    if (store.getDraftItemByProductId(product.id)) {
      store.updateDraftItemByProductId(product.id, quantity);
      message.success('مقدار در فاکتور موقت بروزرسانی شد');
    } else {
      store.addItemToDraft(product, quantity);
      message.success(`${product.name} به فاکتور موقت اضافه شد`);
    }
    setQtyFor(null);
  };

  const removeOne = async (p: Product) => {
    try {
      await useProductStore.getState().deleteProduct(p.id);
      message.success('آیتم حذف شد');
    } catch (error) {
      message.error(errorText(error));
    }
  };

  const removeSelected = () =>
    modal.confirm({
      title: 'حذف موارد انتخاب شده؟',
      content: 'این آیتم‌ها برای همیشه حذف می‌شوند.',
      okText: 'بله، حذف شود',
      okButtonProps: { danger: true },
      cancelText: 'انصراف',
      onOk: async () => {
        const ids = [...selected];
        const failures = await useProductStore.getState().deleteProducts(ids);
        setSelected(failures.map((f) => f.id));
        const deleted = ids.length - failures.length;
        if (deleted > 0) message.success(`${deleted} آیتم حذف شد`);
        // The native texts say why, whatever the reason (not only use on an invoice).
        if (failures.length > 0) {
          const reasons = [...new Set(failures.map((f) => f.error))].join('؛ ');
          message.error(`${failures.length} آیتم حذف نشد: ${reasons}`);
        }
      },
    });

  const cancelDraft = () =>
    modal.confirm({
      title: 'فاکتور موقت لغو شود؟',
      content: 'همه اقلام از فاکتور موقت حذف می‌شوند.',
      okText: 'بله',
      cancelText: 'خیر',
      onOk: () => {
        useDraftInvoiceStore.getState().clearDraft();
        message.success('فاکتور موقت لغو شد');
      },
    });

  const exportWorkbook = async () => {
    setExporting(true);
    try {
      const bytes = await buildStyledWorkbook([productsSheet(products)]);
      const path = await saveWorkbookWithDialog(bytes, `products-${todayStamp()}.xlsx`);
      if (path) message.success('فایل اکسل ذخیره شد');
    } catch (error) {
      message.error(errorText(error) || 'خروجی اکسل انجام نشد');
    } finally {
      setExporting(false);
    }
  };

  const columns = useProductColumns({
    canManage,
    draftQty,
    setKardexId,
    addToDraft,
    setEditing,
    confirmRemove: (p) =>
      modal.confirm({
        title: 'حذف این آیتم؟',
        okText: 'بله',
        cancelText: 'خیر',
        okButtonProps: { danger: true },
        onOk: () => removeOne(p),
      }),
  });

  const draftUnits = draft.reduce((s, d) => s + d.quantity, 0);
  const n = selected.length;

  if (denied) return <NoAccessState />;
  return (
    <div className="product-list">
      <Space wrap style={{ marginBottom: 12 }}>
        <Input.Search
          allowClear
          placeholder="جستجو"
          aria-label="جستجو"
          enterButton={SEARCH_BUTTON}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          style={{ width: 220 }}
        />
        <Radio.Group
          aria-label="موجودی"
          optionType="button"
          value={stock}
          onChange={(e) => setStock(e.target.value)}
          options={[
            { value: 'all', label: 'همه' },
            { value: 'inStock', label: 'موجود' },
            { value: 'outOfStock', label: 'ناموجود' },
          ]}
        />
        {draft.length > 0 ? (
          <>
            <Button
              type="primary"
              ghost
              className="issue-draft"
              onClick={() => setIssuing(true)}
            >{`صدور فاکتور (${formatNumber(draft.length)} قلم / ${qty(draftUnits)} واحد)`}</Button>
            <Button onClick={cancelDraft}>انصراف</Button>
          </>
        ) : null}
        <Button disabled={n === 0} onClick={() => setLabelsOpen(true)}>{`چاپ لیبل بارکد (${formatNumber(n)})`}</Button>
        {canManage ? (
          <Button
            disabled={n === 0}
            onClick={() => setBulkOpen(true)}
          >{`تغییر قیمت گروهی (${formatNumber(n)})`}</Button>
        ) : null}
        {canManage ? (
          <Button
            danger
            disabled={n === 0}
            onClick={removeSelected}
          >{`حذف موارد انتخاب شده (${formatNumber(n)})`}</Button>
        ) : null}
        {canManage ? <Button onClick={() => setGuideOpen(true)}>ورود از اکسل</Button> : null}
        <Button loading={exporting} onClick={() => void exportWorkbook()}>
          خروجی اکسل
        </Button>
        {canManage ? (
          <Button type="primary" onClick={() => setEditing({})}>
            آیتم جدید
          </Button>
        ) : null}
        <DocHelpLink slug={HELP_SLUGS.products} label="راهنمای کالا و خدمات" />
      </Space>
      <Table<Product>
        rowKey="id"
        size="small"
        loading={loading && products.length === 0}
        dataSource={shown}
        columns={columns}
        scroll={TABLE_SCROLL}
        rowSelection={{ selectedRowKeys: selected, onChange: (keys) => setSelected(keys as number[]) }}
        pagination={{ defaultPageSize: 20, showSizeChanger: true }}
        footer={() => (
          <Space size={24} className="inventory-summary">
            <span>{`ارزش کالاها: ${formatMoney(inventory.value, currency, 0)}`}</span>
            <span>{`تعداد کالاهای موجود: ${formatNumber(inventory.count)}`}</span>
          </Space>
        )}
      />
      <Modal
        open={editing !== null}
        title={editing?.id ? 'ویرایش آیتم' : 'آیتم جدید'}
        width={900}
        footer={null}
        mask={{ closable: false }}
        destroyOnHidden
        onCancel={() => setEditing(null)}
        className="product-form-dialog"
      >
        {editing ? (
          <ProductForm
            modalMode
            productId={editing.id}
            onSuccess={() => {
              setEditing(null);
              void useProductStore
                .getState()
                .fetchProducts()
                .catch(() => undefined);
            }}
            onCancel={() => setEditing(null)}
          />
        ) : null}
      </Modal>
      <Modal
        open={kardexId !== null}
        title="کاردکس کالا"
        width={900}
        footer={null}
        destroyOnHidden
        onCancel={() => setKardexId(null)}
        className="kardex-dialog"
      >
        {kardexId !== null ? <ProductKardex productId={kardexId} mode="modal" /> : null}
      </Modal>
      <Modal
        open={qtyFor !== null}
        title="مقدار برای فاکتور موقت"
        okText="افزودن"
        cancelText="انصراف"
        onOk={confirmQty}
        onCancel={() => setQtyFor(null)}
        destroyOnHidden
      >
        <p>{qtyFor?.product.name}</p>
        <NumberInput
          aria-label="مقدار"
          min={0.01}
          step={1}
          {...persianDecimalInput()}
          value={qtyFor?.quantity ?? null}
          onChange={(v) => setQtyFor((q) => (q ? { ...q, quantity: v as number | null } : q))}
        />
      </Modal>
      {/* The form takes the temporary invoice's items and empties it once the invoice is saved. */}
      <DocumentFormDialog
        open={issuing}
        title="صدور فاکتور از فاکتور موقت"
        onClose={() => setIssuing(false)}
        onSuccess={() => {
          setIssuing(false);
          void useProductStore
            .getState()
            .fetchProducts()
            .catch(() => undefined);
        }}
      />
      <BarcodeLabelsModal open={labelsOpen} products={selectedProducts} onClose={() => setLabelsOpen(false)} />
      <BulkPriceModal open={bulkOpen} selected={selectedProducts} onClose={() => setBulkOpen(false)} />
      <ProductImportFlow guideOpen={guideOpen} onCloseGuide={() => setGuideOpen(false)} />
    </div>
  );
}

export default ProductList;
