// Changing the default prices of the selected products at once, with a preview.
import Alert from 'antd/es/alert';
import Form from 'antd/es/form';
import NumberInput from '../../components/NumberInput';
import Modal from 'antd/es/modal';
import Radio from 'antd/es/radio';
import Table from 'antd/es/table';
import { useEffect, useState } from 'react';
import type { Product } from '../../services/products';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { useProductStore } from '../../stores/productStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { bulkPricePreview, PRODUCT_TEXTS, type BulkPriceForm } from './productsLogic';
import { useKitApp } from '../../components/kitApp';

const START: BulkPriceForm = { field: 'sale', direction: 'increase', mode: 'percent', value: null, roundTo: null };

export function BulkPriceModal({
  open,
  selected,
  onClose,
}: {
  open: boolean;
  selected: Product[];
  onClose: () => void;
}) {
  const { message } = useKitApp();
  const currency = useSettingsStore((s) => s.currencyLabel);
  const [form, setForm] = useState<BulkPriceForm>(START);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (open) {
      setForm(START);
      setError(null);
    }
  }, [open]);
  const set = (patch: Partial<BulkPriceForm>) => setForm((f) => ({ ...f, ...patch }));
  const preview = bulkPricePreview(selected, form);
  const money = (n: number) => formatMoney(n, currency, 0);
  const pair = (p?: [number, number]) => (p ? `${money(p[0])} ← ${money(p[1])}` : '');

  const apply = async () => {
    if (!form.value || form.value <= 0) return void message.warning(PRODUCT_TEXTS.enterPriceChange);
    setSaving(true);
    setError(null);
    try {
      const n = await useProductStore.getState().bulkUpdatePrices({
        ids: selected.map((p) => p.id),
        field: form.field,
        mode: form.mode,
        direction: form.direction,
        value: form.value,
        round_to: form.roundTo ? form.roundTo : null,
      });
      message.success(`قیمت ${n} کالا به‌روزرسانی شد`);
      onClose();
    } catch (e) {
      setError(errorText(e));
      message.error(errorText(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      open={open}
      title={`تغییر قیمت گروهی (${selected.length} کالا)`}
      width={640}
      okText="اعمال تغییر"
      cancelText="انصراف"
      confirmLoading={saving}
      onOk={() => void apply()}
      onCancel={onClose}
      destroyOnHidden
      className="bulk-price-dialog"
    >
      <Alert
        type="info"
        title="این تغییر فقط قیمت پیش‌فرض کالا برای فروش‌های بعدی را تغییر می‌دهد و روی فاکتورهای قبلی و سود/زیان ثبت‌شده اثری ندارد."
        style={{ marginBottom: 12 }}
      />
      {error ? <Alert type="error" title={error} style={{ marginBottom: 12 }} /> : null}
      <Form layout="vertical">
        <Form.Item label="اعمال روی">
          <Radio.Group
            aria-label="اعمال روی"
            value={form.field}
            onChange={(e) => set({ field: e.target.value })}
            options={[
              { value: 'sale', label: 'قیمت فروش' },
              { value: 'purchase', label: 'قیمت خرید' },
              { value: 'both', label: 'هر دو' },
            ]}
          />
        </Form.Item>
        <Form.Item label="نوع تغییر">
          <Radio.Group
            aria-label="نوع تغییر"
            value={form.direction}
            onChange={(e) => set({ direction: e.target.value })}
            options={[
              { value: 'increase', label: 'افزایش' },
              { value: 'decrease', label: 'کاهش' },
            ]}
          />
        </Form.Item>
        <Form.Item label="روش محاسبه">
          <Radio.Group
            aria-label="روش محاسبه"
            value={form.mode}
            onChange={(e) => set({ mode: e.target.value })}
            options={[
              { value: 'percent', label: 'درصدی (%)' },
              { value: 'fixed', label: `مبلغ ثابت (${currency})` },
            ]}
          />
          <NumberInput
            aria-label="مقدار تغییر"
            min={0}
            value={form.value}
            onChange={(v) => set({ value: v as number | null })}
            placeholder={form.mode === 'percent' ? 'مثلاً 10' : 'مثلاً 5000'}
            suffix={form.mode === 'percent' ? '%' : currency}
            style={{ width: 200, marginInlineStart: 12 }}
          />
        </Form.Item>
        <Form.Item label={`گرد کردن نتیجه (اختیاری، تا نزدیک‌ترین مقدار به ${currency})`}>
          <NumberInput
            aria-label="گرد کردن"
            min={0}
            value={form.roundTo}
            onChange={(v) => set({ roundTo: v as number | null })}
            placeholder="مثلاً 1000"
            style={{ width: 200 }}
          />
        </Form.Item>
      </Form>
      <div style={{ marginBottom: 6 }}>پیش‌نمایش (تا ۵ کالای اول):</div>
      <Table
        className="bulk-preview"
        size="small"
        pagination={false}
        rowKey="id"
        dataSource={preview}
        columns={[
          { title: 'کالا', dataIndex: 'name' },
          ...(form.field !== 'purchase'
            ? [{ title: 'قیمت فروش', key: 's', render: (_: unknown, r: (typeof preview)[number]) => pair(r.sale) }]
            : []),
          ...(form.field !== 'sale'
            ? [{ title: 'قیمت خرید', key: 'p', render: (_: unknown, r: (typeof preview)[number]) => pair(r.purchase) }]
            : []),
        ]}
      />
    </Modal>
  );
}
