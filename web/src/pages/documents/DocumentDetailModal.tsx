// One document at a glance: its tags and figures, its lines and its payments.
import Button from 'antd/es/button';
import Collapse from 'antd/es/collapse';
import Modal from 'antd/es/modal';
import Space from 'antd/es/space';
import Statistic from 'antd/es/statistic';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import { useCallback, useEffect, useRef, useState } from 'react';
import type { DocumentDetail } from '../../services/documents';
import { toJalali } from '../../formatting/dates';
import { toPersianDigits } from '../../formatting/digits';
import {
  documentTypeColor,
  documentTypeLabel,
  invoiceKindColor,
  invoiceKindLabel,
  paymentMethodLabel,
  paymentStatusColor,
  paymentStatusLabel,
  paymentTypeLabel,
} from '../../formatting/labels';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { useDocumentStore } from '../../stores/documentStore';
import { DocumentInstallmentSection } from './DocumentInstallmentSection';
import { DocumentPaymentsSection } from './DocumentPaymentsSection';
import { remainingOf } from './documentsLogic';
import { InvoicePrintModal } from './print/InvoicePrintModal';

/** Installments belong to sale invoices only. */
export const offersInstallments = (d: Pick<DocumentDetail, 'document_type' | 'type' | 'invoice_kind'>) =>
  (d.document_type || d.type || 'sale') === 'sale' && d.invoice_kind !== 'proforma';

export type DetailTab = 'items' | 'payments' | 'installments';

export const detailMoney = (d: Pick<DocumentDetail, 'currency_label' | 'currency_precision'>) => ({
  label: d.currency_label || 'تومان',
  precision: Number(d.currency_precision) === 2 ? 2 : 0,
});

/** The tags over a document: party, date, type (optional), kind, payment type and method, due date. */
export function DocumentTags({ d, withType = true }: { d: DocumentDetail; withType?: boolean }) {
  const type = d.document_type || d.type || 'sale';
  const proforma = d.invoice_kind === 'proforma';
  return (
    <Space wrap className="document-tags">
      <Tag>
        {type === 'sale' ? 'خریدار' : 'فروشنده'}: {d.contact_name || '—'}
      </Tag>
      <Tag>تاریخ: {toJalali(d.date)}</Tag>
      {withType && <Tag color={documentTypeColor(type)}>{documentTypeLabel(type)}</Tag>}
      <Tag color={invoiceKindColor(d.invoice_kind)}>{invoiceKindLabel(d.invoice_kind)}</Tag>
      <Tag>{paymentTypeLabel(d.payment_type)}</Tag>
      {/* A credit document's method is only that of its first part (its payments list each one); beside
          «غیرنقدی» a «نقد» would contradict it. */}
      {d.payment_method && d.payment_type !== 'credit' && <Tag>{paymentMethodLabel(d.payment_method)}</Tag>}
      {!proforma && d.due_date && <Tag color="orange">مهلت: {toJalali(d.due_date)}</Tag>}
    </Space>
  );
}

export function DocumentFigures({ d }: { d: DocumentDetail }) {
  if (d.invoice_kind === 'proforma') return null;
  const m = detailMoney(d);
  const remaining = remainingOf(d);
  return (
    <Space size="large" className="document-figures" style={{ margin: '12px 0' }}>
      <Statistic title="قابل پرداخت" value={formatMoney(d.payable_amount, m.label, m.precision)} />
      <Statistic
        title="پرداخت‌شده"
        value={formatMoney(d.paid_amount, m.label, m.precision)}
        styles={{ content: { color: '#389e0d' } }}
      />
      <Statistic
        title="مانده"
        value={formatMoney(remaining, m.label, m.precision)}
        styles={{ content: { color: remaining > 0 ? '#cf1322' : '#389e0d' } }}
      />
    </Space>
  );
}

type Props = { open: boolean; onClose: () => void; documentId?: number | null; initialActiveKey?: DetailTab };

