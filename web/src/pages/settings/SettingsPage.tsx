// Every preference of the program on one page. There is no save button: each
// control writes its setting as soon as it changes (text fields when left).
import CheckCircleFilled from '@ant-design/icons/CheckCircleFilled';
import QuestionCircleOutlined from '@ant-design/icons/QuestionCircleOutlined';
import Alert from 'antd/es/alert';
import App from 'antd/es/app';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Checkbox from 'antd/es/checkbox';
import Collapse from 'antd/es/collapse';
import Input from 'antd/es/input';
import InputNumber from 'antd/es/input-number';
import Radio from 'antd/es/radio';
import Spin from 'antd/es/spin';
import Switch from 'antd/es/switch';
import Tooltip from 'antd/es/tooltip';
import Typography from 'antd/es/typography';
import { useEffect, useState, type ReactNode } from 'react';
import { isBuilt, openExternal } from '../../transport/commandClient';
import { APP_VERSION, DOWNLOAD_URL, PRODUCT_NAME, TAGLINE } from '../../formatting/constants';
import { DocHelpLink } from '../../components/DocHelpLink';
import { isColumnShown, withColumn } from '../../components/listColumns';
import { HELP_SLUGS } from '../../components/help';
import { receiptWidthBounds } from '../../formatting/printLayouts';
import {
  DASHBOARD_LAYOUTS,
  DEFAULT_INVOICE_COLUMNS,
  DEFAULT_PRODUCT_COLUMNS,
  useSettingsStore,
  type DashboardLayout,
  type SettingField,
  type SettingsState,
  type SettingValues,
} from '../../stores/settingsStore';
import { toPersianDigits } from '../../formatting/digits';
import { applyZoom, defaultZoomFactor, readZoomOverride, writeZoomOverride } from '../../services/zoom';
import { SellerSection } from './SellerSection';
import { NumberingSection } from './NumberingSection';
import { NetworkSection } from './NetworkSection';
import { useNetworkSection } from './networkLogic';
import { CurrencyConversionDialog, DataSection } from './DataSection';
import { errorText } from '../../formatting/errorText';
import { changeCurrencyPreset, changeReceiptWidth, changeSetting, labelSize, type Notify } from './settingsLogic';

const { Text } = Typography;

function useNotify(): Notify {
  const { message } = App.useApp();
  return { success: (t) => message.success(t), error: (t) => message.error(t) };
}

function Row({ label, children, note }: { label: ReactNode; children: ReactNode; note?: ReactNode }) {
  return (
    <div className="settings-row" style={{ marginBottom: 16 }}>
      <div style={{ marginBottom: 6 }}>
        <Text strong>{label}</Text>
      </div>
      {children}
      {note ? <div style={{ fontSize: 12, color: 'var(--orv-text-secondary)', marginTop: 4 }}>{note}</div> : null}
    </div>
  );
}

/** A switch bound to one store field and its setting key. */
type FlagField = { [F in SettingField]: SettingValues[F] extends boolean ? F : never }[SettingField];

/** A switch bound to one setting row. */
function SettingSwitch({
  field,
  label,
  toast,
  notify,
}: {
  field: FlagField;
  label: string;
  toast?: string;
  notify: Notify;
}) {
  const on = useSettingsStore((s) => s[field] === true);
  return (
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8 }}>
      <Switch
        aria-label={label}
        checked={on}
        onChange={(next) => {
          void changeSetting(field, next, notify, toast);
        }}
      />
      <span>{label}</span>
    </span>
  );
}

// ---------------------------------------------------------------------------
// 1. Appearance and dashboard

const ZOOM_CHOICES: { value: 'auto' | number; label: string }[] = [
  { value: 'auto', label: 'خودکار' },
  { value: 0.75, label: '۷۵٪' },
  { value: 0.85, label: '۸۵٪' },
  { value: 1, label: '۱۰۰٪' },
  { value: 1.1, label: '۱۱۰٪' },
  { value: 1.25, label: '۱۲۵٪' },
];

