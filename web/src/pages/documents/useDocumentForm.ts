// The state of the document form: what it opens with (a new document's number
// and defaults, or the edited document), the header's watched fields, the
// leave question, the dialogs of the pickers, the keyboard shortcuts and the
// save, each in a hook of its own beside this one.
import Form from 'antd/es/form';
import { useEffect, useRef, useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import type { DocumentDetail, DocumentSettlementInput } from '../../services/documents';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { useContactStore } from '../../stores/contactStore';
import { useProductStore } from '../../stores/productStore';
import { useSellerProfileStore } from '../../stores/sellerProfileStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { preloadLentDialogs } from '../../registry/lentDialogs';
import { DOCUMENT_TEXTS, hasStoredAdjustments, type HiddenPayment } from './documentsLogic';
import { isEditing, type DocumentHeader } from './documentSavePlan';
import { useFormPrintPreview, type PrintRequest } from './print/formOutput';
import { useChangedForm } from './useChangedForm';
import { NEW_HIDDEN, useDocumentOpening } from './useDocumentOpening';
import { useDocumentNumbering } from './useDocumentNumbering';
import { useDocumentRows } from './useDocumentRows';
import { useDocumentSave } from './useDocumentSave';
import { useFormContacts } from './useFormContacts';
import { useFormShortcuts } from './useFormShortcuts';
import { useThankYouSms } from './useThankYouSms';
import { useWatchedHeader } from './useWatchedHeader';
import { useKitApp } from '../../components/kitApp';

export type DocumentFormProps = {
  modalMode?: boolean;
  documentId?: number;
  onSuccess?: () => void;
  onCancel?: () => void;
  /** A modal host closes the form through the form's own leave question. */
  registerLeaveCheck?: (confirmLeave: (leave: () => void) => void) => void;
  /** When given, the form hands its print previews to its host instead of opening its own. */
  onOpenPrintPreview?: (request: PrintRequest) => void;
};

export function useDocumentForm({
  modalMode = false,
  documentId: propId,
  onSuccess,
  onCancel,
  registerLeaveCheck,
  onOpenPrintPreview,
}: DocumentFormProps) {
  const { message } = useKitApp();
  const navigate = useNavigate();
  const params = useParams();
  const documentId = propId ?? (params.id ? Number(params.id) : undefined);
  const editing = isEditing(documentId);
  const [form] = Form.useForm<DocumentHeader>();
  const products = useProductStore((s) => s.products);
  const fetchProducts = useProductStore((s) => s.fetchProducts);
  const contacts = useContactStore((s) => s.contacts);
  const settings = useSettingsStore();
  const sellerProfiles = useSellerProfileStore((s) => s.sellerProfiles);
  const { openPreview, preview } = useFormPrintPreview(onOpenPrintPreview);
  const defaults = settings.getInvoiceDefaults();
  const currencyLabel = String(defaults.currency_label);
  const precision = Number(defaults.currency_precision) === 2 ? 2 : 0;
  const [loaded, setLoaded] = useState<DocumentDetail | null>(null);
  // A stored document keeps its tax and discount in view, whatever the setting says now.
  const adjustmentsEnabled = settings.invoiceAdjustmentsEnabled || hasStoredAdjustments(loaded);
  const allowDup = settings.allowDuplicateProductsInDocument;
  const qtyPrecision = Math.max(0, Math.min(6, Number(settings.stockQtyPrecision) || 0));

  const [terms, setTerms] = useState<DocumentSettlementInput | null>(null);
  const [termsOpen, setTermsOpen] = useState(false);
  const [paymentsOpen, setPaymentsOpen] = useState(false);
  const hidden = useRef<HiddenPayment>(NEW_HIDDEN);
  const [newProductFor, setNewProductFor] = useState<{ key: string; name: string } | null>(null);

  useEffect(() => preloadLentDialogs('contactForm', 'productForm'), []);
  const { changed, markChanged, confirmLeave } = useChangedForm(registerLeaveCheck);
  const leaveForm = () => confirmLeave(() => (modalMode ? onCancel?.() : navigate('/documents')));

  const { type, contactId, watched, proforma, fifo, totalsOptions, rowTax, rowDiscount } = useWatchedHeader(
    form,
    adjustmentsEnabled,
  );
  const money = (n: number) => formatMoney(n, currencyLabel, precision);

  const rows = useDocumentRows({
    form,
    type,
    fifo,
    products,
    refreshProducts: () => void fetchProducts().catch(() => undefined),
    currentProducts: () => useProductStore.getState().products,
    allowDup,
    currencyLabel,
    precision,
    qtyPrecision,
    rowDiscount,
    rowTax,
    notes: !!settings.invoiceLineItemNotesEnabled,
    markChanged,
    warn: (text) => message.warning(text),
    openNewProduct: (key, text) => setNewProductFor({ key, name: text.trim() }),
  });
  const { rowsStore, addRow, pickProduct } = rows;

  const loadEdited = useDocumentOpening({
    editing,
    documentId,
    form,
    rowsStore,
    hidden,
    defaults,
    onLoaded: setLoaded,
    onLoadFailed: (error) => {
      message.error(errorText(error) || DOCUMENT_TEXTS.loadFailed);
      if (modalMode) onCancel?.();
      else navigate('/documents');
    },
  });

  const { autoNumber, onHeaderChange, numberTyped } = useDocumentNumbering(form, editing, markChanged);

  const chooseTerms = (chosen: DocumentSettlementInput) => {
    markChanged();
    setTerms(chosen);
  };

  const { save, saving } = useDocumentSave({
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
  });

  async function productCreated(newId?: number) {
    const target = newProductFor;
    setNewProductFor(null);
    await fetchProducts().catch(() => undefined);
    if (target && newId) pickProduct(target.key, newId);
  }

  const contactPicker = useFormContacts(form, markChanged);
  const thankYou = useThankYouSms({
    form,
    rowsStore,
    totalsOptions,
    currencyLabel,
    precision,
    openContact: contactPicker.setEditId,
  });

  const formRef = useFormShortcuts(addRow, save);

  const profileOptions = sellerProfiles.map((p) => ({
    value: p.id,
    label: p.title || p.seller_name || 'فروشگاه بدون نام',
  }));
  const snapshot = loaded?.seller_branding as
    { seller_profile_id?: string; seller_profile_title?: string; seller_name?: string } | null | undefined;
  if (snapshot?.seller_profile_id && !profileOptions.some((o) => o.value === snapshot.seller_profile_id))
    profileOptions.push({
      value: snapshot.seller_profile_id,
      label: snapshot.seller_profile_title || snapshot.seller_name || 'پروفایل ذخیره‌شده',
    });

  return {
    head: {
      modalMode,
      formRef,
      form,
      editing,
      documentId,
      type,
      proforma,
      contactId,
      watched,
      adjustmentsEnabled,
      contacts,
      profileOptions,
      rows,
      onHeaderChange,
      numberTyped,
    },
    figures: {
      totalsOptions,
      money,
      currencyLabel,
      precision,
    },
    terms: {
      value: terms,
      open: termsOpen,
      setOpen: setTermsOpen,
      choose: chooseTerms,
    },
    payments: {
      open: paymentsOpen,
      setOpen: setPaymentsOpen,
      /** The payments dialog closed: the document is read again, its money may have moved. */
      closed: () => {
        setPaymentsOpen(false);
        void loadEdited();
      },
    },
    submit: {
      label: editing ? 'ذخیره تغییرات' : proforma ? 'ثبت پیش‌فاکتور' : 'ثبت فاکتور',
      busy: saving,
      save,
      leave: leaveForm,
      preview,
    },
    contactPicker,
    newProduct: {
      row: newProductFor,
      setRow: setNewProductFor,
      created: productCreated,
    },
    thankYou,
  };
}

export type DocumentFormState = ReturnType<typeof useDocumentForm>;
