// The invoice print dialog: choose the template and its options, see the
// invoice as it will print, print it or save it as PDF. Paper size,
// orientation and the receipt widths are settings (a change here applies to
// later prints too); the template, stamp, product code and account notice are
// choices of this dialog only. Every step drops a result that arrives after a
// newer request or after the dialog closed.
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import NumberInput from '../../../components/NumberInput';
import Modal from 'antd/es/modal';
import Radio from 'antd/es/radio';
import Space from 'antd/es/space';
import Spin from 'antd/es/spin';
import Switch from 'antd/es/switch';
import { useEffect, useMemo, useRef, useState } from 'react';
import { renderHtmlToPdf, savePdfBlob } from '../../../output/pdf';
import { errorText } from '../../../formatting/errorText';
import { printHtml } from '../../../output/printHtml';
import { receiptWidthBounds } from '../../../formatting/printLayouts';
import { useBoxWidth } from '../../../components/useBoxWidth';
import { helpUrl } from '../../../components/help';
import { openExternal } from '../../../transport/commandClient';
import { useDocumentStore } from '../../../stores/documentStore';
import { useSellerProfileStore } from '../../../stores/sellerProfileStore';
import { useSettingsStore, type SettingField, type SettingValues } from '../../../stores/settingsStore';
import type { AccountSummaryMode } from './accountStatus';
import {
  invoiceFileName,
  invoiceLayout,
  previewFrameSize,
  templateOf,
  type InvoiceDetail,
  type TemplateType,
} from './invoiceTemplates';
import { invoiceHtmlFor, PRINT_TEXTS } from './printInvoice';
import { useKitApp } from '../../../components/kitApp';

export const PRINT_DIALOG_TEXTS = {
  title: 'پیش‌نمایش و چاپ فاکتور',
  loadFailed: 'خطا در بارگذاری فاکتور',
  buildFailed: 'ساخت پیش‌نمایش چاپ انجام نشد',
  pdfFailed: 'تولید PDF انجام نشد',
  preparing: 'در حال آماده‌سازی پیش‌نمایش...',
  notFound: 'فاکتور برای چاپ یافت نشد.',
  empty: 'پیش‌نمایش خالی است.',
  print: 'چاپ',
  pdf: 'دانلود PDF',
  help: 'راهنمای چاپ',
  close: 'بستن',
} as const;

const PRINT_HELP_SLUG = 'orvandimax-invoice-printing';

type Props = {
  open: boolean;
  documentId?: number | null;
  onClose: () => void;
  initialTemplateType?: string;
  initialIncludeStampSignature?: boolean;
};

type Detail = InvoiceDetail & { seller_branding?: unknown };

const label = (text: string) => <span style={{ fontWeight: 600 }}>{text}</span>;

// One titled row of buttons, the title doubling as the group's accessible name.
function Choice<T extends string | number>({
  title,
  value,
  onChange,
  options,
}: {
  title: string;
  value: T;
  onChange: (value: T) => void;
  options: { value: T; label: string }[];
}) {
  return (
    <Space>
      {label(title)}
      <Radio.Group
        optionType="button"
        aria-label={title}
        value={value}
        onChange={(e) => onChange(e.target.value as T)}
        options={options}
      />
    </Space>
  );
}

/** The print settings, the same object until one the preview reads changes. */
function usePrintSettings() {
  const s = useSettingsStore();
  const printKey = [
    s.printThemeColor,
    s.printUnofficialPageSize,
    s.printUnofficialOrientation,
    s.printOfficialPageSize,
    s.printOfficialOrientation,
    s.printReceiptWidthMm,
    s.printReceiptPrintableWidthMm,
    s.printInvoiceLineItemNotes,
  ].join('|');
  // The key stands for the settings read, so a change elsewhere in the store keeps the same object.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => s.getPrintSettings(), [printKey]);
}

/** The dialog's buttons: print, save as PDF, the printing guide and close. */
function printFooter(p: {
  printable: boolean;
  pdfReady: boolean;
  saving: boolean;
  print: () => void;
  savePdf: () => void;
  close: () => void;
}) {
  return [
    <Button key="print" type="primary" disabled={!p.printable} onClick={p.print}>
      {PRINT_DIALOG_TEXTS.print}
    </Button>,
    <Button key="pdf" disabled={!p.pdfReady} loading={p.saving} onClick={p.savePdf}>
      {PRINT_DIALOG_TEXTS.pdf}
    </Button>,
    <Button key="help" onClick={() => void openExternal(helpUrl(PRINT_HELP_SLUG)).catch(() => undefined)}>
      {PRINT_DIALOG_TEXTS.help}
    </Button>,
    <Button key="close" onClick={p.close}>
      {PRINT_DIALOG_TEXTS.close}
    </Button>,
  ];
}

