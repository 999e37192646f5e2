// A product's stock card: every stock movement with its running balance.
import Button from 'antd/es/button';
import Table from 'antd/es/table';
import { useEffect, useState } from 'react';
import { MixedText } from '../../components/MixedText';
import { getProductKardex, type KardexEntry } from '../../services/products';
import { ToneTag } from '../../components/ToneTag';
import { toJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { printHtml } from '../../output/printHtml';
import { formatNumber } from '../../formatting/numberFormat';
import { latestOnly, STALE } from '../../transport/latestOnly';
import { useProductStore } from '../../stores/productStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { buildKardexHtml, finalBalance, KARDEX_LABELS, kardexHeading } from './productOutput';
import { useKitApp } from '../../components/kitApp';

const loadKardex = latestOnly(getProductKardex);

function KardexHeading({ product }: { product: Parameters<typeof kardexHeading>[0] }) {
  const h = kardexHeading(product);
  return (
    <strong>
      {h.lead}
      {h.code ? <bdi dir="ltr">{h.code}</bdi> : null}
      {h.rest}
    </strong>
  );
}

export function ProductKardex({
  productId,
  mode = 'page',
  onBack,
}: {
  productId: number;
  mode?: 'page' | 'modal';
  onBack?: () => void;
}) {
  const { message } = useKitApp();
  const product = useProductStore((s) => s.products.find((p) => p.id === productId));
  const precision = useSettingsStore((s) => s.stockQtyPrecision);
  const [rows, setRows] = useState<KardexEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const valid = Number.isFinite(productId) && productId > 0;

  useEffect(() => {
    if (!valid) return;
    setLoading(true);
    loadKardex(productId)
      .then((r) => {
        if (r === STALE) return;
        setRows(Array.isArray(r) ? r : []);
        setLoading(false);
      })
      .catch(() => {
        message.error('خطا در بارگذاری کاردکس');
        setLoading(false);
      });
    return () => {
      if (mode === 'modal') setRows([]);
    };
  }, [productId, valid, mode, message]);

  if (!valid) return null;
  if (!product)
    return <div>کالا یافت نشد {mode === 'page' && onBack ? <Button onClick={onBack}>بازگشت</Button> : null}</div>;

  const print = async () => {
    if (loading) {
      message.warning('لطفاً پس از بارگذاری کاردکس دوباره تلاش کنید');
      return;
    }
    try {
      await printHtml(buildKardexHtml(product, rows));
    } catch (error) {
      message.error(errorText(error) || 'خطا در چاپ');
    }
  };
  const qty = (n: number) => (n > 0 ? formatNumber(n, precision) : '-');

  return (
    <div className="product-kardex">
      <div style={{ display: 'flex', gap: 8, alignItems: 'center', marginBottom: 8 }}>
        {mode === 'page' ? <Button onClick={onBack}>بازگشت</Button> : null}
        {/* The dialog's own title names no product, so the card names it in both modes. */}
        <KardexHeading product={product} />
        <Button type="primary" onClick={() => void print()} disabled={loading} style={{ marginInlineStart: 'auto' }}>
          چاپ / PDF
        </Button>
      </div>
      <h4>ریز تراکنش‌ها</h4>
      <Table<KardexEntry>
        rowKey={(_, i) => String(i)}
        size="small"
        bordered
        loading={loading}
        pagination={false}
        dataSource={rows}
        columns={[
          { title: 'ردیف', key: 'n', render: (_, __, i) => formatNumber(i + 1) },
          { title: 'تاریخ', dataIndex: 'date', render: (v, r) => (r.document_type === 'initial' ? '-' : toJalali(v)) },
          {
            title: 'نوع عملیات',
            dataIndex: 'document_type',
            render: (v: string) => (
              <ToneTag color={KARDEX_LABELS[v]?.color ?? 'default'}>{KARDEX_LABELS[v]?.label ?? v}</ToneTag>
            ),
          },
          { title: 'شرح', dataIndex: 'description', render: (v: string) => (v ? <MixedText text={v} /> : '-') },
          {
            title: 'طرف حساب',
            dataIndex: 'contact_name',
            render: (v, r) => (r.document_type === 'initial' || !v ? '-' : v),
          },
          { title: 'ورود', dataIndex: 'quantity_in', render: qty },
          { title: 'خروج', dataIndex: 'quantity_out', render: qty },
          { title: 'موجودی', dataIndex: 'balance', render: (v) => <strong>{formatNumber(v, precision)}</strong> },
        ]}
        summary={() => (
          <Table.Summary.Row>
            <Table.Summary.Cell index={0} colSpan={7}>
              موجودی نهایی
            </Table.Summary.Cell>
            <Table.Summary.Cell index={7}>
              <strong className="kardex-final">{formatNumber(finalBalance(rows), precision)}</strong>
            </Table.Summary.Cell>
          </Table.Summary.Row>
        )}
      />
      <div
        style={{ marginTop: 8, color: 'var(--orv-text-secondary)' }}
      >{`نقطه سفارش: ${formatNumber(product.reorder_point)} · تاریخ انقضا: —`}</div>
    </div>
  );
}
