// The invoice's money (currency, default tax and discount) and its behaviour
// (row notes, repeated products, the account summary, the draft invoice).
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import Radio from 'antd/es/radio';
import { useState } from 'react';
import { isBuilt } from '../../transport/commandClient';
import { useSettingsStore, type SettingsState } from '../../stores/settingsStore';
import { CurrencyConversionDialog } from './DataSection';
import { FieldRow, SettingSwitch } from './settingsControls';
import { changeCurrencyPreset, changeSetting, type Notify } from './settingsLogic';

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
      <FieldRow label={kind === 'tax' ? 'مالیات پیش‌فرض' : 'تخفیف پیش‌فرض'}>
        <SettingSwitch
          field={fields.enabled}
          label={kind === 'tax' ? 'مالیات پیش‌فرض' : 'تخفیف پیش‌فرض'}
          toast={kind === 'tax' ? 'مالیات بروزرسانی شد' : 'تخفیف بروزرسانی شد'}
          notify={notify}
        />
      </FieldRow>
      {enabled ? (
        <div style={{ display: 'flex', gap: 16, alignItems: 'flex-end', marginBottom: 8 }}>
          <FieldRow label={kind === 'tax' ? 'نوع مالیات' : 'نوع تخفیف'}>
            <Radio.Group
              aria-label={kind === 'tax' ? 'نوع مالیات' : 'نوع تخفیف'}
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
          </FieldRow>
          <FieldRow label={mode === 'fixed' ? 'مبلغ' : 'درصد'}>
            <NumberInput
              id={`${kind}-value-default`}
              min={0}
              value={value}
              onChange={(v) => useSettingsStore.setState({ [fields.value]: Number(v) || 0 } as Partial<SettingsState>)}
              onBlur={() =>
                void changeSetting(fields.value, Number(useSettingsStore.getState()[fields.value]) || 0, notify)
              }
            />
          </FieldRow>
        </div>
      ) : null}
    </div>
  );
}

export function InvoiceSection({ notify }: { notify: Notify }) {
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
            واحد پول، مالیات و تخفیف پیش‌فرض فاکتور جدید
          </span>
        }
      >
        <FieldRow label="واحد پول">
          <Radio.Group
            aria-label="واحد پول"
            optionType="button"
            value={preset}
            onChange={(e) => void changeCurrencyPreset(e.target.value, notify)}
            options={[
              { value: 'toman', label: 'تومان' },
              { value: 'rial', label: 'ریال' },
              { value: 'custom', label: 'سفارشی' },
            ]}
          />
        </FieldRow>
        <Alert
          type="info"
          showIcon
          title="این گزینه فقط برچسب را عوض می‌کند و اعداد دست‌نخورده می‌مانند."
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
            <FieldRow label="برچسب واحد">
              <Input
                id="currency-label"
                value={label}
                onChange={(e) => useSettingsStore.setState({ currencyLabel: e.target.value })}
                onBlur={() => void changeSetting('currencyLabel', useSettingsStore.getState().currencyLabel, notify)}
              />
            </FieldRow>
            <FieldRow label="تعداد اعشار">
              <Radio.Group
                aria-label="تعداد اعشار"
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
            </FieldRow>
          </div>
        ) : null}
        <FieldRow
          label="فعال‌سازی مالیات و تخفیف در فاکتورها"
          note="در این نسخه، مالیات و تخفیف فقط روی جمع کل فاکتور اعمال می‌شود."
        >
          <SettingSwitch
            field="invoiceAdjustmentsEnabled"
            label="فعال‌سازی مالیات و تخفیف در فاکتورها"
            toast="تنظیم مالیات و تخفیف بروزرسانی شد"
            notify={notify}
          />
        </FieldRow>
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
            یادداشت ردیف‌ها، کالای تکراری، فاکتور موقت و نمایش وضعیت حساب
          </span>
        }
      >
        <FieldRow label="یادداشت ردیف‌های فاکتور" note="هر دو گزینه به‌صورت پیش‌فرض خاموش هستند.">
          <div style={{ display: 'grid', gap: 8 }}>
            <SettingSwitch
              field="invoiceLineItemNotesEnabled"
              label="امکان ثبت یادداشت اختیاری برای هر ردیف فاکتور"
              notify={notify}
            />
            <SettingSwitch
              field="printInvoiceLineItemNotes"
              label="چاپ یادداشت ردیف‌ها در فاکتور و PDF"
              notify={notify}
            />
          </div>
        </FieldRow>
        <FieldRow
          label="کالای تکراری در سند"
          note="در حالت خاموش (پیش‌فرض)، هر کالا فقط یک بار در هر سند قابل ثبت است."
        >
          <SettingSwitch
            field="allowDuplicateProductsInDocument"
            label="اجازه افزودن یک کالا در چند ردیف از یک سند"
            notify={notify}
          />
        </FieldRow>
        <FieldRow
          label="وضعیت حساب در انتهای فاکتور"
          note="در حالت خلاصه، مانده حساب، چک‌های در جریان و اقساط باقیمانده جداگانه نمایش داده می‌شوند."
        >
          <Radio.Group
            aria-label="وضعیت حساب در انتهای فاکتور"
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
        </FieldRow>
        <FieldRow
          label="فاکتور موقت"
          note="در لیست کالاها با دکمه سبز + آیتم به فاکتور موقت اضافه می‌شود؛ سپس «صدور فاکتور» را بزنید."
        >
          <div style={{ marginBottom: 6 }}>افزودن با دکمه +</div>
          <Radio.Group
            aria-label="افزودن با دکمه +"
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
        </FieldRow>
      </Card>
    </div>
  );
}
