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
  const { contact, format, statement, filters, summaryPanel, settle, removal, output } = useContactLedger();
  const { report } = output;

  return (
    <div className="contact-ledger">
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap', marginBottom: 12 }}>
        <Button icon={<ArrowRightOutlined />} onClick={() => contact.navigate('/contacts')}>
          بازگشت
        </Button>
        {contact.summary ? (
          <>
            <span>
              حساب طرف‌حساب: <b className="ledger-contact-name">{contact.name}</b>
            </span>
            <Tag className="ledger-balance" color={contact.net > 0 ? 'error' : contact.net < 0 ? 'success' : 'default'}>
              {`مانده: ${formatMoney(Math.abs(contact.net), format.currencyLabel, format.precision)} — ${directionText(contact.net)}`}
            </Tag>
          </>
        ) : null}
        <Space style={{ marginInlineStart: 'auto' }}>
          <Button size="small" type="primary" onClick={() => settle.openWizard('receive')}>
            دریافت
          </Button>
          <Button size="small" onClick={() => settle.openWizard('pay')}>
            پرداخت
          </Button>
          <Button size="small" type="text" onClick={summaryPanel.toggle}>
            {summaryPanel.open ? 'بستن خلاصه' : 'خلاصه و نمودار'}
          </Button>
        </Space>
      </div>
      {summaryPanel.open ? (
        <LedgerSummaryPanel
          summary={contact.summary}
          rows={statement.balanced}
          money={format.money}
          currencyLabel={format.currencyLabel}
          precision={format.precision}
        />
      ) : null}
      {statement.error ? (
        <Alert
          type="error"
          showIcon
          style={{ marginBottom: 12 }}
          message={statement.error}
          action={
            <Space>
              <Button size="small" onClick={() => void statement.load()}>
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
            activeKey={filters.tab}
            onChange={(k) => filters.setTab(k as LedgerTab)}
            items={LEDGER_TABS.map((t) => ({ key: t.value, label: `${t.label} (${statement.counts[t.value]})` }))}
            style={{ flex: 1, minWidth: 360 }}
          />
          <Select
            aria-label="بازه"
            value={filters.period}
            onChange={filters.setPeriod}
            options={LEDGER_PERIODS}
            style={{ width: 130 }}
          />
          <Input.Search
            allowClear
            aria-label="جستجو"
            placeholder="جستجو شرح، شماره فاکتور، شماره چک..."
            enterButton={SEARCH_BUTTON}
            value={filters.search}
            onChange={(e) => filters.setSearch(e.target.value)}
            style={{ width: 210 }}
          />
          <Button
            disabled={statement.shownCount === 0}
            loading={output.exporting}
            onClick={() => void output.exportWorkbook()}
          >
            اکسل
          </Button>
          <Button
            disabled={statement.rows.length === 0}
            onClick={() => output.setReport({ kind: 'full', orientation: 'landscape' })}
          >
            مشاهده گزارش
          </Button>
        </div>
        <LedgerTable
          shown={statement.shown}
          shownCount={statement.shownCount}
          list={statement.rows}
          loading={statement.loading}
          totals={statement.totals}
          splits={statement.splits}
          money={format.money}
          currencyLabel={format.currencyLabel}
          actions={settle.actions}
        />
      </Card>
      <LedgerRemoveDialog
        row={removal.row}
        working={removal.working}
        hardDeleteFirst={removal.hardDeleteFirst}
        onClose={() => removal.setRow(null)}
        onRemove={(hard) => void removal.cancelOrDelete(hard)}
      />
      {settle.wizard.element}
      <PrintPreviewModal
        open={report !== null}
        html={output.reportHtml}
        title={report ? `پیش‌نمایش ${REPORT_KINDS[report.kind].label} حساب طرف‌حساب` : undefined}
        fileName={report ? `contact-ledger-${report.kind}-${contact.name || contact.contactId}.pdf` : undefined}
        paginate
        onClose={() => output.setReport(null)}
        extra={
          report ? (
            <Space wrap>
              <span>نوع گزارش</span>
              <Radio.Group
                optionType="button"
                value={report.kind}
                onChange={(e) =>
                  output.setReport({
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
                onChange={(e) => output.setReport({ ...report, orientation: e.target.value })}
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
