// What the document form opens with: a new document's number and defaults, or
// the edited document read into the header, the rows and the hidden payment.
import type { FormInstance } from 'antd/es/form';
import { useCallback, useEffect, useRef } from 'react';
import { getDefaultFinancialAccountId } from '../../services/accounts';
import type { DocumentDetail } from '../../services/documents';
import { jalaliPickerValue, toPickerDate } from '../../formatting/pickerDates';
import { useContactStore } from '../../stores/contactStore';
import { useDocumentStore } from '../../stores/documentStore';
import { useDraftInvoiceStore } from '../../stores/draftInvoiceStore';
import { useProductStore } from '../../stores/productStore';
import { useSellerProfileStore } from '../../stores/sellerProfileStore';
import {
  adjustmentsFromDetail,
  hiddenFromDetail,
  numberingYearOf,
  rowsFromDetail,
  rowsFromDraft,
  type DocumentType,
  type HiddenPayment,
} from './documentsLogic';
import type { DocumentHeader } from './documentSavePlan';
import type { RowsStore } from './DocumentRows';

export const NEW_HIDDEN: HiddenPayment = {
  settlement_mode: 'full',
  payment_method: 'cash',
  financial_account_id: null,
  initial_paid_amount: 0,
  payment_due_days: 30,
};

type OpeningOptions = {
  editing: boolean;
  documentId: number | undefined;
  form: FormInstance<DocumentHeader>;
  rowsStore: RowsStore;
  hidden: React.MutableRefObject<HiddenPayment>;
  // The invoice defaults of the settings, as they are when the form opens.
  defaults: Record<string, unknown>;
  onLoaded: (d: DocumentDetail) => void;
  onLoadFailed: (error: unknown) => void;
};

/**
 * What the form opens with: the products (and the contacts, unless they are
 * loaded), then a new document's number and defaults or the edited document.
 * Returns the reading of the edited document, which the form repeats after
 * the payments dialog closed.
 */
export function useDocumentOpening({
  editing,
  documentId,
  form,
  rowsStore,
  hidden,
  defaults,
  onLoaded,
  onLoadFailed,
}: OpeningOptions) {
  const prepared = useRef(false);
  useEffect(() => {
    void useProductStore
      .getState()
      .fetchProducts()
      .catch(() => undefined);
    if (!useContactStore.getState().contacts.length)
      void useContactStore
        .getState()
        .fetchContacts()
        .catch(() => undefined);
  }, []);

  useEffect(() => {
    if (editing || prepared.current) return;
    prepared.current = true;
    void (async () => {
      const today = jalaliPickerValue(new Date());
      const [number, account] = await Promise.all([
        useDocumentStore
          .getState()
          .generateInvoiceNumber({ documentType: 'sale', invoiceKind: 'invoice', year: numberingYearOf(today) })
          .catch(() => ''),
        getDefaultFinancialAccountId().catch(() => null),
      ]);
      hidden.current = { ...NEW_HIDDEN, financial_account_id: account ?? null };
      form.setFieldsValue({
        document_type: 'sale',
        invoice_kind: 'invoice',
        seller_profile_id: useSellerProfileStore.getState().defaultSellerProfileId || null,
        invoice_number: form.getFieldValue('invoice_number') || number,
        date: today,
        tax_enabled: !!defaults.tax_enabled,
        tax_scope: 'invoice',
        tax_mode: 'percent',
        tax_rate: Number(defaults.tax_rate) || 0,
        tax_value: 0,
        discount_enabled: !!defaults.discount_enabled,
        discount_scope: 'invoice',
        discount_mode: defaults.discount_mode === 'fixed' ? 'fixed' : 'percent',
        discount_rate: Number(defaults.discount_rate) || 0,
        discount_value: Number(defaults.discount_value) || 0,
      });
      const draft = useDraftInvoiceStore.getState().items;
      if (draft.length) {
        const byId = new Map(useProductStore.getState().products.map((p) => [p.id, p.sale_price]));
        rowsStore.set(rowsFromDraft(draft, (id) => byId.get(id)));
      }
    })();
    // A new document is prepared once (prepared holds it), from the stores as they are then.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editing]);

  const loadEdited = useCallback(async () => {
    if (!editing) return;
    try {
      const d = await useDocumentStore.getState().getDocumentDetail(documentId!);
      onLoaded(d);
      hidden.current = hiddenFromDetail(d);
      const dateSource = [
        d.date,
        d.date?.split(' ')[0],
        d.date?.split('T')[0],
        d.created_at,
        d.created_at?.split(' ')[0],
        d.created_at?.split('T')[0],
      ];
      const date = dateSource.map((v) => (v ? toPickerDate(v) : null)).find(Boolean) ?? null;
      const branding = (d.seller_branding ?? null) as { seller_profile_id?: string } | null;
      form.setFieldsValue({
        document_type: (d.document_type || d.type || 'sale') as DocumentType,
        invoice_kind: d.invoice_kind === 'proforma' ? 'proforma' : 'invoice',
        seller_profile_id:
          branding?.seller_profile_id ?? (useSellerProfileStore.getState().defaultSellerProfileId || null),
        contact_id: d.contact_id ?? null,
        description: d.description ?? '',
        invoice_number: d.invoice_number ?? '',
        date,
        ...adjustmentsFromDetail(d),
      });
      return d;
    } catch (error) {
      onLoadFailed(error);
      return null;
    }
    // Read again for another document only; a host's callbacks may be new at each of its renders.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editing, documentId]);

  useEffect(() => {
    if (!editing) return;
    void loadEdited().then((d) => d && rowsStore.set(rowsFromDetail(d)));
  }, [editing, loadEdited, rowsStore]);

  return loadEdited;
}