function LayoutPreview({ id }: { id: DashboardLayout }) {
  const box = (style: React.CSSProperties, key?: number) => (
    <div key={key} style={{ background: '#d6e4ff', borderRadius: 2, ...style }} />
  );
  if (id === 'calendar') {
    return (
      <div style={{ display: 'grid', gap: 3 }}>
        {box({ height: 8, background: '#91caff' })}
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(7, 1fr)', gap: 2 }}>
          {Array.from({ length: 21 }, (_, i) =>
            box({ height: 8, background: i === 8 || i === 14 ? '#1677ff' : '#e6f0ff' }, i),
          )}
        </div>
      </div>
    );
  }
  if (id === 'pro') {
    return (
      <div style={{ display: 'grid', gap: 3 }}>
        {box({ height: 8, background: '#91caff' })}
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(5, 1fr)', gap: 2 }}>
          {Array.from({ length: 5 }, (_, i) => box({ height: 10 }, i))}
        </div>
        <div style={{ display: 'grid', gridTemplateColumns: '2fr 1fr', gap: 3 }}>
          <div style={{ display: 'grid', gap: 2 }}>{Array.from({ length: 4 }, (_, i) => box({ height: 5 }, i))}</div>
          <div style={{ display: 'grid', gap: 2 }}>{Array.from({ length: 3 }, (_, i) => box({ height: 6 }, i))}</div>
        </div>
      </div>
    );
  }
  return (
    <div style={{ display: 'grid', gap: 3 }}>
      {box({ height: 8, background: '#91caff' })}
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 2 }}>
        {Array.from({ length: 4 }, (_, i) => box({ height: 10 }, i))}
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: '2fr 1fr', gap: 3 }}>
        {box({ height: 20 })}
        {box({ height: 20 })}
      </div>
    </div>
  );
}

function AppearanceSection({ notify }: { notify: Notify }) {
  const { message } = App.useApp();
  const layout = useSettingsStore((s) => s.dashboardLayout);
  const [zoom, setZoom] = useState<'auto' | number>(() => readZoomOverride() ?? 'auto');
  const autoPercent = Math.round(defaultZoomFactor() * 100);

  const chooseLayout = (id: DashboardLayout) => {
    void changeSetting('dashboardLayout', id, notify, 'طرح داشبورد ذخیره شد');
  };
  const chooseZoom = (value: 'auto' | number) => {
    setZoom(value);
    const store = useSettingsStore.getState();
    if (value === 'auto') {
      writeZoomOverride(null);
      const factor = defaultZoomFactor();
      applyZoom(factor);
      store.syncUiZoomFactor(factor);
      message.success('بزرگنمایی روی حالت خودکار تنظیم شد');
    } else {
      writeZoomOverride(value);
      applyZoom(value);
      store.syncUiZoomFactor(value);
      message.success('بزرگنمایی ذخیره شد');
    }
  };

  return (
    <>
      <div style={{ marginBottom: 10, color: 'var(--orv-text-secondary)' }}>
        طرح داشبورد را انتخاب کنید. تغییر بلافاصله در صفحه داشبورد اعمال میشود.
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 12, marginBottom: 20 }}>
        {DASHBOARD_LAYOUTS.map((l) => {
          const current = l.id === layout;
          return (
            <Card
              key={l.id}
              hoverable
              size="small"
              className={`dashboard-layout-card${current ? ' is-current' : ''}`}
              role="button"
              tabIndex={0}
              aria-pressed={current}
              aria-label={`طرح داشبورد: ${l.title}`}
              onClick={() => chooseLayout(l.id)}
              onKeyDown={(e) => {
                if (e.key === 'Enter' || e.key === ' ') {
                  e.preventDefault();
                  chooseLayout(l.id);
                }
              }}
              style={{ borderColor: current ? 'var(--orv-primary)' : undefined, position: 'relative' }}
            >
              {current ? (
                <CheckCircleFilled style={{ color: 'var(--orv-primary)', position: 'absolute', top: 8, left: 8 }} />
              ) : null}
              <div style={{ padding: 6, background: 'var(--orv-fill)', borderRadius: 6, marginBottom: 8 }}>
                <LayoutPreview id={l.id} />
              </div>
              <div style={{ fontWeight: 700 }}>{l.title}</div>
              <div style={{ fontSize: 12, color: 'var(--orv-text-secondary)' }}>{l.description}</div>
            </Card>
          );
        })}
      </div>
      <Row
        label={
          <span>
            بزرگنمایی برنامه{' '}
            <Tooltip title="اندازهی کل رابط. «خودکار» روی مانیتورهای کوچک (عرض کمتر از ۱۴۰۰) بهطور خودکار کمی کوچکنمایی میکند تا همهچیز در صفحه جا شود.">
              <QuestionCircleOutlined style={{ color: 'var(--orv-text-secondary)' }} />
            </Tooltip>
          </span>
        }
        note={`در حالت خودکار الان ${toPersianDigits(autoPercent)}٪ اعمال میشود. میتوانید با کلیدهای Ctrl و + / − هم بهصورت موقت تغییر دهید.`}
      >
        <Radio.Group
          optionType="button"
          value={zoom}
          onChange={(e) => chooseZoom(e.target.value)}
          options={ZOOM_CHOICES.map((c) => ({ value: c.value, label: c.label }))}
        />
      </Row>
    </>
  );
}

