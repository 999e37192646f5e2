// One contact's statement: every event that changes what the contact owes,
// in date order with a running balance over the whole history, filters that
// only hide rows, cancelling or deleting a manual payment or a cheque, the
// printable statements and the statement workbook.
import {
  ArrowRightOutlined,
  DeleteOutlined,
  DollarOutlined,
  EyeOutlined,
  FileTextOutlined,
  BankOutlined,
} from '@ant-design/icons';
import Alert from 'antd/es/alert';
import App from 'antd/es/app';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Radio from 'antd/es/radio';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import Tabs from 'antd/es/tabs';
import Tag from 'antd/es/tag';
import Tooltip from 'antd/es/tooltip';
import type { ColumnsType } from 'antd/es/table';
import { memo, useCallback, useDeferredValue, useEffect, useMemo, useState } from 'react';
import { Link, useNavigate, useParams } from 'react-router';
import { PrintPreviewModal } from '../../output/PrintPreviewModal';
import { buildStyledWorkbook, safeFileNamePart, saveWorkbookWithDialog, todayStamp } from '../../output/excelStyle';
import type { ContactBalance } from '../../services/contacts';
import { PastelIconButton } from '../../components/PastelIconButton';
import { SharedPopups } from '../../components/SharedPopups';
import { DEFAULT_CURRENCY_LABEL } from '../../formatting/constants';
import { toJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { deleteChequeIssued, deleteChequeReceived } from '../../services/cheques';
import { contactLedgerStore } from '../../stores/contactLedgerStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { LedgerSummaryPanel } from './LedgerSummaryPanel';
import {
  directionText,
  displayAmount,
  filterLedgerRows,
  isChequeRow,
  ledgerDetailLine,
  ledgerRowTitle,
  ledgerSourceStyle,
  ledgerTabCounts,
  LEDGER_PERIODS,
  LEDGER_TABS,
  shownTotals,
  splitPayments,
  withRunningBalance,
  type LedgerPeriod,
  type LedgerRow,
  type LedgerTab,
  type NumberedRow,
} from './ledgerLogic';
import { REPORT_BUILDERS, REPORT_KINDS, statementSheet, type Orientation, type ReportKind } from './ledgerReports';
import { contactToProfile, formatProfileAddress } from '../../widgets/contacts/partyProfile';
import { useContactMoneyWizard } from '../../widgets/money/useContactMoneyWizard';
import type { WizardMode } from '../../widgets/money/paymentWizardLogic';

const SUMMARY_OPEN_KEY = 'contactLedgerSummaryOpen';
const LOAD_FAILED = 'خطا در بارگذاری حساب طرفحساب';

function cancelMessage(row: LedgerRow, hard: boolean): string {
  const kind = row.manual_payment_type === 'pay_to_customer' ? 'پرداخت' : 'دریافت';
  const label = row.cheque_number ? `${kind} و چک ${row.cheque_number}` : 'دریافت/پرداخت';
  return `${label}${hard ? ' حذف شد' : ' لغو شد'}`;
}

type LedgerRowActions = {
  settle: (row: LedgerRow) => void;
  remove: (row: LedgerRow) => void;
  go: (to: string, state?: unknown) => void;
};

type LedgerTableProps = {
  shown: NumberedRow[];
  loading: boolean;
  totals: { debit: number; credit: number; installments: number };
  splits: Map<number, { count: number; sum: number }>;
  money: (v: unknown) => string;
  currencyLabel: string;
  actions: LedgerRowActions;
};

const LEDGER_SCROLL = { x: 980 };
const LEDGER_LOCALE = { emptyText: 'تراکنشی ثبت نشده' };
const LEDGER_PAGINATION = { defaultPageSize: 20, showSizeChanger: true };
const ledgerRowClass = (r: NumberedRow) =>
  [
    'ledger-row',
    `ledger-row--${r.flow}`,
    r.source === 'document' ? 'ledger-row--doc' : '',
    isChequeRow(r) ? 'ledger-row--cheque' : '',
  ]
    .filter(Boolean)
    .join(' ');

// The statement's table alone, so that a render of the page for the search box,
// a dialog or the summary panel leaves its rows and columns as they were.
const LedgerTable = memo(function LedgerTable({
  shown,
  loading,
  totals,
  splits,
  money,
  currencyLabel,
  actions,
}: LedgerTableProps) {
  const columns = useMemo<ColumnsType<NumberedRow>>(
    () => [
      {
        title: 'تاریخ',
        key: 'date',
        width: 100,
        render: (_v, r) => (
          <span style={{ whiteSpace: 'nowrap', fontVariantNumeric: 'tabular-nums' }}>
            {toJalali(isChequeRow(r) && r.cheque_due_date ? r.cheque_due_date : r.transaction_date)}
          </span>
        ),
      },
      {
        title: 'نوع',
        key: 'source',
        width: 180,
        render: (_v, r) => {
          const style = ledgerSourceStyle(r);
          return (
            <Tag color={style.color} icon={isChequeRow(r) ? <BankOutlined /> : <FileTextOutlined />}>
              {style.label}
            </Tag>
          );
        },
      },
      {
        title: 'شرح',
        key: 'title',
        render: (_v, r) => {
          const detail = ledgerDetailLine(r, money);
          const split = r.manual_payment_id ? splits.get(r.manual_payment_id) : undefined;
          return (
            <div>
              <b>{ledgerRowTitle(r)}</b>
              {r.title ? ` — ${r.title}` : ''}
              {detail ? (
                <div className="ledger-detail" style={{ fontSize: 12, opacity: 0.75 }}>
                  {detail}
                </div>
              ) : null}
              {r.cheque_unapplied ? (
                <Tooltip title="این چک نه بهعنوان دریافت/پرداخت ثبت شده و نه فاکتوری را پرداخت کرده؛ پس در مانده حساب نیامده. از صفحهی چکها ویرایشش کنید و روی فاکتورها اعمالش کنید.">
                  <Tag color="red">به حساب اعمال نشده</Tag>
                </Tooltip>
              ) : null}
              {split ? (
                <Tooltip title={`بخشی از یک پرداخت واحد که بین ${split.count} ردیف تقسیم شده`}>
                  <Tag color="purple">{`بخشی از #${r.manual_payment_id} — جمع ${money(split.sum)}`}</Tag>
                </Tooltip>
              ) : null}
            </div>
          );
        },
      },
      {
        title: (
          <Tooltip title="فاکتور فروش یا هر رویدادی که بدهی طرفحساب به شما را افزایش میدهد">{`بدهکار (${currencyLabel})`}</Tooltip>
        ),
        key: 'debit',
        width: 145,
        render: (_v, r) => {
          const amount = money(displayAmount(r));
          if (r.source === 'installment') {
            return (
              <Tooltip title="سررسید قسط — تفکیک همان فاکتور است و روی مانده اثر جداگانه ندارد">
                <span style={{ color: '#722ed1', opacity: 0.75 }}>{amount}</span>
              </Tooltip>
            );
          }
          if (r.flow === 'debit') return <b style={{ color: '#cf1322' }}>{amount}</b>;
          if (r.flow === 'neutral') {
            return (
              <Tooltip
                title={
                  r.cheque_unapplied
                    ? 'این چک روی حساب طرفحساب اعمال نشده و در مانده نیامده است'
                    : 'فقط برای اطلاع — اثر مالی این چک در ردیف دیگری ثبت شده یا چک برگشتی/باطل است'
                }
              >
                <b style={{ color: r.cheque_unapplied ? '#cf1322' : '#ad6800' }}>{amount}</b>
              </Tooltip>
            );
          }
          return <span style={{ opacity: 0.45 }}>—</span>;
        },
      },
      {
        title: (
          <Tooltip title="پرداخت دریافتی، فاکتور خرید یا هر رویدادی که بدهی طرفحساب را کاهش میدهد">{`بستانکار (${currencyLabel})`}</Tooltip>
        ),
        key: 'credit',
        width: 145,
        render: (_v, r) => {
          if (r.source === 'installment')
            return <small style={{ color: '#722ed1' }}>{r.remaining_amount === 0 ? 'پرداختشده' : 'سررسید'}</small>;
          if (r.flow === 'credit') return <b style={{ color: '#389e0d' }}>{money(displayAmount(r))}</b>;
          if (r.flow === 'neutral')
            return (
              <small style={{ color: r.cheque_unapplied ? '#cf1322' : '#ad6800' }}>
                {r.cheque_unapplied ? 'اعمال نشده' : 'بدون اثر'}
              </small>
            );
          return <span style={{ opacity: 0.45 }}>—</span>;
        },
      },
      {
        title: `مانده (${currencyLabel})`,
        key: 'balance',
        width: 160,
        align: 'center',
        render: (_v, r) =>
          r._balance === 0 ? (
            <Tag>صفر</Tag>
          ) : (
            <Tag
              color={r._balance > 0 ? 'error' : 'success'}
            >{`${money(Math.abs(r._balance))} ${directionText(r._balance)}`}</Tag>
          ),
      },
      {
        title: 'عملیات',
        key: 'actions',
        width: 88,
        render: (_v, r) => (
          <Space size={2} wrap={false}>
            {r.source === 'document' && (r.status === 'unpaid' || r.status === 'partial') ? (
              <PastelIconButton
                variant="edit"
                title="تسویه"
                tooltip="تسویه این فاکتور"
                icon={<DollarOutlined />}
                onClick={() => actions.settle(r)}
              />
            ) : null}
            {r.cheque_id ? (
              <PastelIconButton
                variant="blue"
                title="مشاهده چکها"
                icon={<BankOutlined />}
                onClick={() => actions.go('/cheques')}
              />
            ) : null}
            {r.document_id ? (
              <PastelIconButton
                variant="blue"
                title="مشاهده فاکتور"
                icon={<EyeOutlined />}
                onClick={() =>
                  actions.go('/documents', {
                    globalSearch: { entity: 'document', id: r.document_id, text: r.invoice_number ?? '' },
                  })
                }
              />
            ) : null}
            {(r.source === 'manual' && r.manual_payment_id) || (isChequeRow(r) && r.cheque_id) ? (
              <PastelIconButton
                variant="delete"
                title="حذف / لغو"
                icon={<DeleteOutlined />}
                onClick={() => actions.remove(r)}
              />
            ) : null}
          </Space>
        ),
      },
    ],
    [currencyLabel, money, splits, actions],
  );

  const summary = useCallback(
    () =>
      shown.length === 0 ? null : (
        <Table.Summary>
          <Table.Summary.Row className="ledger-totals" style={{ fontWeight: 700 }}>
            <Table.Summary.Cell index={0} colSpan={3}>
              {`جمع (${shown.length} ردیف)`}
              {totals.installments > 0 ? ` · سررسید اقساط: ${money(totals.installments)}` : ''}
            </Table.Summary.Cell>
            <Table.Summary.Cell index={3}>
              <span style={{ color: '#cf1322' }}>{totals.debit ? money(totals.debit) : '—'}</span>
            </Table.Summary.Cell>
            <Table.Summary.Cell index={4}>
              <span style={{ color: '#389e0d' }}>{totals.credit ? money(totals.credit) : '—'}</span>
            </Table.Summary.Cell>
            <Table.Summary.Cell index={5} colSpan={2} />
          </Table.Summary.Row>
        </Table.Summary>
      ),
    [shown.length, totals, money],
  );

  // the row buttons share one tooltip rather than mounting one each
  return (
    <SharedPopups>
      <Table<NumberedRow>
        rowKey="row_key"
        size="small"
        loading={loading}
        dataSource={shown}
        columns={columns}
        locale={LEDGER_LOCALE}
        scroll={LEDGER_SCROLL}
        pagination={LEDGER_PAGINATION}
        rowClassName={ledgerRowClass}
        summary={summary}
      />
    </SharedPopups>
  );
});

export function ContactLedgerPage() {
  const { message } = App.useApp();
  const navigate = useNavigate();
  const params = useParams();
  const contactId = Number(params.id);
  const valid = Number.isFinite(contactId) && contactId > 0;
  const currencyLabel = useSettingsStore((s) => s.currencyLabel) || DEFAULT_CURRENCY_LABEL;
  const precision = useSettingsStore((s) => (Number(s.currencyPrecision) === 2 ? 2 : 0));
  const hardDeleteFirst = useSettingsStore((s) => s.hardDeleteManualPayments);
  const [summary, setSummary] = useState<ContactBalance | null>(null);
  const [rows, setRows] = useState<LedgerRow[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [summaryOpen, setSummaryOpen] = useState(() => localStorage.getItem(SUMMARY_OPEN_KEY) === '1');
  const [tab, setTab] = useState<LedgerTab>('all');
  const [period, setPeriod] = useState<LedgerPeriod>('all');
  const [search, setSearch] = useState('');
  const [removing, setRemoving] = useState<LedgerRow | null>(null);
  const [working, setWorking] = useState(false);
  const [report, setReport] = useState<{ kind: ReportKind; orientation: Orientation } | null>(null);
  const [exporting, setExporting] = useState(false);

  const load = useCallback(async () => {
    if (!valid) return;
    setLoading(true);
    setError(null);
    try {
      const [ledger, transactions] = await Promise.all([
        contactLedgerStore.getContactLedger(contactId),
        contactLedgerStore.getContactTransactions(contactId),
      ]);
      setSummary(ledger);
      setRows(transactions ?? []);
    } catch (e) {
      const text = errorText(e) || LOAD_FAILED;
      setError(text);
      message.error(text);
    } finally {
      setLoading(false);
    }
  }, [contactId, valid, message]);

  useEffect(() => {
    void load();
  }, [load]);

  const name = summary ? contactToProfile(summary.contact).name : '';
  const net = summary?.net_balance ?? 0;
  const money = useCallback((v: unknown) => formatMoney(v, '', precision), [precision]);
  const balanced = useMemo(() => withRunningBalance(rows), [rows]);
  // The box shows each key at once; the statement filters its rows a moment later.
  const query = useDeferredValue(search);
  const shown = useMemo(() => filterLedgerRows(balanced, period, tab, query), [balanced, period, tab, query]);
  const counts = useMemo(() => ledgerTabCounts(rows), [rows]);
  const totals = useMemo(() => shownTotals(shown), [shown]);
  const splits = useMemo(() => splitPayments(rows), [rows]);

  const toggleSummary = () => {
    const next = !summaryOpen;
    setSummaryOpen(next);
    localStorage.setItem(SUMMARY_OPEN_KEY, next ? '1' : '0');
  };

  const wizard = useContactMoneyWizard(() => load());
  const openWizardFor = wizard.open;
  const openWizard = useCallback(
    (mode: WizardMode, row?: LedgerRow) =>
      openWizardFor({
        mode,
        contactId,
        contactName: name,
        netBalance: net,
        preferDocumentId: row?.document_id ?? null,
        initialAmount: row && (row.remaining_amount ?? 0) > 0 ? Math.round(row.remaining_amount ?? 0) : null,
      }),
    [openWizardFor, contactId, name, net],
  );
  const actions = useMemo<LedgerRowActions>(
    () => ({
      settle: (row) => openWizard('receive', row),
      remove: setRemoving,
      go: (to, state) => navigate(to, state === undefined ? undefined : { state }),
    }),
    [openWizard, navigate],
  );

  const cancelOrDelete = async (hard: boolean) => {
    const row = removing;
    if (!row) return;
    setWorking(true);
    try {
      if (isChequeRow(row) && row.cheque_id) {
        if (row.source === 'cheque_received') await deleteChequeReceived(row.cheque_id);
        else await deleteChequeIssued(row.cheque_id);
        message.success('چک حذف شد');
      } else if (row.manual_payment_id) {
        await contactLedgerStore.cancelManualPayment(row.manual_payment_id, hard);
        message.success(cancelMessage(row, hard));
      }
      setRemoving(null);
      await load();
    } catch (e) {
      message.error(errorText(e) || 'خطا در حذف/لغو');
    } finally {
      setWorking(false);
    }
  };

  const exportWorkbook = async () => {
    if (shown.length === 0) return void message.warning('دادهای برای دانلود وجود ندارد');
    setExporting(true);
    try {
      const bytes = await buildStyledWorkbook([statementSheet(shown, name, summary, currencyLabel)]);
      const path = await saveWorkbookWithDialog(
        bytes,
        `ریز-حساب-${safeFileNamePart(name || String(contactId), String(contactId))}-${todayStamp()}.xlsx`,
      );
      if (path) message.success('فایل اکسل ذخیره شد');
    } catch (e) {
      message.error(errorText(e) || 'خطا در ایجاد فایل اکسل');
    } finally {
      setExporting(false);
    }
  };

  const reportHtml = useMemo(() => {
    if (!report) return '';
    try {
      return REPORT_BUILDERS[report.kind]({
        contactName: name,
        contactInfo: summary ? formatProfileAddress(contactToProfile(summary.contact)) : '',
        summary,
        transactions: rows,
        currencyLabel,
        orientation: report.orientation,
      });
    } catch (e) {
      message.error(errorText(e) || 'خطا در ساخت پیشنمایش گزارش');
      return '';
    }
  }, [report, name, summary, rows, currencyLabel, message]);

  const removingCheque = removing && isChequeRow(removing);

  return (
    <div className="contact-ledger">
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap', marginBottom: 12 }}>
        <Button icon={<ArrowRightOutlined />} onClick={() => navigate('/contacts')}>
          بازگشت
        </Button>
        {summary ? (
          <>
            <span>
              حساب طرفحساب: <b className="ledger-contact-name">{name}</b>
            </span>
            <Tag className="ledger-balance" color={net > 0 ? 'error' : net < 0 ? 'success' : 'default'}>
              {`مانده: ${formatMoney(Math.abs(net), currencyLabel, precision)} — ${directionText(net)}`}
            </Tag>
          </>
        ) : null}
        <Space style={{ marginInlineStart: 'auto' }}>
          <Button size="small" type="primary" onClick={() => openWizard('receive')}>
            دریافت
          </Button>
          <Button size="small" onClick={() => openWizard('pay')}>
            پرداخت
          </Button>
          <Button size="small" type="text" onClick={toggleSummary}>
            {summaryOpen ? 'بستن خلاصه' : 'خلاصه و نمودار'}
          </Button>
        </Space>
      </div>
      {summaryOpen ? (
        <LedgerSummaryPanel
          summary={summary}
          rows={balanced}
          money={money}
          currencyLabel={currencyLabel}
          precision={precision}
        />
      ) : null}
      {error ? (
        <Alert
          type="error"
          showIcon
          style={{ marginBottom: 12 }}
          message={error}
          action={
            <Space>
              <Button size="small" onClick={() => void load()}>
                تلاش مجدد
              </Button>
              <Link to="/contacts">بازگشت به لیست اشخاص</Link>
            </Space>
          }
        />
      ) : null}
      <Card size="small">
        <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
          <Tabs
            activeKey={tab}
            onChange={(k) => setTab(k as LedgerTab)}
            items={LEDGER_TABS.map((t) => ({ key: t.value, label: `${t.label} (${counts[t.value]})` }))}
            style={{ flex: 1, minWidth: 360 }}
          />
          <Select
            aria-label="بازه"
            value={period}
            onChange={setPeriod}
            options={LEDGER_PERIODS}
            style={{ width: 130 }}
          />
          <Input.Search
            allowClear
            aria-label="جستجو"
            placeholder="جستجو شرح، شماره فاکتور، شماره چک..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            style={{ width: 210 }}
          />
          <Button disabled={shown.length === 0} loading={exporting} onClick={() => void exportWorkbook()}>
            اکسل
          </Button>
          <Button disabled={rows.length === 0} onClick={() => setReport({ kind: 'full', orientation: 'landscape' })}>
            مشاهده گزارش
          </Button>
        </div>
        <LedgerTable
          shown={shown}
          loading={loading}
          totals={totals}
          splits={splits}
          money={money}
          currencyLabel={currencyLabel}
          actions={actions}
        />
      </Card>
      <Modal
        open={removing !== null}
        title={removingCheque ? `حذف چک ${removing?.cheque_number ?? ''}` : 'حذف یا لغو دریافت/پرداخت'}
        onCancel={() => !working && setRemoving(null)}
        destroyOnHidden
        className="ledger-remove-dialog"
        footer={
          removingCheque ? (
            <Space>
              <Button disabled={working} onClick={() => setRemoving(null)}>
                انصراف
              </Button>
              <Button danger type="primary" loading={working} onClick={() => void cancelOrDelete(true)}>
                حذف چک
              </Button>
            </Space>
          ) : (
            <Space>
              <Button disabled={working} onClick={() => setRemoving(null)}>
                انصراف
              </Button>
              <Button loading={working} onClick={() => void cancelOrDelete(false)}>
                فقط لغو
              </Button>
              <Button
                danger
                type={hardDeleteFirst ? 'primary' : 'default'}
                loading={working}
                onClick={() => void cancelOrDelete(true)}
              >
                حذف کامل
              </Button>
            </Space>
          )
        }
      >
        {removingCheque ? (
          <p>این چک از فهرست چکها حذف میشود و اگر دریافت/پرداختی داشته باشد، آن هم حذف میشود.</p>
        ) : removing ? (
          <>
            <p>
              <b>فقط لغو:</b> رکورد با وضعیت «لغو شده» میماند و فاکتورهایی که تسویه کرده دوباره باز میشوند.
              {removing.cheque_number ? ` چک ${removing.cheque_number} به وضعیت «باطل شده» میرود.` : ''}
            </p>
            <p>
              <b>حذف کامل:</b> رکورد کاملاً پاک میشود و فاکتورها دوباره باز میشوند.
              {removing.cheque_number ? ` چک ${removing.cheque_number} هم از فهرست چکها حذف میشود.` : ''}
            </p>
          </>
        ) : null}
      </Modal>
      {wizard.element}
      <PrintPreviewModal
        open={report !== null}
        html={reportHtml}
        title={report ? `پیشنمایش ${REPORT_KINDS[report.kind].label} حساب طرفحساب` : undefined}
        fileName={report ? `contact-ledger-${report.kind}-${name || contactId}.pdf` : undefined}
        paginate
        onClose={() => setReport(null)}
        extra={
          report ? (
            <Space wrap>
              <span>نوع گزارش</span>
              <Radio.Group
                optionType="button"
                value={report.kind}
                onChange={(e) =>
                  setReport({
                    kind: e.target.value,
                    orientation: REPORT_KINDS[e.target.value as ReportKind].orientation,
                  })
                }
                options={(Object.keys(REPORT_KINDS) as ReportKind[]).map((k) => ({
                  value: k,
                  label: REPORT_KINDS[k].label,
                }))}
              />
              <span>جهت صفحه</span>
              <Radio.Group
                optionType="button"
                value={report.orientation}
                onChange={(e) => setReport({ ...report, orientation: e.target.value })}
                options={[
                  { value: 'landscape', label: 'افقی' },
                  { value: 'portrait', label: 'عمودی' },
                ]}
              />
            </Space>
          ) : null
        }
      />
    </div>
  );
}

export default ContactLedgerPage;