export function DocumentDetailModal({ open, onClose, documentId, initialActiveKey = 'items' }: Props) {
  const getDetail = useDocumentStore((s) => s.getDocumentDetail);
  const [detail, setDetail] = useState<DocumentDetail | null>(null);
  const [active, setActive] = useState<DetailTab>(initialActiveKey);
  const [printing, setPrinting] = useState(false);

  // Replies for an earlier document or an earlier read are dropped.
  const reads = useRef(0);
  const reload = useCallback(async () => {
    if (!documentId) return;
    const n = ++reads.current;
    try {
      const d = await getDetail(documentId);
      if (n === reads.current) setDetail(d);
    } catch {
      if (n === reads.current) setDetail(null);
    }
  }, [documentId, getDetail]);

  useEffect(() => {
    if (!open || !documentId) return;
    setActive(initialActiveKey || 'items');
    void reload();
    return () => {
      // A counter, not a node: the cleanup must advance the live count so a late reply is dropped.
      // eslint-disable-next-line react-hooks/exhaustive-deps
      reads.current++;
    };
  }, [open, documentId, initialActiveKey, reload]);

  const close = () => {
    setDetail(null);
    setActive('items');
    onClose();
  };
  const m = detail ? detailMoney(detail) : { label: 'تومان', precision: 0 };
  const sections = detail
    ? [
        {
          key: 'items',
          label: `اقلام فاکتور (${formatNumber(detail.items.length)} ردیف)`,
          children: (
            <Table
              className="document-items"
              rowKey="id"
              size="small"
              pagination={false}
              dataSource={detail.items}
              columns={[
                { title: '#', key: 'n', render: (_, __, i) => formatNumber(i + 1) },
                { title: 'شرح', dataIndex: 'product_name' },
                { title: 'مقدار', key: 'q', render: (_, i) => formatNumber(i.quantity) },
                { title: 'قیمت واحد', key: 'u', render: (_, i) => formatMoney(i.unit_price, m.label, m.precision) },
                { title: 'قیمت کل', key: 't', render: (_, i) => formatMoney(i.line_total, m.label, m.precision) },
              ]}
            />
          ),
        },
        {
          key: 'payments',
          label: (
            <span>
              پرداخت‌ها{' '}
              {detail.payments.length > 0 && (
                <Tag color={paymentStatusColor(detail.payment_status)}>{paymentStatusLabel(detail.payment_status)}</Tag>
              )}
            </span>
          ),
          children: <DocumentPaymentsSection documentId={detail.id} detail={detail} onDetailChange={reload} />,
          forceRender: true,
        },
        ...(offersInstallments(detail)
          ? [
              {
                key: 'installments',
                label: 'اقساط',
                children: <DocumentInstallmentSection documentId={detail.id} detail={detail} onDetailChange={reload} />,
              },
            ]
          : []),
      ]
    : [];
  return (
    <Modal
      open={open}
      width={900}
      onCancel={close}
      className="document-detail-dialog"
      title={
        detail
          ? `${invoiceKindLabel(detail.invoice_kind)} ${detail.invoice_number || toPersianDigits(detail.id)}`
          : 'جزئیات سند'
      }
      footer={[
        <Button key="print" disabled={!detail} onClick={() => setPrinting(true)}>
          چاپ
        </Button>,
        <Button key="close" onClick={close}>
          بستن
        </Button>,
      ]}
    >
      {detail && (
        <>
          <DocumentTags d={detail} />
          <DocumentFigures d={detail} />
          <Collapse
            accordion
            activeKey={active}
            onChange={(k) => setActive(((Array.isArray(k) ? k[0] : k) || 'items') as DetailTab)}
            items={sections}
          />
          {detail.description ? <p style={{ marginTop: 12 }}>شرح: {detail.description}</p> : null}
        </>
      )}
      <InvoicePrintModal open={printing} documentId={detail?.id} onClose={() => setPrinting(false)} />
    </Modal>
  );
}