// ---------------------------------------------------------------------------
// 3. Invoice

function AdjustmentDefault({ kind, notify }: { kind: 'tax' | 'discount'; notify: Notify }) {
  const fields =
    kind === 'tax'
      ? ({ enabled: 'taxEnabledDefault', mode: 'taxModeDefault', value: 'taxValueDefault' } as const)
      : ({ enabled: 'discountEnabledDefault', mode: 'discountModeDefault', value: 'discountValueDefault' } as const);
  const enabled = useSettingsStore((s) => s[fields.enabled]);
  const mode = useSettingsStore((s) => s[fields.mode]);
  const value = useSettingsStore((s) => s[fields.value]);
  return (
    <div className={`adjustment-${kind}`} style={{ marginBottom: 12 }}>
      <Row label={kind === 'tax' ? 'مالیات پیشفرض' : 'تخفیف پیشفرض'}>
        <SettingSwitch
          field={fields.enabled}
          label={kind === 'tax' ? 'مالیات پیشفرض' : 'تخفیف پیشفرض'}
          toast={kind === 'tax' ? 'مالیات بروزرسانی شد' : 'تخفیف بروزرسانی شد'}
          notify={notify}
        />
      </Row>
      {enabled ? (
        <div style={{ display: 'flex', gap: 16, alignItems: 'flex-end', marginBottom: 8 }}>
          <Row label={kind === 'tax' ? 'نوع مالیات' : 'نوع تخفیف'}>
            <Radio.Group
              optionType="button"
              value={mode}
              onChange={(e) => {
                void changeSetting(fields.mode, e.target.value, notify);
              }}
              options={[
                { value: 'percent', label: 'درصدی' },
                { value: 'fixed', label: 'مبلغ ثابت' },
              ]}
            />
          </Row>
          <Row label={mode === 'fixed' ? 'مبلغ' : 'درصد'}>
            <InputNumber
              id={`${kind}-value-default`}
              min={0}
              value={value}
              onChange={(v) => useSettingsStore.setState({ [fields.value]: Number(v) || 0 } as Partial<SettingsState>)}
              onBlur={() =>
                void changeSetting(fields.value, Number(useSettingsStore.getState()[fields.value]) || 0, notify)
              }
            />
          </Row>
        </div>
      ) : null}
    </div>
  );
}

