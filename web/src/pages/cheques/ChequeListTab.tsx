// The issued and received cheque lists: their summary cards, search, rows and
// row actions, with the cheque form and the status dialog they open.
import {
  BankOutlined,
  CheckCircleOutlined,
  ClockCircleOutlined,
  DeleteOutlined,
  PlusOutlined,
  WarningOutlined,
} from '../../components/icons';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Input from 'antd/es/input';
import Popconfirm from '../../components/Popconfirm';
import Popover from 'antd/es/popover';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import type { ColumnsType } from 'antd/es/table';
import Tabs from 'antd/es/tabs';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router';
import type { ChequeIssued } from '../../services/cheques';
import { useListTableScrollY } from '../../components/useListTableScrollY';
import { toJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { MixedText } from '../../components/MixedText';
import { useChequeStore } from '../../stores/chequeStore';
import { useContactStore } from '../../stores/contactStore';
import { useDocumentStore } from '../../stores/documentStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { useSmsStore } from '../../stores/smsStore';
import { useMoneyOpts } from '../../widgets/money/moneyOpts';
import { isOpenChequeStatus } from '../../widgets/cheques/banks';
import { ChequeForm } from './ChequeForm';
import { ChequeStatusDialog } from './ChequeStatusDialog';
import {
  CHEQUE_TEXTS,
  deleteConfirmTitle,
  deletedMessage,
  filterCheques,
  partyName,
  reminderText,
  statusNoteText,
  statusTag,
  summaryCards,
  type AnyCheque,
  type ChequeKind,
} from './chequesLogic';
import { openChequePrint } from './print/openChequePrint';
import { NoAccessState } from '../../components/NoAccessState';
import { useKitApp } from '../../components/kitApp';

const CARD_ICONS: Record<string, ReactNode> = {
  total: <BankOutlined />,
  pending: <ClockCircleOutlined />,
  cashed: <CheckCircleOutlined />,
  bounced: <WarningOutlined />,
};

export function ChequeListTab() {
  const denied = useChequeStore((s) => s.denied);
  const { message } = useKitApp();
  const navigate = useNavigate();
  const location = useLocation();
  const moneyOpts = useMoneyOpts();
  const dark = useSettingsStore((s) => s.theme) === 'dark';
  const { received, issued, receivedStats, issuedStats, loading } = useChequeStore();
  const [kind, setKind] = useState<ChequeKind>('received');
  const [search, setSearch] = useState('');
  const [formFor, setFormFor] = useState<{ kind: ChequeKind; cheque: AnyCheque | null } | null>(null);
  const [statusFor, setStatusFor] = useState<{ kind: ChequeKind; cheque: AnyCheque } | null>(null);
  const { wrapperRef, scrollY } = useListTableScrollY(0, kind);
  const filterDocumentId = Number((location.state as { filterDocumentId?: unknown } | null)?.filterDocumentId) || null;

  useEffect(() => {
    useChequeStore
      .getState()
      .fetchAll()
      .catch((e) => message.error(errorText(e)));
    if (useContactStore.getState().contacts.length === 0)
      useContactStore
        .getState()
        .fetchContacts()
        .catch(() => undefined);
    if (useDocumentStore.getState().documents.length === 0)
      useDocumentStore
        .getState()
        .fetchDocuments()
        .catch(() => undefined);
  }, [message]);

  // A cheque's money moves invoices' paid amounts, so the documents are read again after each change.
  const afterChange = () =>
    void useDocumentStore
      .getState()
      .fetchDocuments()
      .catch(() => undefined);

  const list: AnyCheque[] = kind === 'issued' ? issued : received;
  const shown = useMemo(() => filterCheques(list, filterDocumentId, search), [list, filterDocumentId, search]);
  const cards = summaryCards(kind, list, kind === 'issued' ? issuedStats : receivedStats);
  const money = (v: unknown) => formatMoney(v, moneyOpts.currencyLabel, moneyOpts.precision);

  const remove = async (row: AnyCheque) => {
    const store = useChequeStore.getState();
    try {
      const reply = await (kind === 'issued' ? store.deleteIssued(row.id) : store.deleteReceived(row.id));
      message.success(deletedMessage(row, reply));
      afterChange();
    } catch (error) {
      // The refusal is shown: a silent failure would look like a deletion that did not take.
      message.error(errorText(error) || CHEQUE_TEXTS.deleteFailed);
    }
  };

  const remind = async (row: ChequeIssued) => {
    try {
      const reply = await useSmsStore.getState().sendSms({
        message: reminderText(row, money),
        phones: [row.payee_phone as string],
        contact_ids: row.contact_id ? [row.contact_id] : null,
      });
      // Only a send the gateway took is a success.
      if (reply?.success) message.success(CHEQUE_TEXTS.smsSent);
      else message.error(reply?.message || CHEQUE_TEXTS.smsFailed);
    } catch (error) {
      message.error(errorText(error) || CHEQUE_TEXTS.smsFailed);
    }
  };

  const print = (row: ChequeIssued) => openChequePrint(row, navigate);

  const columns: ColumnsType<AnyCheque> = [
    {
      title: 'شماره چک',
      dataIndex: 'cheque_number',
      width: 110,
      render: (v: string) => <MixedText text={v} />,
    },
    { title: 'بانک', dataIndex: 'bank_name', width: 100 },
    { title: 'مبلغ', key: 'amount', width: 150, render: (_, r) => money(r.amount) },
    { title: 'تاریخ صدور', key: 'issue', width: 120, render: (_, r) => (r.issue_date ? toJalali(r.issue_date) : '—') },
    { title: 'سررسید', key: 'due', width: 120, render: (_, r) => (r.due_date ? toJalali(r.due_date) : '—') },
    {
      title: kind === 'issued' ? 'پرداخت به' : 'دریافت از',
      key: 'party',
      width: 140,
      render: (_, r) => partyName(kind, r),
    },
    { title: 'بابت / توضیحات', key: 'desc', width: 170, ellipsis: true, render: (_, r) => r.description || '—' },
    {
      title: 'وضعیت',
      key: 'status',
      width: 120,
      render: (_, r) => {
        const t = statusTag(kind, r.status);
        return <Tag color={t.color}>{t.label}</Tag>;
      },
    },
    {
      title: 'توضیحات وضعیت',
      key: 'note',
      width: kind === 'issued' ? 140 : 160,
      ellipsis: true,
      render: (_, r) => statusNoteText(kind, r),
    },
    { title: 'شماره فاکتور', key: 'doc', width: 110, render: (_, r) => r.document_number || '—' },
    {
      title: 'عملیات',
      key: 'actions',
      width: kind === 'issued' ? 300 : 220,
      render: (_, r) => (
        <Space size={2} wrap={kind === 'issued'} className="cheque-actions">
          {isOpenChequeStatus(r.status) ? (
            <Button size="small" type="link" onClick={() => setFormFor({ kind, cheque: r })}>
              ویرایش
            </Button>
          ) : null}
          {kind === 'issued' ? (
            <Button size="small" type="link" onClick={() => print(r as ChequeIssued)}>
              چاپ
            </Button>
          ) : null}
          <Button size="small" type="link" onClick={() => setStatusFor({ kind, cheque: r })}>
            {kind === 'issued' ? 'وضعیت' : 'تغییر وضعیت'}
          </Button>
          {kind === 'issued' && (r as ChequeIssued).payee_phone ? (
            <Button size="small" type="link" onClick={() => void remind(r as ChequeIssued)}>
              SMS
            </Button>
          ) : null}
          <Popconfirm title={deleteConfirmTitle(r)} okText="بله" cancelText="خیر" onConfirm={() => remove(r)}>
            <Button size="small" type="text" danger icon={<DeleteOutlined />} aria-label="حذف" />
          </Popconfirm>
        </Space>
      ),
    },
  ];

  const popover = (rows: AnyCheque[], color: string) =>
    rows.length === 0 ? (
      <Typography.Text type="secondary">{CHEQUE_TEXTS.noMatch}</Typography.Text>
    ) : (
      <div style={{ maxWidth: 380, maxHeight: 300, overflow: 'auto' }}>
        {rows.map((r) => (
          <div key={r.id} style={{ display: 'flex', justifyContent: 'space-between', gap: 12, padding: '4px 0' }}>
            <div>
              <div>
                <MixedText text={`چک #${r.cheque_number} — ${partyName(kind, r) || '—'}`} />
              </div>
              <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                {r.bank_name}
              </Typography.Text>
            </div>
            <span style={{ color, whiteSpace: 'nowrap' }}>{money(r.amount)}</span>
          </div>
        ))}
      </div>
    );

  if (denied) return <NoAccessState />;
  return (
    <div className="cheque-list-tab">
      {filterDocumentId ? (
        <Tag color="blue" closable onClose={() => navigate('/cheques', { replace: true })} style={{ marginBottom: 8 }}>
          {CHEQUE_TEXTS.filteredByInvoice}
        </Tag>
      ) : null}
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 12, marginBottom: 12 }}>
        {cards.map((c) => (
          <Card key={c.key} size="small" style={{ background: dark ? c.dark : c.light, borderColor: c.color }}>
            <Space>
              <Popover trigger="click" placement="bottom" title={c.title} content={popover(c.rows, c.color)}>
                <span
                  style={{ color: c.color, cursor: 'pointer', fontSize: 18 }}
                  data-testid={`cheque-card-icon-${c.key}`}
                >
                  {CARD_ICONS[c.key]}
                </span>
              </Popover>
              <span>{c.label}</span>
              <b style={{ color: c.color }} data-testid={`cheque-card-${c.key}`}>
                {money(c.amount)}
              </b>
            </Space>
          </Card>
        ))}
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 12, flexWrap: 'wrap' }}>
        <Tabs
          activeKey={kind}
          onChange={(k) => setKind(k as ChequeKind)}
          items={[
            { key: 'received', label: 'چک‌های دریافتی' },
            { key: 'issued', label: 'چک‌های پرداختی' },
          ]}
          style={{ flex: 1 }}
        />
        <Input
          allowClear
          aria-label="جستجوی چک‌ها"
          placeholder="جستجو: شماره چک، صیادی، طرف‌حساب، بانک، مبلغ…"
          style={{ width: 280 }}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <Button type="primary" icon={<PlusOutlined />} onClick={() => setFormFor({ kind, cheque: null })}>
          ثبت چک جدید
        </Button>
      </div>
      <div ref={wrapperRef}>
        <Table<AnyCheque>
          rowKey="id"
          size="small"
          loading={loading}
          dataSource={shown}
          columns={columns}
          pagination={{ defaultPageSize: 20, showSizeChanger: true }}
          scroll={{ x: 950, y: scrollY }}
        />
      </div>
      <ChequeForm
        open={formFor !== null}
        kind={formFor?.kind ?? kind}
        cheque={formFor?.cheque ?? null}
        onClose={() => setFormFor(null)}
        onSaved={afterChange}
        moneyOpts={moneyOpts}
      />
      <ChequeStatusDialog
        target={statusFor}
        onClose={() => setStatusFor(null)}
        onSaved={afterChange}
        moneyOpts={moneyOpts}
      />
    </div>
  );
}

export default ChequeListTab;
