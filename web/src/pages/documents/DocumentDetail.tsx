// The page of one document: its tags, figures, payments and installments, without the lines.
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Collapse from 'antd/es/collapse';
import { useEffect, useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import type { DocumentDetail as Detail } from '../../services/documents';
import { toPersianDigits } from '../../formatting/digits';
import { errorText } from '../../formatting/errorText';
import { documentKindLabel } from '../../formatting/labels';
import { useDocumentStore } from '../../stores/documentStore';
import { DocumentFigures, DocumentTags, offersInstallments } from './DocumentDetailModal';
import { DocumentInstallmentSection } from './DocumentInstallmentSection';
import { DocumentPaymentsSection } from './DocumentPaymentsSection';
import { DocumentPrintActions } from './print/DocumentPrintActions';
import { useKitApp } from '../../components/kitApp';

export default function DocumentDetail() {
  const { message } = useKitApp();
  const navigate = useNavigate();
  const params = useParams();
  const getDetail = useDocumentStore((s) => s.getDocumentDetail);
  const [detail, setDetail] = useState<Detail | null>(null);
  const id = Number(params.id);

  const reload = () =>
    getDetail(id).then(setDetail, (error) => message.error(errorText(error) || 'خطا در بارگذاری سند'));

  useEffect(() => {
    if (!(Number.isInteger(id) && id > 0)) {
      message.error('شناسه سند نامعتبر است');
      navigate('/documents');
      return;
    }
    let current = true;
    getDetail(id).then(
      (d) => current && setDetail(d),
      (error) => {
        if (!current) return;
        message.error(errorText(error) || 'خطا در بارگذاری سند');
        navigate('/documents');
      },
    );
    return () => {
      current = false;
    };
  }, [id, getDetail, message, navigate]);

  return (
    <div className="document-detail-page">
      <Button onClick={() => navigate('/documents')} style={{ marginBottom: 12 }}>
        بازگشت
      </Button>
      {detail && <DocumentPrintActions documentId={detail.id} />}
      {detail && (
        <Card
          title={`جزئیات ${documentKindLabel(detail.document_type || detail.type, detail.invoice_kind)} شماره ${toPersianDigits(detail.id)}`}
        >
          <DocumentTags d={detail} withType={false} />
          <DocumentFigures d={detail} />
          <Collapse
            defaultActiveKey={['payments', 'installments']}
            items={[
              {
                key: 'payments',
                label: 'پرداخت‌ها',
                children: <DocumentPaymentsSection documentId={detail.id} detail={detail} onDetailChange={reload} />,
              },
              ...(offersInstallments(detail)
                ? [
                    {
                      key: 'installments',
                      label: 'اقساط',
                      children: (
                        <DocumentInstallmentSection documentId={detail.id} detail={detail} onDetailChange={reload} />
                      ),
                    },
                  ]
                : []),
            ]}
          />
          {detail.description ? <p style={{ marginTop: 12 }}>شرح: {detail.description}</p> : null}
        </Card>
      )}
    </div>
  );
}