function InvoiceSection({ notify }: { notify: Notify }) {
  const preset = useSettingsStore((s) => s.currencyPreset);
  const label = useSettingsStore((s) => s.currencyLabel);
  const precision = useSettingsStore((s) => s.currencyPrecision);
  const adjustments = useSettingsStore((s) => s.invoiceAdjustmentsEnabled);
  const summaryMode = useSettingsStore((s) => s.invoiceAccountSummaryMode);
  const draftMode = useSettingsStore((s) => s.draftQtyInputMode);
  const [converting, setConverting] = useState(false);

  return (
    <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 16 }}>
      <Card
        title="مبالغ و محاسبات"
        extra={
          <span style={{ fontSize: 12, color: 'var(--orv-text-secondary)' }}>
            واحد پول، مالیات و تخفیف پیشفرض فاکتور جدید
          </span>
        }
      >
        <Row label="واحد پول">
          <Radio.Group
            optionType="button"
            value={preset}
            onChange={(e) => void changeCurrencyPreset(e.target.value, notify)}
            options={[
              { value: 'toman', label: 'تومان' },
              { value: 'rial', label: 'ریال' },
              { value: 'custom', label: 'سفارشی' },
            ]}
          />
        </Row>
        <Alert
          type="info"
          showIcon
          title="این گزینه فقط برچسب را عوض میکند و اعداد دستنخورده میمانند."
          style={{ marginBottom: 16 }}
        />
        {isBuilt('apply_currency_conversion') ? (
          <div style={{ marginBottom: 16 }}>
            <Button danger onClick={() => setConverting(true)}>
              تبدیل واقعی مبالغ (تومان ⇄ ریال)
            </Button>
            <CurrencyConversionDialog open={converting} onClose={() => setConverting(false)} notify={notify} />
          </div>
        ) : null}
        {preset === 'custom' ? (
          <div style={{ display: 'flex', gap: 16 }}>
            <Row label="برچسب واحد">
              <Input
                id="currency-label"
                value={label}
                onChange={(e) => useSettingsStore.setState({ currencyLabel: e.target.value })}
                onBlur={() => void changeSetting('currencyLabel', useSettingsStore.getState().currencyLabel, notify)}
              />
            </Row>
            <Row label="تعداد اعشار">
              <Radio.Group
                optionType="button"
                value={precision}
                onChange={(e) => {
                  void changeSetting('currencyPrecision', e.target.value, notify);
                }}
                options={[
                  { value: 0, label: '۰' },
                  { value: 2, label: '۲' },
                ]}
              />
            </Row>
          </div>
        ) : null}
        <Row
          label="فعالسازی مالیات و تخفیف در فاکتورها"
          note="در این نسخه، مالیات و تخفیف فقط روی جمع کل فاکتور اعمال میشود."
        >
          <SettingSwitch
            field="invoiceAdjustmentsEnabled"
            label="فعالسازی مالیات و تخفیف در فاکتورها"
            toast="تنظیم مالیات و تخفیف بروزرسانی شد"
            notify={notify}
          />
        </Row>
        {adjustments ? (
          <>
            <AdjustmentDefault kind="tax" notify={notify} />
            <AdjustmentDefault kind="discount" notify={notify} />
          </>
        ) : null}
      </Card>

      <Card
        title="رفتار و محتوای فاکتور"
        extra={
          <span style={{ fontSize: 12, color: 'var(--orv-text-secondary)' }}>
            یادداشت ردیفها، کالای تکراری، فاکتور موقت و نمایش وضعیت حساب
          </span>
        }
      >
        <Row label="یادداشت ردیفهای فاکتور" note="هر دو گزینه بهصورت پیشفرض خاموش هستند.">
          <div style={{ display: 'grid', gap: 8 }}>
            <SettingSwitch
              field="invoiceLineItemNotesEnabled"
              label="امکان ثبت یادداشت اختیاری برای هر ردیف فاکتور"
              notify={notify}
            />
            <SettingSwitch
              field="printInvoiceLineItemNotes"
              label="چاپ یادداشت ردیفها در فاکتور و PDF"
              notify={notify}
            />
          </div>
        </Row>
        <Row label="کالای تکراری در سند" note="در حالت خاموش (پیشفرض)، هر کالا فقط یک بار در هر سند قابل ثبت است.">
          <SettingSwitch
            field="allowDuplicateProductsInDocument"
            label="اجازه افزودن یک کالا در چند ردیف از یک سند"
            notify={notify}
          />
        </Row>
        <Row
          label="وضعیت حساب در انتهای فاکتور"
          note="در حالت خلاصه، مانده حساب، چکهای در جریان و اقساط باقیمانده جداگانه نمایش داده میشوند."
        >
          <Radio.Group
            optionType="button"
            value={summaryMode}
            onChange={(e) => {
              void changeSetting('invoiceAccountSummaryMode', e.target.value, notify);
            }}
            options={[
              { value: 'none', label: 'نمایش نده' },
              { value: 'balance', label: 'فقط مانده حساب' },
              { value: 'summary', label: 'خلاصه وضعیت حساب' },
            ]}
          />
        </Row>
        <Row
          label="فاکتور موقت"
          note="در لیست کالاها با دکمه سبز + آیتم به فاکتور موقت اضافه میشود؛ سپس «صدور فاکتور» را بزنید."
        >
          <div style={{ marginBottom: 6 }}>افزودن با دکمه +</div>
          <Radio.Group
            optionType="button"
            value={draftMode}
            onChange={(e) => {
              void changeSetting('draftQtyInputMode', e.target.value, notify, 'تنظیم ذخیره شد');
            }}
            options={[
              { value: 'quick', label: 'افزودن سریع (هر کلیک +۱)' },
              { value: 'modal', label: 'وارد کردن مقدار' },
            ]}
          />
        </Row>
      </Card>
    </div>
  );
}

