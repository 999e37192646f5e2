// Printing or saving a saved invoice without a preview: the document form uses
// it right after a save (receipt printer, PDF), the print dialog shares its
// steps (reading the detail, the branding and the account position).
import { renderHtmlToPdf, savePdfBlob } from '../../../output/pdf';
import { printHtml } from '../../../output/printHtml';
import type { PrintSettings } from '../../../stores/settingsStore';
import { contactLedgerStore } from '../../../stores/contactLedgerStore';
import { loadAccountStatus, type AccountSummary, type AccountSummaryMode } from './accountStatus';
import { buildInvoiceHtml, invoiceFileName, templateOf, type Branding, type InvoiceDetail } from './invoiceTemplates';

export const PRINT_TEXTS = {
  notFound: 'فاکتور برای چاپ یافت نشد',
  pdfFailed: 'ذخیره PDF انجام نشد',
  pdfSaved: 'فایل PDF ذخیره شد',
} as const;

/** The branding a document prints with: its stored snapshot (pre-invoices), else the current one. */
export function brandingOf(
  detail: { seller_branding?: unknown } | null | undefined,
  current: () => Branding,
): Branding {
  const stored = detail?.seller_branding;
  if (stored && typeof stored === 'object' && !Array.isArray(stored)) return stored as Branding;
  return current();
}

/** The account position for the notice, or null when the mode prints none or the document has no contact. */
export async function accountSummaryFor(
  mode: AccountSummaryMode,
  contactId: number | null | undefined,
): Promise<AccountSummary | null> {
  if (mode === 'none' || !contactId) return null;
  return loadAccountStatus(contactId, contactLedgerStore.getContactLedger, contactLedgerStore.getContactTransactions);
}

type Detail = InvoiceDetail & { seller_branding?: unknown };

export type PrintInvoiceRequest = {
  documentId: number;
  getDocumentDetail: (id: number) => Promise<Detail | null | undefined>;
  getBrandingForPrint: () => Branding;
  getPrintSettings: () => PrintSettings;
  templateType?: string;
  includeStampSignature?: boolean;
  action: 'print' | 'pdf';
};

export type PrintInvoiceResult =
  { cancelled: false; printPromise: Promise<void> } | { cancelled: true } | { cancelled: false; path?: string };

export async function invoiceHtmlFor(
  detail: Detail,
  r: Pick<
    PrintInvoiceRequest,
    'getBrandingForPrint' | 'getPrintSettings' | 'templateType' | 'includeStampSignature'
  > & {
    showProductCode?: boolean;
    accountSummaryMode?: AccountSummaryMode;
  },
): Promise<string> {
  const printSettings = r.getPrintSettings();
  const mode = r.accountSummaryMode ?? printSettings.accountSummaryMode ?? 'none';
  const accountSummary = await accountSummaryFor(mode, detail.contact_id);
  return buildInvoiceHtml(detail, brandingOf(detail, r.getBrandingForPrint), {
    templateType: templateOf(r.templateType),
    includeStampSignature: !!r.includeStampSignature,
    showProductCode: !!r.showProductCode,
    printSettings,
    accountSummaryMode: mode,
    accountSummary,
  });
}

export async function printInvoiceDocument(r: PrintInvoiceRequest): Promise<PrintInvoiceResult> {
  const detail = await r.getDocumentDetail(r.documentId);
  if (!detail) throw new Error(PRINT_TEXTS.notFound);
  const html = await invoiceHtmlFor(detail, r);
  if (r.action === 'print') return { cancelled: false, printPromise: printHtml(html) };
  const blob = await renderHtmlToPdf(html);
  const saved = await savePdfBlob(blob, invoiceFileName(detail));
  if (saved.cancelled) return { cancelled: true };
  if (!saved.saved) throw new Error(PRINT_TEXTS.pdfFailed);
  return { cancelled: false, path: saved.path };
}
