// One contact's statement: every event that changes what the contact owes,
// in date order with a running balance over the whole history, filters that
// only hide rows, cancelling or deleting a manual payment or a cheque, the
// printable statements and the statement workbook. The page's state lives in
// useContactLedger, its table in LedgerTable.
import { ArrowRightOutlined } from '../../components/icons';
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Input from 'antd/es/input';
import { SEARCH_BUTTON } from '../../components/SearchButton';
import Radio from 'antd/es/radio';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Tabs from 'antd/es/tabs';
import Tag from 'antd/es/tag';
import { Link } from 'react-router';
import { PrintPreviewModal } from '../../output/PrintPreviewModal';
import { formatMoney } from '../../formatting/numberFormat';
import { LedgerRemoveDialog } from './LedgerRemoveDialog';
import { LedgerSummaryPanel } from './LedgerSummaryPanel';
import { LedgerTable } from './LedgerTable';
import { directionText, LEDGER_PERIODS, LEDGER_TABS, type LedgerTab } from './ledgerLogic';
import { REPORT_KINDS, type ReportKind } from './ledgerReports';
import { useContactLedger } from './useContactLedger';

export function ContactLedgerPage() {
  const {
    contactId,
    navigate,
    currencyLabel,
    precision,
    hardDeleteFirst,
    summary,
    rows,
    loading,
    error,
    load,
    name,
    net,
    money,
    balanced,
    shown,
    counts,
    totals,
    splits,
    summaryOpen,
    toggleSummary,
    tab,
    setTab,
    period,
    setPeriod,
    search,
    setSearch,
    openWizard,
    wizard,
    actions,
    removing,
    setRemoving,
    working,
    cancelOrDelete,
    exporting,
    exportWorkbook,
    report,
    setReport,
    reportHtml,
  } = useContactLedger();

  return (
    <div className="contact-ledger">
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap', marginBottom: 12 }}>
        <Button icon={<ArrowRightOutlined />} onClick={() => navigate('/contacts')}>
          بازگشت
        </Button>
        {summary ? (
          <>
            <span>
              حساب طرف‌حساب: <b className="ledger-contact-name">{name}</b>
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
            enterButton={SEARCH_BUTTON}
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
      <LedgerRemoveDialog
        row={removing}
        working={working}
        hardDeleteFirst={hardDeleteFirst}
        onClose={() => setRemoving(null)}
        onRemove={(hard) => void cancelOrDelete(hard)}
      />
      {wizard.element}
      <PrintPreviewModal
        open={report !== null}
        html={reportHtml}
        title={report ? `پیش‌نمایش ${REPORT_KINDS[report.kind].label} حساب طرف‌حساب` : undefined}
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