// ---------------------------------------------------------------------------
// 5. Printing

function PageChoice({ which, notify }: { which: 'unofficial' | 'official'; notify: Notify }) {
  const size = useSettingsStore((s) => (which === 'unofficial' ? s.printUnofficialPageSize : s.printOfficialPageSize));
  const orientation = useSettingsStore((s) =>
    which === 'unofficial' ? s.printUnofficialOrientation : s.printOfficialOrientation,
  );
  return (
    <Row label={which === 'unofficial' ? 'چاپ غیررسمی (پیشفرض: A4 عمودی)' : 'چاپ رسمی (پیشفرض: A4 افقی)'}>
      <div style={{ display: 'flex', gap: 12 }} className={`print-${which}`}>
        <Radio.Group
          optionType="button"
          value={size}
          onChange={(e) =>
            void changeSetting(
              which === 'unofficial' ? 'printUnofficialPageSize' : 'printOfficialPageSize',
              e.target.value,
              notify,
            )
          }
          options={[
            { value: 'a4', label: 'A4' },
            { value: 'a5', label: 'A5' },
          ]}
        />
        <Radio.Group
          optionType="button"
          value={orientation}
          onChange={(e) =>
            void changeSetting(
              which === 'unofficial' ? 'printUnofficialOrientation' : 'printOfficialOrientation',
              e.target.value,
              notify,
            )
          }
          options={[
            { value: 'portrait', label: 'عمودی' },
            { value: 'landscape', label: 'افقی' },
          ]}
        />
      </div>
    </Row>
  );
}

