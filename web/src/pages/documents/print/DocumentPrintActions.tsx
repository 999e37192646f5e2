// The print buttons of the document page: the print dialog, and a PDF of the
// unofficial invoice saved straight away.
import Button from 'antd/es/button';
import Space from 'antd/es/space';
import { useState } from 'react';
import { errorText } from '../../../formatting/errorText';
import { useDocumentStore } from '../../../stores/documentStore';
import { useSellerProfileStore } from '../../../stores/sellerProfileStore';
import { useSettingsStore } from '../../../stores/settingsStore';
import { InvoicePrintModal } from './InvoicePrintModal';
import { printInvoiceDocument, PRINT_TEXTS } from './printInvoice';
import { useKitApp } from '../../../components/kitApp';

export function DocumentPrintActions({ documentId }: { documentId: number }) {
  const { message } = useKitApp();
  const [open, setOpen] = useState(false);
  const [saving, setSaving] = useState(false);

  const savePdf = async () => {
    setSaving(true);
    try {
      const result = await printInvoiceDocument({
        documentId,
        getDocumentDetail: (id) => useDocumentStore.getState().getDocumentDetail(id),
        getBrandingForPrint: () => useSellerProfileStore.getState().getBrandingForPrint(),
        getPrintSettings: () => useSettingsStore.getState().getPrintSettings(),
        templateType: 'unofficial',
        action: 'pdf',
      });
      if (!result.cancelled) message.success(PRINT_TEXTS.pdfSaved);
    } catch (error) {
      message.error(errorText(error) || PRINT_TEXTS.pdfFailed);
    } finally {
      setSaving(false);
    }
  };

  return (
    <>
      <Space style={{ marginBottom: 12, marginInlineStart: 8 }} className="document-print-actions">
        <Button onClick={() => setOpen(true)}>چاپ</Button>
        <Button loading={saving} onClick={() => void savePdf()}>
          ذخیره PDF
        </Button>
      </Space>
      <InvoicePrintModal open={open} documentId={documentId} onClose={() => setOpen(false)} />
    </>
  );
}
