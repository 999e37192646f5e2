// Stock: product codes, selling beyond the stock, quantity decimals, the
// columns of the product and invoice lists, product notes and barcode labels.
import Checkbox from 'antd/es/checkbox';
import NumberInput from '../../components/NumberInput';
import Radio from 'antd/es/radio';
import { isColumnShown, withColumn } from '../../components/listColumns';
import { DEFAULT_INVOICE_COLUMNS, DEFAULT_PRODUCT_COLUMNS, useSettingsStore } from '../../stores/settingsStore';
import { FieldRow, SettingSwitch } from './settingsControls';
import { changeSetting, labelSize, type Notify } from './settingsLogic';

const PRODUCT_COLUMN_LABELS: [keyof typeof DEFAULT_PRODUCT_COLUMNS, string][] = [
  ['purchase_price', 'قیمت خرید'],
  ['sale_price', 'قیمت فروش'],
  ['current_stock', 'موجودی'],
  ['total_in', 'جمع ورود'],
  ['total_out', 'جمع خروج'],
  ['reorder_point', 'نقطه سفارش'],
  ['profit', 'سود فروش'],
];
const INVOICE_COLUMN_LABELS: [keyof typeof DEFAULT_INVOICE_COLUMNS, string][] = [
  ['discount', 'تخفیف فاکتور'],
  ['tax', 'مالیات فاکتور'],
  ['profit', 'سود فاکتور'],
];

export function StockSection({ notify }: { notify: Notify }) {
  const codeMode = useSettingsStore((s) => s.productCodeMode);
  const precision = useSettingsStore((s) => s.stockQtyPrecision);
  const productColumns = useSettingsStore((s) => s.productListColumnVisibility);
  const invoiceColumns = useSettingsStore((s) => s.invoiceListColumnVisibility);
  const labelWidth = useSettingsStore((s) => s.barcodeLabelWidthMm);
  const labelHeight = useSettingsStore((s) => s.barcodeLabelHeightMm);

  const changeLabel = (which: 'width' | 'height', v: number | null) => {
    const value = labelSize(v, which === 'width' ? 40 : 25);
    void changeSetting(which === 'width' ? 'barcodeLabelWidthMm' : 'barcodeLabelHeightMm', value, notify);
  };

  return (
    <>
      <FieldRow
        label="کد کالا"
        note="در حالت خودکار، کد کالا هنگام تعریف به‌صورت خودکار تولید می‌شود. در حالت دستی، باید کد را خودتان وارد کنید."
      >
        <Radio.Group
          aria-label="کد کالا"
          optionType="button"
          value={codeMode}
          onChange={(e) => {
            void changeSetting('productCodeMode', e.target.value, notify, 'تنظیم ذخیره شد');
          }}
          options={[
            { value: 'auto', label: 'خودکار' },
            { value: 'manual', label: 'دستی' },
          ]}
        />
      </FieldRow>
      <FieldRow
        label="صدور فاکتور بیش از موجودی (فروش و برگشت از خرید)"
        note="در صورت فعال بودن، سیستم اجازه می‌دهد فاکتور خروجی (فروش / برگشت از خرید) بیشتر از موجودی انبار ثبت شود."
      >
        <SettingSwitch
          field="allowOutOverStock"
          label="صدور فاکتور بیش از موجودی (فروش و برگشت از خرید)"
          toast="تنظیم ذخیره شد"
          notify={notify}
        />
      </FieldRow>
      <FieldRow
        label="رقم اعشار مقدار کالاها"
        note="این تنظیم روی مقدار وارد شده در فاکتورها و نمایش موجودی کالاها تأثیر می‌گذارد."
      >
        <Radio.Group
          aria-label="رقم اعشار مقدار کالاها"
          optionType="button"
          value={precision}
          onChange={(e) => {
            void changeSetting('stockQtyPrecision', e.target.value, notify, 'تنظیم ذخیره شد');
          }}
          options={[
            { value: 0, label: 'بدون اعشار (عدد صحیح)' },
            { value: 2, label: '۲ رقم اعشار (پیش‌فرض)' },
            { value: 3, label: '۳ رقم اعشار' },
            { value: 4, label: '۴ رقم اعشار' },
          ]}
        />
      </FieldRow>
      <FieldRow label="ستون‌های نمایشی در لیست کالاها" note="مشخص کنید کدام ستون‌ها در جدول کالاها نمایش داده شوند.">
        <div className="product-columns">
          {PRODUCT_COLUMN_LABELS.map(([key, text]) => (
            <Checkbox
              key={key}
              checked={isColumnShown({ key, title: text }, productColumns)}
              onChange={(e) => {
                const next = withColumn(productColumns, key, e.target.checked);
                void changeSetting('productListColumnVisibility', next, notify);
              }}
            >
              {text}
            </Checkbox>
          ))}
        </div>
      </FieldRow>
      <FieldRow
        label="ستون‌های نمایشی در لیست فاکتورها"
        note="این ستون‌ها به‌صورت پیش‌فرض در فهرست فاکتورها نمایش داده نمی‌شوند."
      >
        <div className="invoice-columns">
          {INVOICE_COLUMN_LABELS.map(([key, text]) => (
            <Checkbox
              key={key}
              checked={isColumnShown({ key, title: text }, invoiceColumns, true)}
              onChange={(e) => {
                const next = withColumn(invoiceColumns, key, e.target.checked);
                void changeSetting('invoiceListColumnVisibility', next, notify);
              }}
            >
              {text}
            </Checkbox>
          ))}
        </div>
      </FieldRow>
      <FieldRow
        label="نمایش یادداشت کالا در لیست"
        note="یادداشت کالا فقط برای استفاده داخلی فروشگاه است و هرگز در فاکتور چاپ نمی‌شود. در صورت فعال بودن این گزینه، ستون یادداشت در لیست کالاها نمایش داده می‌شود."
      >
        <SettingSwitch
          field="showProductNoteInList"
          label="نمایش یادداشت کالا در لیست"
          toast="تنظیم ذخیره شد"
          notify={notify}
        />
      </FieldRow>
      <FieldRow label="اندازه لیبل بارکد کالا" note="ابعاد برچسبی که از لیست کالاها چاپ می‌شود.">
        <div style={{ marginBottom: 6 }}>اندازه لیبل بارکد کالا (برای چاپ برچسب از لیست کالاها)</div>
        <div style={{ display: 'flex', gap: 16 }}>
          <div>
            <div style={{ marginBottom: 4 }}>عرض (mm)</div>
            {/* no minimum on the field: it would turn a typed 0 into 15 before the 0 → 40 rule could apply */}
            <NumberInput
              aria-label="عرض لیبل بارکد به میلیمتر"
              id="barcode-label-width"
              max={150}
              value={labelWidth}
              onChange={(v) => changeLabel('width', v)}
            />
          </div>
          <div>
            <div style={{ marginBottom: 4 }}>ارتفاع (mm)</div>
            <NumberInput
              aria-label="ارتفاع لیبل بارکد به میلیمتر"
              id="barcode-label-height"
              max={150}
              value={labelHeight}
              onChange={(v) => changeLabel('height', v)}
            />
          </div>
        </div>
      </FieldRow>
    </>
  );
}