function PrintSection({ notify }: { notify: Notify }) {
  const color = useSettingsStore((s) => s.printThemeColor);
  const paper = useSettingsStore((s) => s.printReceiptWidthMm);
  const printable = useSettingsStore((s) => s.printReceiptPrintableWidthMm);
  const bounds = receiptWidthBounds(paper);
  const [draft, setDraft] = useState<number | null>(null);
  const shownPrintable = draft ?? (printable > 0 ? printable : null);

  const savePrintable = () => {
    if (draft === null) return;
    const value = draft;
    setDraft(null);
    void changeSetting('printReceiptPrintableWidthMm', value, notify);
  };

  return (
    <Card
      title="ظاهر و چاپ"
      extra={
        <span style={{ fontSize: 12, color: 'var(--orv-text-secondary)' }}>
          رنگ تم، اندازه و جهت کاغذ، و عرض فیش حرارتی
        </span>
      }
    >
      <Row label="رنگ تم فاکتور غیررسمی">
        <input
          type="color"
          aria-label="رنگ تم فاکتور غیررسمی"
          value={color}
          onChange={(e) => useSettingsStore.setState({ printThemeColor: e.target.value })}
          onBlur={() => void changeSetting('printThemeColor', useSettingsStore.getState().printThemeColor, notify)}
        />
      </Row>
      <PageChoice which="unofficial" notify={notify} />
      <PageChoice which="official" notify={notify} />
      <Row
        label="عرض فیش پرینتر (چاپ مستقیم فاکتور روی پرینتر حرارتی)"
        note={`عرض کاغذ با ناحیهای که هد پرینتر واقعاً چاپ میکند یکی نیست. اگر لبهی چپ و راست فیش بریده میشود این مقدار را کم کنید. خالی بگذارید تا مقدار استاندارد (${bounds.default}mm) استفاده شود.`}
      >
        <div style={{ display: 'flex', gap: 16, alignItems: 'flex-end' }}>
          <div>
            <div style={{ marginBottom: 4 }}>عرض کاغذ</div>
            <Radio.Group
              className="receipt-paper"
              optionType="button"
              value={paper}
              onChange={(e) => {
                setDraft(null);
                void changeReceiptWidth(e.target.value, notify);
              }}
              options={[
                { value: 58, label: '۵۸ میلیمتر' },
                { value: 80, label: '۸۰ میلیمتر' },
              ]}
            />
          </div>
          <div>
            <div style={{ marginBottom: 4 }}>عرض قابل چاپ (mm)</div>
            <InputNumber
              id="receipt-printable-width"
              min={bounds.min}
              max={bounds.max}
              step={1}
              precision={1}
              placeholder={String(bounds.default)}
              value={shownPrintable}
              onChange={(v) => setDraft(v === null ? 0 : Number(v))}
              onBlur={savePrintable}
              onPressEnter={savePrintable}
            />
          </div>
        </div>
      </Row>
    </Card>
  );
}

// ---------------------------------------------------------------------------
// 6. Stock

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

function StockSection({ notify }: { notify: Notify }) {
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
      <Row
        label="کد کالا"
        note="در حالت خودکار، کد کالا هنگام تعریف بهصورت خودکار تولید میشود. در حالت دستی، باید کد را خودتان وارد کنید."
      >
        <Radio.Group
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
      </Row>
      <Row
        label="صدور فاکتور بیش از موجودی (فروش و برگشت از خرید)"
        note="در صورت فعال بودن، سیستم اجازه میدهد فاکتور خروجی (فروش / برگشت از خرید) بیشتر از موجودی انبار ثبت شود."
      >
        <SettingSwitch
          field="allowOutOverStock"
          label="صدور فاکتور بیش از موجودی (فروش و برگشت از خرید)"
          toast="تنظیم ذخیره شد"
          notify={notify}
        />
      </Row>
      <Row
        label="رقم اعشار مقدار کالاها"
        note="این تنظیم روی مقدار وارد شده در فاکتورها و نمایش موجودی کالاها تأثیر میگذارد."
      >
        <Radio.Group
          optionType="button"
          value={precision}
          onChange={(e) => {
            void changeSetting('stockQtyPrecision', e.target.value, notify, 'تنظیم ذخیره شد');
          }}
          options={[
            { value: 0, label: 'بدون اعشار (عدد صحیح)' },
            { value: 2, label: '۲ رقم اعشار (پیشفرض)' },
            { value: 3, label: '۳ رقم اعشار' },
            { value: 4, label: '۴ رقم اعشار' },
          ]}
        />
      </Row>
      <Row label="ستونهای نمایشی در لیست کالاها" note="مشخص کنید کدام ستونها در جدول کالاها نمایش داده شوند.">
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
      </Row>
      <Row
        label="ستونهای نمایشی در لیست فاکتورها"
        note="این ستونها بهصورت پیشفرض در فهرست فاکتورها نمایش داده نمیشوند."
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
      </Row>
      <Row
        label="نمایش یادداشت کالا در لیست"
        note="یادداشت کالا فقط برای استفاده داخلی فروشگاه است و هرگز در فاکتور چاپ نمیشود. در صورت فعال بودن این گزینه، ستون یادداشت در لیست کالاها نمایش داده میشود."
      >
        <SettingSwitch
          field="showProductNoteInList"
          label="نمایش یادداشت کالا در لیست"
          toast="تنظیم ذخیره شد"
          notify={notify}
        />
      </Row>
      <Row label="اندازه لیبل بارکد کالا" note="ابعاد برچسبی که از لیست کالاها چاپ میشود.">
        <div style={{ marginBottom: 6 }}>اندازه لیبل بارکد کالا (برای چاپ برچسب از لیست کالاها)</div>
        <div style={{ display: 'flex', gap: 16 }}>
          <div>
            <div style={{ marginBottom: 4 }}>عرض (mm)</div>
            {/* no minimum on the field: it would turn a typed 0 into 15 before the 0 → 40 rule could apply */}
            <InputNumber
              id="barcode-label-width"
              max={150}
              value={labelWidth}
              onChange={(v) => changeLabel('width', v)}
            />
          </div>
          <div>
            <div style={{ marginBottom: 4 }}>ارتفاع (mm)</div>
            <InputNumber
              id="barcode-label-height"
              max={150}
              value={labelHeight}
              onChange={(v) => changeLabel('height', v)}
            />
          </div>
        </div>
      </Row>
    </>
  );
}

