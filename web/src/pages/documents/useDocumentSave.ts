// The document form's save: the plan of documentSavePlan.ts carried out, then
// the output asked for with it (print, PDF) or the way back to the list.
import type { FormInstance } from 'antd/es/form';
import { useState, type MutableRefObject } from 'react';
import { useNavigate } from 'react-router';
import type { DocumentDetail, DocumentSettlementInput } from '../../services/documents';
import { errorText } from '../../formatting/errorText';
import { useDocumentStore } from '../../stores/documentStore';
import { useDraftInvoiceStore } from '../../stores/draftInvoiceStore';
import { useProductStore } from '../../stores/productStore';
import { useSellerProfileStore } from '../../stores/sellerProfileStore';
import { useKitApp } from '../../components/kitApp';
import type { HiddenPayment, TotalsInput } from './documentsLogic';
import { planDocumentSave, type DocumentHeader } from './documentSavePlan';
import { runSavedOutput, type PendingOutput, type PrintRequest } from './print/formOutput';
import type { RowsStore } from './DocumentRows';

type SaveOptions = {
  form: FormInstance<DocumentHeader>;
  rowsStore: RowsStore;
  totalsOptions: Omit<TotalsInput, 'items'>;
  allowDup: boolean;
  documentId: number | undefined;
  editing: boolean;
  modalMode: boolean;
  terms: DocumentSettlementInput | null;
  hidden: MutableRefObject<HiddenPayment>;
  autoNumber: MutableRefObject<boolean>;
  changed: MutableRefObject<boolean>;
  currencyLabel: string;
  precision: number;
  loaded: DocumentDetail | null;
  openPreview: (request: PrintRequest, closed?: () => void) => void;
  onSuccess?: () => void;
};

export function useDocumentSave({
  form,
  rowsStore,
  totalsOptions,
  allowDup,
  documentId,
  editing,
  modalMode,
  terms,
  hidden,
  autoNumber,
  changed,
  currencyLabel,
  precision,
  loaded,
  openPreview,
  onSuccess,
}: SaveOptions) {
  const { message } = useKitApp();
  const navigate = useNavigate();
  const store = useDocumentStore();
  const fetchProducts = useProductStore((s) => s.fetchProducts);
  const defaultSellerId = useSellerProfileStore((s) => s.defaultSellerProfileId);
  const [saving, setSaving] = useState(false);

  async function save(output?: PendingOutput) {
    let header: DocumentHeader;
    try {
      header = await form.validateFields();
    } catch {
      return;
    }
    const plan = planDocumentSave({
      header: { ...header, tax_mode: form.getFieldValue('tax_mode') },
      rows: rowsStore.get(),
      totalsOptions,
      allowDuplicateProducts: allowDup,
      documentId,
      terms,
      hidden: hidden.current,
      autoNumber: autoNumber.current,
      currencyLabel,
      precision,
      storedBranding: (loaded?.seller_branding ?? null) as { seller_profile_id?: string } | null,
      defaultSellerId,
      brandingOf: (profileId) => useSellerProfileStore.getState().getSellerProfileBranding(profileId),
    });
    if (plan.kind === 'refused') {
      message.error(plan.text);
      return;
    }
    const { send, label } = plan;
    setSaving(true);
    try {
      let savedId = documentId ?? 0;
      if (send.command === 'update_document') await store.updateDocument(send.id, send.document, send.items);
      else savedId = (await store.createDocument(send.document, send.items)).id;
      if (plan.clearsDraft) useDraftInvoiceStore.getState().clearDraft();
      changed.current = false;
      void fetchProducts().catch(() => undefined);
      if (output) {
        await runSavedOutput(output, savedId, label, editing, message);
        const request: PrintRequest = {
          documentId: savedId,
          templateType: output.templateType,
          includeStampSignature: output.includeStampSignature,
        };
        if (modalMode) {
          // Without a host the preview is the form's own, so the form stays until it closes.
          if (output.kind === 'print') openPreview(request, () => onSuccess?.());
          else onSuccess?.();
        } else if (!editing) {
          navigate(`/documents/edit/${savedId}`, {
            replace: true,
            state: output.kind === 'print' ? { printRequest: request } : null,
          });
        } else if (output.kind === 'print') openPreview(request);
        return;
      }
      message.success(plan.doneText);
      if (modalMode) onSuccess?.();
      else navigate('/documents');
    } catch (error) {
      message.error(errorText(error));
    } finally {
      setSaving(false);
    }
  }

  return { save, saving };
}
