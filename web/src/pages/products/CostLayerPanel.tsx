// The FIFO purchase layers of a good, each with a sale price of its own.
import Card from 'antd/es/card';
import NumberInput from '../../components/NumberInput';
import Table from 'antd/es/table';
import { useEffect, useState } from 'react';
import { updateProductCostLayerSalePrice, type CostLayer } from '../../services/products';
import { ToneTag } from '../../components/ToneTag';
import { errorText } from '../../formatting/errorText';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { useProductStore } from '../../stores/productStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { useKitApp } from '../../components/kitApp';

const SOURCES: Record<string, { label: string; color?: string }> = {
  initial: { label: 'موجودی اولیه', color: 'blue' },
  purchase: { label: 'فاکتور خرید', color: 'cyan' },
  return_sale: { label: 'برگشت از فروش' },
  manual_in: { label: 'ورود دستی' },
};

export function CostLayerPanel({ productId }: { productId: number }) {
  const { message } = useKitApp();
  const currency = useSettingsStore((s) => s.currencyLabel);
  const precision = useSettingsStore((s) => s.stockQtyPrecision);
  const [layers, setLayers] = useState<CostLayer[]>([]);
  const [savingId, setSavingId] = useState<number | null>(null);

  useEffect(() => {
    let live = true;
    useProductStore
      .getState()
      .getProductCostLayers(productId)
      .then((l) => live && setLayers(Array.isArray(l) ? l : []))
      .catch(() => live && setLayers([]));
    return () => {
      live = false;
    };
  }, [productId]);

  const total = layers.reduce((s, l) => s + (l.quantity_remaining || 0), 0);

  const savePrice = async (layer: CostLayer, raw: number | null) => {
    const price = Math.round(Number(raw));
    if (!Number.isFinite(price) || price === layer.suggested_sale_price) return;
    setSavingId(layer.id);
    try {
      await updateProductCostLayerSalePrice(layer.id, price);
      setLayers((ls) => ls.map((l) => (l.id === layer.id ? { ...l, suggested_sale_price: price } : l)));
      await useProductStore.getState().fetchProducts();
      message.success('قیمت فروش لایه ذخیره شد');
    } catch (error) {
      message.error(errorText(error) || 'خطا در ذخیره');
    } finally {
      setSavingId(null);
    }
  };

  return (
    <Card size="small" title="موجودی به تفکیک قیمت خرید" className="cost-layer-panel">
      <div style={{ marginBottom: 8, color: 'var(--orv-text-secondary)' }}>
        هر لایه می‌تواند قیمت فروش جدا داشته باشد — هنگام فروش، FIFO اعمال می‌شود
        {total > 0 ? (
          <strong style={{ marginInlineStart: 12 }}>{`جمع: ${formatNumber(total, precision)} عدد`}</strong>
        ) : null}
      </div>
      <Table<CostLayer>
        rowKey="id"
        size="small"
        pagination={false}
        dataSource={layers}
        locale={{ emptyText: 'لایه موجودی ثبت نشده' }}
        columns={[
          { title: 'ردیف', key: 'n', render: (_, __, i) => formatNumber(i + 1) },
          { title: 'قیمت خرید', dataIndex: 'unit_cost', render: (v) => <strong>{formatMoney(v, currency)}</strong> },
          {
            title: 'قیمت فروش',
            key: 'sale',
            render: (_, l) => (
              <NumberInput
                aria-label="قیمت فروش لایه"
                defaultValue={l.suggested_sale_price}
                min={0}
                precision={0}
                disabled={savingId === l.id}
                formatter={(v) => `${v ?? ''}`.replace(/\B(?=(\d{3})+(?!\d))/g, ',')}
                parser={(v) => Number((v ?? '').replace(/,/g, '')) as unknown as 0}
                onBlur={(e) => void savePrice(l, Number(e.target.value.replace(/,/g, '')))}
                onPressEnter={(e) => (e.target as HTMLInputElement).blur()}
              />
            ),
          },
          {
            title: 'سود تقریبی',
            key: 'profit',
            render: (_, l) => {
              const p = l.suggested_sale_price - l.unit_cost;
              return <span style={{ color: p >= 0 ? '#389e0d' : '#cf1322' }}>{formatMoney(p, currency)}</span>;
            },
          },
          { title: 'تعداد باقیمانده', dataIndex: 'quantity_remaining', render: (v) => formatNumber(v, precision) },
          {
            title: 'منبع',
            dataIndex: 'source_type',
            render: (v: string) => <ToneTag color={SOURCES[v]?.color ?? 'default'}>{SOURCES[v]?.label ?? v}</ToneTag>,
          },
        ]}
      />
    </Card>
  );
}