// ---------------------------------------------------------------------------
// 10. About

function AboutSection() {
  const { message } = App.useApp();
  const openDownload = async () => {
    try {
      await openExternal(DOWNLOAD_URL);
    } catch (error) {
      message.error(errorText(error));
    }
  };
  return (
    <div>
      <div style={{ fontSize: 16, fontWeight: 700 }}>{PRODUCT_NAME}</div>
      <div>{`OrvandiMax — ${TAGLINE}`}</div>
      <div className="app-version" style={{ marginBottom: 12 }}>{`نسخه ${APP_VERSION}`}</div>
      <Button type="primary" onClick={() => void openDownload()}>
        دانلود و بررسی بهروزرسانی
      </Button>
    </div>
  );
}

export function SettingsPage() {
  const notify = useNotify();
  const loaded = useSettingsStore((s) => s.settingsLoaded);
  // the network section's values are read when the page opens, whether or not it is shown
  useEffect(() => {
    void useNetworkSection.getState().load();
  }, []);
  if (!loaded) {
    return (
      <div style={{ padding: 48, textAlign: 'center' }}>
        <Spin />
      </div>
    );
  }
  return (
    <div className="settings-page" style={{ padding: 16 }}>
      <div style={{ marginBottom: 12 }}>
        <DocHelpLink slug={HELP_SLUGS.settings} label="راهنمای تنظیمات" />
      </div>
      <Collapse
        accordion
        destroyOnHidden={false}
        items={[
          { key: 'appearance', label: 'ظاهر و داشبورد', children: <AppearanceSection notify={notify} /> },
          { key: 'seller', label: 'فروشگاه و فروشنده', children: <SellerSection /> },
          { key: 'invoice', label: 'فاکتور', children: <InvoiceSection notify={notify} /> },
          { key: 'numbering', label: 'شمارهگذاری فاکتورها', children: <NumberingSection notify={notify} /> },
          { key: 'print', label: 'چاپ فاکتور و فیش', children: <PrintSection notify={notify} /> },
          { key: 'stock', label: 'تنظیمات انبار و موجودی', children: <StockSection notify={notify} /> },
          { key: 'data', label: 'دادهها، پشتیبان و دیتابیس', children: <DataSection notify={notify} /> },
          { key: 'network', label: 'شبکه', children: <NetworkSection notify={notify} /> },
          { key: 'about', label: 'درباره', children: <AboutSection /> },
        ]}
      />
    </div>
  );
}

export default SettingsPage;
