// Settling a sum against a contact's open invoices: oldest first by itself, or
// the invoices and figures the user picks. The figures live in the settlement
// value the parent holds; this view only shows and edits them.
import { FileDoneOutlined } from '../../components/icons';
import Button from 'antd/es/button';
import NumberInput from '../../components/NumberInput';
import Radio from 'antd/es/radio';
import Spin from 'antd/es/spin';
import Table from 'antd/es/table';
import Typography from 'antd/es/typography';
import { useEffect, useMemo, useState } from 'react';
import { WideSection as FormSection } from './WideSection';
import { toJalali } from '../../formatting/dates';
import { formatMoney } from '../../formatting/numberFormat';
import { getContactOpenInvoices } from '../../services/documents';
import type { OpenInvoice } from '../../transport/commands.gen';
import type { MoneyOpts } from './moneyOpts';
import {
  allocatedSum,
  autoShares,
  editAllocation,
  selectRows,
  settlementRows,
  settlementTexts,
  splitOverSelected,
  wholeAmount,
  type CurrentAllocation,
  type SettlementKind,
  type SettlementValue,
} from './settlement';

type Props = {
  kind?: SettlementKind;
  contactId?: number | null;
  amount: unknown;
  value: SettlementValue;
  onChange: (value: SettlementValue) => void;
  currentAllocations?: CurrentAllocation[];
  moneyOpts: MoneyOpts;
  disabled?: boolean;
};

const thousands = (v: number | string | undefined) => String(v ?? '').replace(/\B(?=(\d{3})+(?!\d))/g, ',');
const unthousands = (v: string | undefined) => Number(String(v ?? '').replace(/,/g, '')) || 0;

export function InvoiceSettlementPicker({
  kind = 'received',
  contactId,
  amount,
  value,
  onChange,
  currentAllocations = [],
  moneyOpts,
  disabled = false,
}: Props) {
  const [open, setOpen] = useState<OpenInvoice[]>([]);
  const [loading, setLoading] = useState(false);
  const texts = settlementTexts(kind);
  const money = (v: unknown) => formatMoney(v, moneyOpts.currencyLabel, moneyOpts.precision);

  useEffect(() => {
    let live = true;
    setOpen([]);
    if (!contactId) return;
    setLoading(true);
    getContactOpenInvoices(contactId, kind)
      .then(
        (reply) => live && setOpen(Array.isArray(reply) ? reply : []),
        () => live && setOpen([]),
      )
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [contactId, kind]);

  const rows = useMemo(() => settlementRows(open, currentAllocations), [open, currentAllocations]);
  const mode = value.mode === 'manual' ? 'manual' : 'auto';
  const allocations = value.allocations ?? {};
  const whole = wholeAmount(amount);
  const auto = useMemo(() => autoShares(rows, whole), [rows, whole]);
  const shown = mode === 'auto' ? auto : allocations;
  const allocated = allocatedSum(shown);
  const openDebt = rows.reduce((s, r) => s + r.cap, 0);
  const change = (patch: Partial<SettlementValue>) => onChange({ mode, allocations, ...patch });

  if (!contactId) {
    return (
      <FormSection
        tone="main"
        icon={<FileDoneOutlined />}
        title="تسویه با فاکتورها"
        description="طرف‌حساب را انتخاب کنید تا فاکتورهای باز او نمایش داده شود."
      >
        <Typography.Text type="secondary">بدون طرف‌حساب، این مبلغ روی حساب هیچ‌کس اثر نمی‌گذارد.</Typography.Text>
      </FormSection>
    );
  }

  const selectedKeys = Object.keys(allocations).map(Number);
  return (
    <FormSection
      tone="main"
      icon={<FileDoneOutlined />}
      title="تسویه با فاکتورها"
      description={mode === 'auto' ? texts.autoHint : 'فاکتورها و مبلغ تسویه‌ی هر کدام را خودتان انتخاب کنید.'}
    >
      <div style={{ display: 'flex', gap: 8, alignItems: 'center', marginBottom: 8, flexWrap: 'wrap' }}>
        <Radio.Group
          aria-label="تسویه با فاکتورها"
          disabled={disabled}
          optionType="button"
          value={mode}
          onChange={(e) => change({ mode: e.target.value })}
          options={[
            { value: 'auto', label: 'خودکار (قدیمی‌ترین اول)' },
            { value: 'manual', label: 'انتخاب فاکتورها' },
          ]}
        />
        {mode === 'manual' && selectedKeys.length > 0 ? (
          <Button
            size="small"
            disabled={disabled}
            onClick={() => change({ allocations: splitOverSelected(rows, allocations, whole) })}
          >
            تقسیم مبلغ روی انتخاب‌شده‌ها
          </Button>
        ) : null}
      </div>
      <Spin spinning={loading}>
        {rows.length === 0 && !loading ? (
          <Typography.Text type="secondary">{texts.none}</Typography.Text>
        ) : (
          <Table<(typeof rows)[number]>
            size="small"
            rowKey="document_id"
            pagination={false}
            scroll={{ y: 220 }}
            dataSource={rows}
            rowSelection={
              mode === 'manual'
                ? {
                    selectedRowKeys: selectedKeys,
                    getCheckboxProps: () => ({ disabled }),
                    onChange: (keys) => change({ allocations: selectRows(rows, allocations, keys.map(Number), whole) }),
                  }
                : undefined
            }
            columns={[
              { title: 'فاکتور', key: 'inv', render: (_, r) => r.invoice_number || `#${r.document_id}` },
              { title: 'تاریخ', key: 'date', render: (_, r) => (r.date ? toJalali(r.date) : '—') },
              { title: 'مبلغ فاکتور', key: 'payable', render: (_, r) => money(r.payable_amount) },
              { title: 'مانده', key: 'cap', render: (_, r) => money(r.cap) },
              {
                title: 'تسویه با این مبلغ',
                key: 'share',
                render: (_, r) => {
                  const key = String(r.document_id);
                  if (mode === 'auto') return auto[key] ? money(auto[key]) : '—';
                  return (
                    <NumberInput<number>
                      size="small"
                      min={0}
                      max={r.cap}
                      disabled={disabled || !(key in allocations)}
                      value={allocations[key]}
                      formatter={thousands}
                      parser={unthousands}
                      onChange={(v) => change({ allocations: editAllocation(allocations, r.document_id, v) })}
                    />
                  );
                },
              },
            ]}
          />
        )}
      </Spin>
      <div style={{ marginTop: 8, fontSize: 12 }} data-testid="settlement-summary">
        {`بدهی باز: ${money(openDebt)} · مبلغ: ${money(whole)} · تسویه فاکتورها: ${money(allocated)}`}
        {whole > allocated ? <div>{`باقیمانده ${money(whole - allocated)} — ${texts.leftover}`}</div> : null}
        {allocated > whole ? (
          <Typography.Text type="danger">{`جمع تسویه از مبلغ بیشتر است (${money(allocated - whole)})`}</Typography.Text>
        ) : null}
      </div>
    </FormSection>
  );
}

export default InvoiceSettlementPicker;
