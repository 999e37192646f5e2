// The panels of the pro layout that list what needs attention: the latest
// invoices, the overdue instalments and invoices, the products running low and
// the cheques falling due; each row opens where it is dealt with.
import Tooltip from 'antd/es/tooltip';
import { Link, useNavigate } from 'react-router';
import { toJalali } from '../../formatting/dates';
import { toPersianDigits } from '../../formatting/digits';
import { formatNumber } from '../../formatting/numberFormat';
import { LtrRun } from '../../components/MixedText';
import { daysGrade, dueDayText, saleStatus } from './dashboardLogic';
import { Empty, Panel, type ProView } from './ProParts';

const STATUS_CHIPS = {
  paid: { text: 'تسویه', color: '#22c55e' },
  partial: { text: 'ناقص', color: '#f59e0b' },
  unpaid: { text: 'پرداخت‌نشده', color: '#ef4444' },
} as const;

export function LatestInvoicesPanel({ data, m }: ProView) {
  const navigate = useNavigate();
  const { docs } = data;
  return (
    <Panel
      title="آخرین فاکتورها"
      sub="جدیدترین فروش‌ها"
      className="panel-latest"
      footer={<Link to="/documents">همه فاکتورها</Link>}
    >
      {docs.recent.length === 0 ? (
        <Empty text="فاکتوری ثبت نشده" />
      ) : (
        docs.recent.slice(0, 8).map((r) => {
          const chip = STATUS_CHIPS[saleStatus(r)];
          return (
            <button
              type="button"
              key={r.doc.id}
              className="list-row"
              onClick={() => navigate(`/documents/detail/${r.doc.id}`)}
            >
              <span>{r.doc.invoice_number || r.doc.id}</span>
              <span className="list-main">{r.doc.contact_name || 'مشتری متفرقه'}</span>
              <span>{toJalali(r.doc.date)}</span>
              <b>{m(r.amount)}</b>
              <span className="status-chip" style={{ color: chip.color, background: `${chip.color}1f` }}>
                {chip.text}
              </span>
            </button>
          );
        })
      )}
    </Panel>
  );
}

export function OverdueInstallmentsPanel({ data, m }: ProView) {
  const navigate = useNavigate();
  const { installments } = data;
  return (
    <Panel
      title="اقساط معوق"
      className="panel-installments"
      sub={`${formatNumber(installments.count)} قسط • ${m(installments.amount)}`}
      footer={<Link to="/installments">مدیریت اقساط</Link>}
    >
      {installments.rows.length === 0 ? (
        <Empty text="قسط معوقی وجود ندارد" />
      ) : (
        installments.rows.map((r) => (
          <button type="button" key={r.key} className="list-row" onClick={() => navigate('/installments')}>
            <span className="list-main">
              {r.contactName}
              <small>{`قسط ${formatNumber(r.number)} • فاکتور ${r.invoiceNumber} • ${toJalali(r.dueDate)}`}</small>
            </span>
            <b>{m(r.amount)}</b>
            <span className={`days-badge ${daysGrade(r.days)}`}>{`${formatNumber(r.days)} روز`}</span>
          </button>
        ))
      )}
    </Panel>
  );
}

export function OverdueInvoicesPanel({ data, m }: ProView) {
  const navigate = useNavigate();
  const { docs } = data;
  return (
    <Panel
      title="بدهی‌های معوق"
      className="panel-overdue-invoices"
      sub={`${formatNumber(docs.overdueInvoices.count)} فاکتور • ${m(docs.overdueInvoices.total)}`}
      footer={<Link to="/receivables">مطالبات</Link>}
    >
      {docs.overdueInvoices.rows.length === 0 ? (
        <Empty text="بدهی سررسیدگذشته‌ای نیست" />
      ) : (
        docs.overdueInvoices.rows.map((r) => (
          <button type="button" key={r.id} className="list-row" onClick={() => navigate(`/documents/detail/${r.id}`)}>
            <span className="list-main">
              {r.contactName}
              <small>{`فاکتور ${r.invoiceNumber} • سررسید ${toJalali(r.dueDate)}`}</small>
            </span>
            <b>{m(r.remaining)}</b>
            <span className={`days-badge ${daysGrade(r.days)}`}>{`${formatNumber(r.days)} روز`}</span>
          </button>
        ))
      )}
    </Panel>
  );
}

export function LowStockPanel({ data }: ProView) {
  const navigate = useNavigate();
  const { products } = data;
  return (
    <Panel
      title="کالاهای رو به اتمام"
      className="panel-low-stock"
      sub={`${formatNumber(products.lowStock.count)} کالا زیر نقطه سفارش`}
      footer={<Link to="/products">انبار</Link>}
    >
      {products.lowStock.rows.length === 0 ? (
        <Empty text="موجودی همه کالاها مناسب است" />
      ) : (
        products.lowStock.rows.map((r) => (
          <button type="button" key={r.id} className="list-row" onClick={() => navigate(`/products/edit/${r.id}`)}>
            <span className="list-main">
              {r.name}
              <small>
                <LtrRun text={r.code} />
              </small>
            </span>
            {r.stock <= 0 ? (
              <span className="stock-out">ناموجود</span>
            ) : (
              <span>{`${formatNumber(r.stock)} ${r.unit}`}</span>
            )}
          </button>
        ))
      )}
    </Panel>
  );
}

export function UpcomingChequesPanel({ data, m }: ProView) {
  const navigate = useNavigate();
  const { cheques } = data;
  return (
    <Panel
      title="چک‌های پیش‌رو"
      className="panel-cheques"
      sub={
        <>
          سررسید تا ۳۰ روز آینده{' '}
          <Tooltip title="دریافتنی / پرداختنی">
            <span className="cheque-soon">
              <span style={{ color: '#22c55e' }}>{formatNumber(cheques.soon.receivedSoon)}</span>
              {' / '}
              <span style={{ color: '#f97316' }}>{formatNumber(cheques.soon.issuedSoon)}</span>
            </span>
          </Tooltip>
        </>
      }
      footer={<Link to="/cheques">مدیریت چک‌ها</Link>}
    >
      {cheques.upcoming.rows.length === 0 ? (
        <Empty text="چکی در ۳۰ روز آینده سررسید ندارد" />
      ) : (
        cheques.upcoming.rows.map((c) => (
          <button type="button" key={c.key} className="list-row" onClick={() => navigate('/cheques')}>
            <span className={`cheque-dir ${c.direction}`}>{c.direction === 'received' ? '↙' : '↗'}</span>
            <span className="list-main">
              {c.party}
              <small>{`${toJalali(c.dueDate)} • ${toPersianDigits(dueDayText(c.days))}`}</small>
            </span>
            <b>{m(c.amount)}</b>
          </button>
        ))
      )}
    </Panel>
  );
}
