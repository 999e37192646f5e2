// A dialog that previews a printable HTML report and offers print and PDF.
import { Button, Modal } from 'antd';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { layoutFromHtml, mmToPx } from '../formatting/printLayouts';
import { printHtml } from './printHtml';
import { useBoxWidth } from '../components/useBoxWidth';
import { errorText } from '../formatting/errorText';
import { pageMarginFromHtml, paginateLedgerRows, renderHtmlToPdf, savePdfBlob } from './pdf';
import { useKitApp } from '../components/kitApp';

export const PREVIEW_TEXTS = {
  title: 'پیش‌نمایش چاپ',
  print: 'چاپ',
  pdf: 'دانلود PDF',
  close: 'بستن',
  pdfSaved: 'فایل PDF ذخیره شد',
  pdfFailed: 'ذخیره PDF انجام نشد',
} as const;

type Props = {
  open: boolean;
  html: string;
  title?: string;
  fileName?: string;
  extra?: ReactNode;
  paginate?: boolean;
  onClose: () => void;
};

export function PrintPreviewModal({
  open,
  html,
  title = PREVIEW_TEXTS.title,
  fileName = 'report.pdf',
  extra,
  paginate = false,
  onClose,
}: Props) {
  const { message } = useKitApp();
  const frameRef = useRef<HTMLIFrameElement>(null);
  const [saving, setSaving] = useState(false);
  const layout = layoutFromHtml(html || '');
  const width = mmToPx(layout.widthMm);
  const height = mmToPx(layout.heightMm);
  const [previewBox, setPreviewBox] = useState<HTMLDivElement | null>(null);
  // the paper is scaled down to the dialog's room, which narrows with the window and the zoom
  const zoom = Math.min(1, Math.min(920, useBoxWidth(previewBox, 920)) / width);

  useEffect(() => {
    const frame = frameRef.current;
    if (!open || !frame || !paginate) return;
    const onLoad = async () => {
      const doc = frame.contentDocument;
      if (!doc) return;
      try {
        await (doc as Document & { fonts?: FontFaceSet }).fonts?.ready;
      } catch {
        // paginate with the fonts that loaded
      }
      paginateLedgerRows(doc, layoutFromHtml(html || ''), pageMarginFromHtml(html));
    };
    frame.addEventListener('load', onLoad);
    return () => frame.removeEventListener('load', onLoad);
  }, [open, html, paginate]);

  const print = async () => {
    const doc = frameRef.current?.contentDocument;
    const printed = paginate && doc ? `<!DOCTYPE html>${doc.documentElement.outerHTML}` : html;
    try {
      await printHtml(printed);
    } catch (error) {
      message.error(errorText(error));
    }
  };

  const savePdf = async () => {
    setSaving(true);
    try {
      const result = await savePdfBlob(await renderHtmlToPdf(html), fileName);
      if (result.saved) message.success(PREVIEW_TEXTS.pdfSaved);
    } catch (error) {
      message.error(errorText(error) || PREVIEW_TEXTS.pdfFailed);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      open={open}
      title={title}
      width={1100}
      destroyOnHidden
      onCancel={onClose}
      footer={[
        <Button key="print" type="primary" disabled={!html} onClick={print}>
          {PREVIEW_TEXTS.print}
        </Button>,
        <Button key="pdf" disabled={!html} loading={saving} onClick={savePdf}>
          {PREVIEW_TEXTS.pdf}
        </Button>,
        <Button key="close" onClick={onClose}>
          {PREVIEW_TEXTS.close}
        </Button>,
      ]}
    >
      {extra ? <div style={{ marginBottom: 12 }}>{extra}</div> : null}
      <div ref={setPreviewBox} style={{ overflow: 'auto', maxHeight: '70vh', background: '#f0f0f0', padding: 8 }}>
        <iframe
          ref={frameRef}
          title="print-preview"
          srcDoc={html}
          style={{ width, height, border: 0, background: '#fff', zoom }}
        />
      </div>
    </Modal>
  );
}
