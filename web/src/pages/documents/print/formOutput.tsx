// The document form's output buttons and what happens after a save that one
// of them asked for: open the print preview, print on the receipt printer, or
// save a PDF. The document is saved first in every case; a failing output
// leaves it saved and says why.
import Button from 'antd/es/button';
import Radio from 'antd/es/radio';
import Space from 'antd/es/space';
import Tooltip from 'antd/es/tooltip';
import { useEffect, useState, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { errorText } from '../../../formatting/errorText';
import { useDocumentStore } from '../../../stores/documentStore';
import { useSellerProfileStore } from '../../../stores/sellerProfileStore';
import { useSettingsStore } from '../../../stores/settingsStore';
import { InvoicePrintModal } from './InvoicePrintModal';
import type { TemplateType } from './invoiceTemplates';
import { printInvoiceDocument } from './printInvoice';

export type OutputKind = 'print' | 'receipt' | 'pdf';
export type PendingOutput = { kind: OutputKind; templateType: TemplateType; includeStampSignature: boolean };
export type PrintRequest = { documentId: number; templateType: TemplateType; includeStampSignature: boolean };

/** The success text of a save with an output, for the kind label ("فاکتور" or "پیش‌فاکتور"). */
export function outputSavedText(kind: OutputKind, label: string, editing: boolean, cancelled = false): string {
  if (kind === 'print') return editing ? `${label} ذخیره شد؛ فرم چاپ باز شد` : `${label} ثبت شد؛ فرم چاپ باز شد`;
  if (kind === 'receipt')
    return editing ? `${label} ذخیره و روی فیش پرینتر چاپ شد` : `${label} ثبت و روی فیش پرینتر چاپ شد`;
  if (cancelled) return 'ذخیره PDF لغو شد؛ فاکتور ثبت شد';
  return editing ? `${label} ذخیره و PDF ذخیره شد` : `${label} ثبت و PDF ذخیره شد`;
}

type Message = { success: (t: string) => unknown; info: (t: string) => unknown; error: (t: string) => unknown };

/**
 * Runs a receipt or PDF output for a saved document and shows its result.
 * The print kind is the caller's (it opens a preview); here it only reports.
 */
export async function runSavedOutput(
  output: PendingOutput,
  documentId: number,
  label: string,
  editing: boolean,
  message: Message,
): Promise<void> {
  if (output.kind === 'print') {
    message.success(outputSavedText('print', label, editing));
    return;
  }
  try {
    const result = await printInvoiceDocument({
      documentId,
      getDocumentDetail: (id) => useDocumentStore.getState().getDocumentDetail(id),
      getBrandingForPrint: () => useSellerProfileStore.getState().getBrandingForPrint(),
      getPrintSettings: () => useSettingsStore.getState().getPrintSettings(),
      templateType: output.kind === 'receipt' ? 'receipt' : output.templateType,
      includeStampSignature: output.includeStampSignature,
      action: output.kind === 'receipt' ? 'print' : 'pdf',
    });
    if ('printPromise' in result) await result.printPromise;
    if (result.cancelled) message.info(outputSavedText('pdf', label, editing, true));
    else message.success(outputSavedText(output.kind, label, editing));
  } catch (error) {
    message.error(errorText(error));
  }
}

type ButtonsProps = { disabled: boolean; busy: boolean; onOutput: (output: PendingOutput) => void };

/** The stamp choice and the four output buttons; each saves the form first. */
export function FormOutputButtons({ disabled, busy, onOutput }: ButtonsProps) {
  const [stamp, setStamp] = useState(false);
  const out = (kind: OutputKind, templateType: TemplateType) =>
    onOutput({ kind, templateType, includeStampSignature: stamp });
  return (
    <Space wrap className="document-output-buttons">
      <Radio.Group
        optionType="button"
        aria-label="مهر"
        value={stamp}
        onChange={(e) => setStamp(e.target.value)}
        options={[
          { value: true, label: 'با مهر' },
          { value: false, label: 'بدون مهر' },
        ]}
      />
      <Button disabled={disabled} loading={busy} onClick={() => out('print', 'official')}>
        نمای چاپی
      </Button>
      <Button disabled={disabled} loading={busy} onClick={() => out('pdf', 'unofficial')}>
        PDF غیر رسمی
      </Button>
      <Button disabled={disabled} loading={busy} onClick={() => out('pdf', 'official')}>
        PDF رسمی
      </Button>
      <Tooltip title="چاپ مستقیم فیش با ابعاد فیش پرینتر (۸۰ میلیمتر)">
        <Button disabled={disabled} loading={busy} onClick={() => out('receipt', 'receipt')}>
          چاپ فیش
        </Button>
      </Tooltip>
    </Space>
  );
}

/**
 * Where the form's print previews open: with a host (the list's dialog) the
 * host opens its own; otherwise the form holds one. A request left in the
 * history entry (a new document saved in page mode goes on to its edit page)
 * opens the preview once and is removed.
 */
export function useFormPrintPreview(onOpenPrintPreview?: (request: PrintRequest) => void): {
  openPreview: (request: PrintRequest, onClosed?: () => void) => void;
  preview: ReactNode;
} {
  const location = useLocation();
  const navigate = useNavigate();
  const [request, setRequest] = useState<(PrintRequest & { onClosed?: () => void }) | null>(null);
  useEffect(() => {
    const state = location.state as { printRequest?: PrintRequest } | null;
    if (!state?.printRequest) return;
    setRequest(state.printRequest);
    navigate(location.pathname, { replace: true, state: null });
  }, [location.state, location.pathname, navigate]);
  const openPreview = (r: PrintRequest, onClosed?: () => void) => {
    if (onOpenPrintPreview) {
      onOpenPrintPreview(r);
      onClosed?.();
    } else setRequest({ ...r, onClosed });
  };
  const preview = (
    <InvoicePrintModal
      open={request !== null}
      documentId={request?.documentId}
      initialTemplateType={request?.templateType}
      initialIncludeStampSignature={request?.includeStampSignature}
      onClose={() => {
        const after = request?.onClosed;
        setRequest(null);
        after?.();
      }}
    />
  );
  return { openPreview, preview };
}