export function InvoicePrintModal({
  open,
  documentId,
  onClose,
  initialTemplateType = 'unofficial',
  initialIncludeStampSignature = false,
}: Props) {
  const { message } = useKitApp();
  const getDetail = useDocumentStore((s) => s.getDocumentDetail);
  const [template, setTemplate] = useState<TemplateType>(templateOf(initialTemplateType));
  const [stamp, setStamp] = useState(initialIncludeStampSignature);
  const [productCode, setProductCode] = useState(false);
  const defaultMode = useSettingsStore((s) => s.invoiceAccountSummaryMode);
  const [mode, setMode] = useState<AccountSummaryMode>(defaultMode);
  const [detail, setDetail] = useState<Detail | null>(null);
  const [loading, setLoading] = useState(false);
  const [building, setBuilding] = useState(false);
  const [html, setHtml] = useState('');
  const [pdfUrl, setPdfUrl] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const seq = useRef({ load: 0, build: 0, pdf: 0 });
  const urlRef = useRef<string | null>(null);
  // The rendered PDF itself: the object URL is for showing, the blob for saving.
  const blobRef = useRef<Blob | null>(null);

  const s = useSettingsStore();
  // The settings the preview depends on; a change rebuilds it.
  const printSettings = usePrintSettings();
  const layout = invoiceLayout(template, printSettings);
  const [previewBox, setPreviewBox] = useState<HTMLDivElement | null>(null);
  // the paper is scaled down to the dialog's room, which narrows with the window and the zoom
  const frame = previewFrameSize(layout, useBoxWidth(previewBox, 920));

  const dropUrl = () => {
    if (urlRef.current) URL.revokeObjectURL(urlRef.current);
    urlRef.current = null;
    blobRef.current = null;
    setPdfUrl(null);
  };

  // Opening: the initial choices, then the detail.
  useEffect(() => {
    if (!open || !documentId) return;
    setTemplate(templateOf(initialTemplateType));
    setStamp(initialIncludeStampSignature);
    setProductCode(false);
    setMode(useSettingsStore.getState().invoiceAccountSummaryMode);
    setError(null);
    setDetail(null);
    setHtml('');
    const ticket = ++seq.current.load;
    setLoading(true);
    getDetail(documentId).then(
      (d) => {
        if (ticket !== seq.current.load) return;
        setDetail((d as Detail) ?? null);
        setLoading(false);
      },
      (e) => {
        if (ticket !== seq.current.load) return;
        const text = errorText(e) || PRINT_DIALOG_TEXTS.loadFailed;
        message.error(text);
        setError(text);
        setLoading(false);
      },
    );
    // The initial choices are taken as the dialog opens; later props do not undo the user's choices.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, documentId]);

  // The HTML, whenever the detail or a choice changes.
  useEffect(() => {
    if (!open || !detail) return;
    const ticket = ++seq.current.build;
    setBuilding(true);
    setError(null);
    invoiceHtmlFor(detail, {
      getBrandingForPrint: () => useSellerProfileStore.getState().getBrandingForPrint(),
      getPrintSettings: () => printSettings,
      templateType: template,
      includeStampSignature: stamp,
      showProductCode: productCode,
      accountSummaryMode: mode,
    }).then(
      (text) => {
        if (ticket !== seq.current.build) return;
        setHtml(text);
        setBuilding(false);
      },
      (e) => {
        if (ticket !== seq.current.build) return;
        setHtml('');
        setError(errorText(e) || PRINT_DIALOG_TEXTS.buildFailed);
        setBuilding(false);
      },
    );
  }, [open, detail, template, stamp, productCode, mode, printSettings]);

  // A PDF of the HTML, rendered in the background for the download button.
  useEffect(() => {
    if (!open || !html) return;
    const ticket = ++seq.current.pdf;
    dropUrl();
    renderHtmlToPdf(html).then(
      (blob) => {
        if (ticket !== seq.current.pdf) return;
        const url = URL.createObjectURL(blob);
        urlRef.current = url;
        blobRef.current = blob;
        setPdfUrl(url);
      },
      (e) => {
        if (ticket !== seq.current.pdf) return;
        setError(errorText(e) || PRINT_DIALOG_TEXTS.pdfFailed);
      },
    );
  }, [open, html]);

  const close = () => {
    seq.current.load += 1;
    seq.current.build += 1;
    seq.current.pdf += 1;
    dropUrl();
    setDetail(null);
    setHtml('');
    setError(null);
    setLoading(false);
    setBuilding(false);
    onClose();
  };
  useEffect(() => () => dropUrl(), []);

  const writeSetting = async <F extends SettingField>(field: F, value: SettingValues[F]) => {
    const failure = await useSettingsStore.getState().setSetting(field, value);
    if (failure) message.error(failure);
  };

  const print = async () => {
    try {
      await printHtml(html);
    } catch (e) {
      message.error(errorText(e));
    }
  };

  const savePdf = async () => {
    const blob = blobRef.current;
    if (!blob) return;
    setSaving(true);
    try {
      const result = await savePdfBlob(blob, invoiceFileName(detail));
      if (result.saved) message.success(PRINT_TEXTS.pdfSaved);
    } catch (e) {
      message.error(errorText(e) || PRINT_TEXTS.pdfFailed);
    } finally {
      setSaving(false);
    }
  };

  const official = template === 'official';
  const receipt = template === 'receipt';
  const sizeField = official ? 'printOfficialPageSize' : 'printUnofficialPageSize';
  const orientationField = official ? 'printOfficialOrientation' : 'printUnofficialOrientation';
  const size = String(official ? s.printOfficialPageSize : s.printUnofficialPageSize)
    .toLowerCase()
    .includes('a5')
    ? 'a5'
    : 'a4';
  const orientation = layout.orientation;
  const bounds = receiptWidthBounds(s.printReceiptWidthMm);
  const busy = loading || building;

  return (
    <Modal
      open={open}
      title={PRINT_DIALOG_TEXTS.title}
      width={1100}
      destroyOnHidden
      onCancel={close}
      className="invoice-print-dialog"
      footer={printFooter({ printable: !busy && !!html, pdfReady: !!pdfUrl, saving, print, savePdf, close })}
    >
      <Space wrap size={[16, 8]} className="invoice-print-options" style={{ marginBottom: 12 }}>
        <Choice
          title="نوع فاکتور"
          value={template}
          onChange={setTemplate}
          options={[
            { value: 'unofficial', label: 'غیررسمی' },
            { value: 'official', label: 'رسمی' },
            { value: 'receipt', label: 'فیش پرینتر' },
          ]}
        />
        {!receipt && (
          <>
            <Space>
              {label('مهر و امضا')}
              <Switch aria-label="مهر و امضا" checked={stamp} onChange={setStamp} />
              {stamp && <span>با مهر و امضا</span>}
            </Space>
            <Space>
              {label('کد کالا')}
              <Switch aria-label="کد کالا" checked={productCode} onChange={setProductCode} />
            </Space>
            <Choice
              title="اندازه کاغذ"
              value={size}
              onChange={(v) => void writeSetting(sizeField, v)}
              options={[
                { value: 'a4', label: 'A4' },
                { value: 'a5', label: 'A5' },
              ]}
            />
            <Choice
              title="جهت"
              value={orientation}
              onChange={(v) => void writeSetting(orientationField, v)}
              options={[
                { value: 'portrait', label: 'عمودی' },
                { value: 'landscape', label: 'افقی' },
              ]}
            />
          </>
        )}
        {receipt && (
          <>
            <Choice
              title="عرض فیش"
              value={Number(s.printReceiptWidthMm) === 58 ? 58 : 80}
              onChange={(v) => {
                void writeSetting('printReceiptWidthMm', v);
                void writeSetting('printReceiptPrintableWidthMm', 0);
              }}
              options={[
                { value: 80, label: '80mm' },
                { value: 58, label: '58mm' },
              ]}
            />
            <Space>
              {label('عرض قابل چاپ')}
              <NumberInput
                aria-label="عرض قابل چاپ"
                min={bounds.min}
                max={bounds.max}
                step={1}
                precision={1}
                placeholder={String(bounds.default)}
                suffix="mm"
                value={s.printReceiptPrintableWidthMm > 0 ? s.printReceiptPrintableWidthMm : null}
                onChange={(v) => void writeSetting('printReceiptPrintableWidthMm', v === null ? 0 : Number(v))}
                style={{ width: 120 }}
              />
            </Space>
          </>
        )}
        <Choice
          title="وضعیت حساب طرف‌حساب"
          value={mode}
          onChange={setMode}
          options={[
            { value: 'none', label: 'نمایش نده' },
            { value: 'balance', label: 'فقط مانده' },
            { value: 'summary', label: 'خلاصه وضعیت' },
          ]}
        />
      </Space>
      {busy ? (
        <div style={{ textAlign: 'center', padding: 40 }}>
          <Spin />
          <div style={{ marginTop: 8 }}>{PRINT_DIALOG_TEXTS.preparing}</div>
        </div>
      ) : error ? (
        <Alert type="error" showIcon title={error} className="invoice-print-error" />
      ) : !detail ? (
        <div>{PRINT_DIALOG_TEXTS.notFound}</div>
      ) : html ? (
        <div ref={setPreviewBox} style={{ overflow: 'auto', maxHeight: '65vh', background: '#f0f0f0', padding: 8 }}>
          <iframe
            title="invoice-print-preview"
            srcDoc={html}
            style={{ width: frame.width, height: frame.height, border: 0, background: '#fff', zoom: frame.zoom }}
          />
        </div>
      ) : (
        <div>{PRINT_DIALOG_TEXTS.empty}</div>
      )}
    </Modal>
  );
}
