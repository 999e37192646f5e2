// What saving the document form sends, worked out from the form's values
// before anything is sent: either the refusal text the form shows, or the one
// command with its payload. The payment at issue (cash, a cheque, an
// installment plan) travels inside the document's settlement, so the native
// side books the document and its money together or not at all.
import type { DocumentInput, DocumentItemInput, DocumentSettlementInput } from '../../transport/commands.gen';
import { toIsoDate } from '../../formatting/dates';
import { invoiceKindLabel } from '../../formatting/labels';
import type { PickerValue } from '../../formatting/pickerDates';
import {
  buildDocumentPayload,
  computeDocumentTotals,
  DOCUMENT_TEXTS,
  firstValidationMessage,
  numberingYearOf,
  purchasePricesMissing,
  settlementAtSave,
  validateDocumentInput,
  type DocumentType,
  type FormRow,
  type HiddenPayment,
  type InvoiceKind,
  type StoredAdjustments,
  type TotalsInput,
} from './documentsLogic';

/** The form's own fields, as the form holds them. */
export type DocumentHeader = StoredAdjustments & {
  document_type: DocumentType;
  date: PickerValue | null;
  invoice_kind: InvoiceKind;
  seller_profile_id?: string | null;
  invoice_number?: string;
  contact_id?: number | null;
  description?: string;
};

export type SaveInput = {
  header: DocumentHeader;
  rows: readonly FormRow[];
  /** The totals' inputs besides the rows, the same the live summary uses. */
  totalsOptions: Omit<TotalsInput, 'items'>;
  allowDuplicateProducts: boolean;
  /** The document being edited; none for a new one. */
  documentId?: number;
  /** The payment terms chosen in the dialog (new documents only). */
  terms: DocumentSettlementInput | null;
  /** The payment state the form keeps without showing it. */
  hidden: HiddenPayment;
  /** Whether the number is still the one the program proposed. */
  autoNumber: boolean;
  currencyLabel: string;
  precision: number;
  /** The branding a stored pre-invoice carries, kept while its seller stays the same. */
  storedBranding: { seller_profile_id?: string } | null;
  defaultSellerId: string;
  brandingOf: (profileId: string) => unknown;
};

export type SaveCommand =
  | { command: 'create_document'; document: DocumentInput; items: DocumentItemInput[] }
  | { command: 'update_document'; id: number; document: DocumentInput; items: DocumentItemInput[] };

export type SavePlan =
  | { kind: 'refused'; text: string }
  | {
      kind: 'send';
      send: SaveCommand;
      /** A new document empties the draft it may have been made from. */
      clearsDraft: boolean;
      /** The document's kind as the user reads it (invoice, pre-invoice). */
      label: string;
      /** The message once the command succeeded. */
      doneText: string;
    };

export const isEditing = (documentId: number | undefined): documentId is number =>
  documentId !== undefined && documentId > 0;

/**
 * The save of the form's values. Refusals come in the order the user meets
 * them: the party, the rows and the date, then a purchase's prices, then the
 * installment plan of the chosen terms.
 */
export function planDocumentSave(input: SaveInput): SavePlan {
  const { header, rows } = input;
  const editing = isEditing(input.documentId);
  const checked = validateDocumentInput({ contact_id: header.contact_id, date: header.date }, rows, {
    allowDuplicateProducts: input.allowDuplicateProducts,
  });
  const first = firstValidationMessage(checked);
  if (first) return { kind: 'refused', text: first };
  if (purchasePricesMissing(header.document_type, rows))
    return { kind: 'refused', text: DOCUMENT_TEXTS.purchasePrices };

  const proforma = header.document_type === 'sale' && header.invoice_kind === 'proforma';
  // An edited document sends back the payment state it was loaded with; terms are chosen for new ones only.
  const settlement = settlementAtSave(
    proforma ? 'proforma' : 'invoice',
    editing ? null : input.terms,
    input.hidden,
    toIsoDate,
  );
  if ('error' in settlement) return { kind: 'refused', text: settlement.error };

  const chosenProfile = header.seller_profile_id || input.defaultSellerId;
  const stored = input.storedBranding;
  const branding = proforma
    ? stored && stored.seller_profile_id === chosenProfile
      ? stored
      : input.brandingOf(chosenProfile)
    : null;
  const totals = computeDocumentTotals({ items: rows, ...input.totalsOptions });
  const { document, items } = buildDocumentPayload(
    {
      document_type: header.document_type,
      invoice_kind: header.invoice_kind,
      contact_id: header.contact_id ?? null,
      isoDate: toIsoDate(header.date),
      description: header.description,
      invoice_number: header.invoice_number ?? '',
      invoice_number_auto: !editing && input.autoNumber,
      numbering_year: numberingYearOf(header.date),
      tax_enabled: !!header.tax_enabled,
      tax_scope: header.tax_scope ?? 'invoice',
      tax_mode: header.tax_mode === 'fixed' ? 'fixed' : 'percent',
      tax_rate: Number(header.tax_rate) || 0,
      discount_enabled: !!header.discount_enabled,
      discount_scope: header.discount_scope ?? 'invoice',
      discount_mode: header.discount_mode ?? 'percent',
      discount_rate: Number(header.discount_rate) || 0,
      adjustmentsEnabled: input.totalsOptions.adjustmentsEnabled,
      currency_label: input.currencyLabel,
      currency_precision: input.precision,
      seller_branding: branding,
    },
    rows,
    totals,
    settlement.settlement,
  );
  const label = invoiceKindLabel(document.invoice_kind);
  const doneText = editing
    ? `${label} ویرایش شد`
    : settlement.settlement?.mode === 'installment'
      ? `${label} و برنامه اقساط ثبت شد`
      : `${label} ثبت شد`;
  return {
    kind: 'send',
    send: isEditing(input.documentId)
      ? { command: 'update_document', id: input.documentId, document, items }
      : { command: 'create_document', document, items },
    clearsDraft: !editing,
    label,
    doneText,
  };
}
