// Creating and editing one document: counterparty, rows priced from the sale
// price or, on sale invoices, from the FIFO cost layers; tax and discount;
// numbering; the payment terms at issue; saving through the document store.
import App from 'antd/es/app';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import InputNumber from 'antd/es/input-number';
import Modal from 'antd/es/modal';
import Radio from 'antd/es/radio';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Switch from 'antd/es/switch';
import Tooltip from 'antd/es/tooltip';
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import { amountInWords } from '../../output/amountInWords';
import { getDefaultFinancialAccountId } from '../../services/accounts';
import type { DocumentDetail, DocumentSettlementInput, LayerBreakdownItem } from '../../services/documents';
import { previewFifoSalePrice } from '../../services/products';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { toIsoDate } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { invoiceKindLabel } from '../../formatting/labels';
import { formatMoney } from '../../formatting/numberFormat';
import { jalaliPickerValue, toPickerDate, type PickerValue } from '../../formatting/pickerDates';
import { useContactStore } from '../../stores/contactStore';
import { useLeaveGuard, type LeaveCheck } from '../../components/leaveGuard';
import { useDocumentStore } from '../../stores/documentStore';
import { useDraftInvoiceStore } from '../../stores/draftInvoiceStore';
import { useProductStore } from '../../stores/productStore';
import { useSellerProfileStore } from '../../stores/sellerProfileStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { findContactByText } from '../../widgets/contacts/contactSearch';
import { ContactSelect } from '../../widgets/contacts/ContactSelect';
import { borrowDialog, preloadLentDialogs } from '../../registry/lentDialogs';
import { DocumentDetailModal } from './DocumentDetailModal';
import {
  createRowsStore,
  rowColumns,
  RowsProvider,
  RowsTable,
  useRows,
  type RowActions,
  type RowsStore,
  type RowsView,
} from './DocumentRows';
import {
  applyFifoSuggestion,
  applyLinePrice,
  adjustmentsFromDetail,
  buildDocumentPayload,
  changeRowField,
  choseProduct,
  computeDocumentTotals,
  DOCUMENT_TEXTS,
  findProductByText,
  LEAVE_TEXTS,
  newContactLink,
  firstValidationMessage,
  hasStoredAdjustments,
  type StoredAdjustments,
  hiddenFromDetail,
  isDuplicateProductRow,
  newRow,
  numberingYearOf,
  purchasePricesMissing,
  rowsFromDetail,
  rowsFromDraft,
  settlementAtSave,
  termsButtonLabel,
  validateDocumentInput,
  wantsFifo,
  type DocumentType,
  type FormRow,
  type TotalsInput,
  type HiddenPayment,
  type InvoiceKind,
  type RowField,
} from './documentsLogic';
import { PaymentTermsModal, thousands } from './PaymentTermsModal';
import {
  FormOutputButtons,
  runSavedOutput,
  useFormPrintPreview,
  type PendingOutput,
  type PrintRequest,
} from './print/formOutput';

// The quick forms for a contact or a product typed into a picker that finds none.
const ContactForm = borrowDialog('contactForm');
const ProductForm = borrowDialog('productForm');

type Props = {
  modalMode?: boolean;
  documentId?: number;
  onSuccess?: () => void;
  onCancel?: () => void;
  /** A modal host asks this before it closes the form. */
  registerLeaveCheck?: (isChanged: () => boolean) => void;
  /** When given, the form hands its print previews to its host instead of opening its own. */
  onOpenPrintPreview?: (request: PrintRequest) => void;
};

type Header = StoredAdjustments & {
  document_type: DocumentType;
  date: PickerValue | null;
  invoice_kind: InvoiceKind;
  seller_profile_id?: string | null;
  invoice_number?: string;
  contact_id?: number | null;
  description?: string;
};

const TYPE_OPTIONS = [
  { value: 'sale', label: 'فروش' },
  { value: 'purchase', label: 'خرید' },
  { value: 'return_sale', label: 'برگشت از فروش' },
  { value: 'return_purchase', label: 'برگشت از خرید' },
];

const NEW_HIDDEN: HiddenPayment = {
  settlement_mode: 'full',
  payment_method: 'cash',
  financial_account_id: null,
  initial_paid_amount: 0,
  payment_due_days: 30,
};

let rowSerial = 0;
const freshKey = () => `${Date.now()}-${++rowSerial}`;

/** A key press that a form shortcut must leave alone: inside an open pop-up or a multi-line or editable field. */
function isShortcutBlocked(target: EventTarget | null, modalMode: boolean): boolean {
  const el = target instanceof HTMLElement ? target : null;
  if (!el) return false;
  if (el.closest('.ant-select-dropdown, .ant-picker-dropdown, .ant-select-open')) return true;
  if (!modalMode && el.closest('.ant-modal')) return true;
  if (el instanceof HTMLTextAreaElement || el.isContentEditable) return true;
  return false;
}

export function DocumentForm({
  modalMode = false,
  documentId: propId,
  onSuccess,
  onCancel,
  registerLeaveCheck,
  onOpenPrintPreview,
}: Props) {
  const { message, modal } = App.useApp();
  const navigate = useNavigate();
  const params = useParams();
  const documentId = propId ?? (params.id ? Number(params.id) : undefined);
  const editing = documentId !== undefined && documentId > 0;
  const [form] = Form.useForm<Header>();
  const products = useProductStore((s) => s.products);
  const fetchProducts = useProductStore((s) => s.fetchProducts);
  const contacts = useContactStore((s) => s.contacts);
  const settings = useSettingsStore();
  const sellerProfiles = useSellerProfileStore((s) => s.sellerProfiles);
  const defaultSellerId = useSellerProfileStore((s) => s.defaultSellerProfileId);
  const store = useDocumentStore();
  const { openPreview, preview } = useFormPrintPreview(onOpenPrintPreview);
  const defaults = settings.getInvoiceDefaults();
  const currencyLabel = String(defaults.currency_label);
  const precision = Number(defaults.currency_precision) === 2 ? 2 : 0;
  const [loaded, setLoaded] = useState<DocumentDetail | null>(null);
  // A stored document keeps its tax and discount in view, whatever the setting says now.
  const adjustmentsEnabled = settings.invoiceAdjustmentsEnabled || hasStoredAdjustments(loaded);
  const allowDup = settings.allowDuplicateProductsInDocument;
  const qtyPrecision = Math.max(0, Math.min(6, Number(settings.stockQtyPrecision) || 0));

  const [rowsStore] = useState(() => createRowsStore());
  const hasRows = useRows(rowsStore, (list) => list.length > 0);
  // The set of products on the rows, as a value that changes only when a product does.
  const usedKey = useRows(rowsStore, (list) => list.map((r) => r.product_id).join(','));
  const [activeKey, setActiveKey] = useState<string | null>(null);
  const [terms, setTerms] = useState<DocumentSettlementInput | null>(null);
  const [termsOpen, setTermsOpen] = useState(false);
  const [paymentsOpen, setPaymentsOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const [inStockOnly, setInStockOnly] = useState(false);
  const hidden = useRef<HiddenPayment>(NEW_HIDDEN);
  const autoNumber = useRef(!editing);
  const typedPrice = useRef(new Set<string>());
  const prepared = useRef(false);
  const focusKey = useRef<string | null>(null);
  // Whether the user changed anything since the form was filled or saved.
  const changed = useRef(false);
  const [newProductFor, setNewProductFor] = useState<{ key: string; name: string } | null>(null);
  const [contactSearch, setContactSearch] = useState('');
  const [newContactName, setNewContactName] = useState<string | null>(null);

  useEffect(() => preloadLentDialogs('contactForm', 'productForm'), []);

  useEffect(() => {
    registerLeaveCheck?.(() => changed.current);
    const onUnload = (e: BeforeUnloadEvent) => {
      if (changed.current) e.preventDefault();
    };
    window.addEventListener('beforeunload', onUnload);
    return () => window.removeEventListener('beforeunload', onUnload);
  }, [registerLeaveCheck]);

  /** Runs `leave` at once when nothing changed, else after the user agrees to drop the changes. */
  const confirmLeave = useCallback(
    (leave: () => void, stay?: () => void) => {
      if (!changed.current) {
        leave();
        return;
      }
      modal.confirm({
        title: LEAVE_TEXTS.title,
        content: LEAVE_TEXTS.body,
        okText: LEAVE_TEXTS.ok,
        cancelText: LEAVE_TEXTS.cancel,
        className: 'document-leave-confirm',
        onOk: () => {
          changed.current = false;
          leave();
        },
        onCancel: stay,
      });
    },
    [modal],
  );
  // In page mode the shell's router asks the same question before any other
  // navigation (the side menu among them); a dialog host asks for itself.
  const leaveCheck = useMemo<LeaveCheck>(
    () => ({ isChanged: () => changed.current, ask: confirmLeave }),
    [confirmLeave],
  );
  useLeaveGuard(modalMode ? null : leaveCheck);
  const leaveForm = () => confirmLeave(() => (modalMode ? onCancel?.() : navigate('/documents')));

  const type = (Form.useWatch('document_type', form) ?? 'sale') as DocumentType;
  const kind = (Form.useWatch('invoice_kind', form) ?? 'invoice') as InvoiceKind;
  const contactId = Form.useWatch('contact_id', form);
  // Only the fields the totals and the layout depend on are watched, so that
  // typing the description or the number does not draw the rows again.
  const watched: Partial<Header> = {
    tax_enabled: Form.useWatch('tax_enabled', form),
    tax_mode: Form.useWatch('tax_mode', form),
    tax_rate: Form.useWatch('tax_rate', form),
    tax_value: Form.useWatch('tax_value', form),
    tax_scope: Form.useWatch('tax_scope', form),
    discount_enabled: Form.useWatch('discount_enabled', form),
    discount_mode: Form.useWatch('discount_mode', form),
    discount_rate: Form.useWatch('discount_rate', form),
    discount_value: Form.useWatch('discount_value', form),
    discount_scope: Form.useWatch('discount_scope', form),
  };
  const proforma = type === 'sale' && kind === 'proforma';
  const fifo = wantsFifo(type, kind);

  // The totals' inputs besides the rows; the live summary and the save use the same.
  const totalsOptions = useMemo<Omit<TotalsInput, 'items'>>(
    () => ({
      adjustmentsEnabled,
      taxEnabled: !!watched.tax_enabled,
      taxRate: Number(watched.tax_rate) || 0,
      taxMode: watched.tax_mode === 'fixed' ? 'fixed' : 'percent',
      taxValueFixed: Number(watched.tax_value) || 0,
      discountEnabled: !!watched.discount_enabled,
      discountMode: watched.discount_mode === 'fixed' ? 'fixed' : 'percent',
      discountRate: Number(watched.discount_rate) || 0,
      discountValueFixed: Number(watched.discount_value) || 0,
      taxScope: watched.tax_scope === 'line' ? 'line' : 'invoice',
      discountScope: watched.discount_scope === 'line' ? 'line' : 'invoice',
    }),
    [
      adjustmentsEnabled,
      watched.tax_enabled,
      watched.tax_rate,
      watched.tax_mode,
      watched.tax_value,
      watched.discount_enabled,
      watched.discount_mode,
      watched.discount_rate,
      watched.discount_value,
      watched.tax_scope,
      watched.discount_scope,
    ],
  );
  const money = (n: number) => formatMoney(n, currencyLabel, precision);

  const updateRow = useCallback(
    (key: string, change: (r: FormRow) => FormRow) =>
      rowsStore.update((list) => list.map((r) => (r.key === key ? change(r) : r))),
    [rowsStore],
  );

  // The FIFO price of a row, asked when its product, quantity or layer changes.
  // While a quantity is being typed the question waits for a pause, and only
  // the answer to a row's latest question is used: an earlier answer arriving
  // late (for "1" of "12") would otherwise put the wrong price on the row.
  const fifoAsked = useRef(new Map<string, number>());
  const fifoTimers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  useEffect(() => () => fifoTimers.current.forEach((t) => clearTimeout(t)), []);
  const requestFifo = useCallback(
    (key: string, waitMs = 0) => {
      clearTimeout(fifoTimers.current.get(key));
      const ask = () => {
        fifoTimers.current.delete(key);
        const r = rowsStore.get().find((x) => x.key === key);
        const h = form.getFieldsValue(['document_type', 'invoice_kind']);
        if (!r?.product_id || !wantsFifo(h.document_type ?? 'sale', h.invoice_kind ?? 'invoice')) return;
        const productId = r.product_id;
        const asked = (fifoAsked.current.get(key) ?? 0) + 1;
        fifoAsked.current.set(key, asked);
        previewFifoSalePrice(productId, Number(r.quantity) || 1, r.preferred_layer_id).then(
          (p) => {
            if (fifoAsked.current.get(key) !== asked) return;
            updateRow(key, (now) =>
              now.product_id === productId
                ? applyFifoSuggestion(now, p.suggested_unit_price, p.layer_breakdown ?? [])
                : now,
            );
          },
          () => undefined,
        );
      };
      if (waitMs > 0) fifoTimers.current.set(key, setTimeout(ask, waitMs));
      else ask();
    },
    [form, updateRow, rowsStore],
  );

  const addRow = useCallback(() => {
    changed.current = true;
    const key = freshKey();
    focusKey.current = key;
    rowsStore.update((list) => [...list, newRow(key)]);
    setActiveKey(key);
  }, [rowsStore]);

  // Opening: the products, then a new document's number and defaults, or the edited document.
  useEffect(() => {
    void fetchProducts().catch(() => undefined);
    if (!useContactStore.getState().contacts.length)
      void useContactStore
        .getState()
        .fetchContacts()
        .catch(() => undefined);
  }, [fetchProducts]);

  useEffect(() => {
    if (editing || prepared.current) return;
    prepared.current = true;
    void (async () => {
      const today = jalaliPickerValue(new Date());
      const [number, account] = await Promise.all([
        store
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
      const d = await store.getDocumentDetail(documentId!);
      setLoaded(d);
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
      message.error(errorText(error) || DOCUMENT_TEXTS.loadFailed);
      if (modalMode) onCancel?.();
      else navigate('/documents');
      return null;
    }
    // Read again for another document only; a host's callbacks may be new at each of its renders.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editing, documentId]);

  useEffect(() => {
    if (!editing) return;
    void loadEdited().then((d) => d && rowsStore.set(rowsFromDetail(d)));
  }, [editing, loadEdited, rowsStore]);

  // While the number is automatic, a new type or kind asks for its number.
  async function renumber(documentType: string, invoiceKind: string) {
    if (!autoNumber.current) return;
    const date = form.getFieldValue('date') ?? jalaliPickerValue(new Date());
    try {
      const number = await store.generateInvoiceNumber({ documentType, invoiceKind, year: numberingYearOf(date) });
      if (autoNumber.current) form.setFieldValue('invoice_number', number);
    } catch {
      // the number stays; the native side numbers again at save
    }
  }

  function onHeaderChange(change: Partial<Header>) {
    changed.current = true;
    if ('document_type' in change) {
      const t = change.document_type ?? 'sale';
      if (t !== 'sale') form.setFieldValue('invoice_kind', 'invoice');
      void renumber(t, t === 'sale' ? form.getFieldValue('invoice_kind') : 'invoice');
    }
    if ('invoice_kind' in change) void renumber(form.getFieldValue('document_type'), change.invoice_kind ?? 'invoice');
  }

  function pickProduct(key: string, productId: number) {
    // Read from the store: a product made from the picker arrives after this render.
    const product = useProductStore.getState().products.find((p) => p.id === productId);
    if (!product) return;
    if (!allowDup && isDuplicateProductRow(rowsStore.get(), productId, key)) {
      message.warning(DOCUMENT_TEXTS.duplicateWarning);
      return;
    }
    changed.current = true;
    typedPrice.current.delete(key);
    rowsStore.update((list) =>
      list.map((r) => (r.key === key ? choseProduct(r, product, form.getFieldValue('document_type') ?? type) : r)),
    );
    requestFifo(key);
  }

  function typeInRow(key: string, field: RowField, value: unknown) {
    changed.current = true;
    setActiveKey(key);
    if (field === 'unit_price') typedPrice.current.add(key);
    rowsStore.update((list) => list.map((r) => (r.key === key ? changeRowField(r, field, value) : r)));
    // A price typed by hand stays when the quantity changes afterwards.
    if (field === 'quantity' && !typedPrice.current.has(key)) requestFifo(key, 300);
  }

  function chooseLayer(key: string, layer: LayerBreakdownItem) {
    changed.current = true;
    typedPrice.current.delete(key);
    rowsStore.update((list) =>
      list.map((r) =>
        r.key === key
          ? {
              ...applyLinePrice(r, layer.suggested_sale_price, r.quantity),
              preferred_layer_id: layer.layer_id,
              fifo_layer_breakdown: r.fifo_layer_breakdown,
            }
          : r,
      ),
    );
    requestFifo(key);
  }

  async function save(output?: PendingOutput) {
    let header: Header;
    try {
      header = await form.validateFields();
    } catch {
      return;
    }
    const rows = rowsStore.get();
    const totals = computeDocumentTotals({ items: rows, ...totalsOptions });
    const checked = validateDocumentInput({ contact_id: header.contact_id, date: header.date }, rows, {
      allowDuplicateProducts: allowDup,
    });
    const first = firstValidationMessage(checked);
    if (first) {
      message.error(first);
      return;
    }
    if (purchasePricesMissing(header.document_type, rows)) {
      message.error(DOCUMENT_TEXTS.purchasePrices);
      return;
    }
    const settlement = settlementAtSave(
      proforma ? 'proforma' : 'invoice',
      editing ? null : terms,
      hidden.current,
      toIsoDate,
    );
    if ('error' in settlement) {
      message.error(settlement.error);
      return;
    }
    const snapshot = loaded?.seller_branding as { seller_profile_id?: string } | null | undefined;
    const chosenProfile = header.seller_profile_id || defaultSellerId;
    const branding = proforma
      ? snapshot && snapshot.seller_profile_id === chosenProfile
        ? snapshot
        : useSellerProfileStore.getState().getSellerProfileBranding(chosenProfile)
      : null;
    const { document, items } = buildDocumentPayload(
      {
        document_type: header.document_type,
        invoice_kind: header.invoice_kind,
        contact_id: header.contact_id ?? null,
        isoDate: toIsoDate(header.date),
        description: header.description,
        invoice_number: header.invoice_number ?? '',
        invoice_number_auto: !editing && autoNumber.current,
        numbering_year: numberingYearOf(header.date),
        tax_enabled: !!header.tax_enabled,
        tax_scope: header.tax_scope ?? 'invoice',
        tax_mode: form.getFieldValue('tax_mode') === 'fixed' ? 'fixed' : 'percent',
        tax_rate: Number(header.tax_rate) || 0,
        discount_enabled: !!header.discount_enabled,
        discount_scope: header.discount_scope ?? 'invoice',
        discount_mode: header.discount_mode ?? 'percent',
        discount_rate: Number(header.discount_rate) || 0,
        adjustmentsEnabled,
        currency_label: currencyLabel,
        currency_precision: precision,
        seller_branding: branding,
      },
      rows,
      totals,
      settlement.settlement,
    );
    setSaving(true);
    try {
      let savedId = documentId ?? 0;
      if (editing) await store.updateDocument(documentId!, document, items);
      else {
        savedId = (await store.createDocument(document, items)).id;
        useDraftInvoiceStore.getState().clearDraft();
      }
      changed.current = false;
      void fetchProducts().catch(() => undefined);
      const label = invoiceKindLabel(document.invoice_kind);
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
      message.success(
        editing
          ? `${label} ویرایش شد`
          : settlement.settlement?.mode === 'installment'
            ? `${label} و برنامه اقساط ثبت شد`
            : `${label} ثبت شد`,
      );
      if (modalMode) onSuccess?.();
      else navigate('/documents');
    } catch (error) {
      message.error(errorText(error));
    } finally {
      setSaving(false);
    }
  }

  function openNewProduct(key: string, text: string) {
    setNewProductFor({ key, name: text.trim() });
  }

  // Enter with typed text picks the product it names, refuses a duplicate, or
  // opens the new-product dialog when no product has that name or code.
  function productSearchEnter(e: React.KeyboardEvent<HTMLElement>, key: string) {
    if (e.key !== 'Enter') return;
    const text = (e.target as HTMLInputElement).value ?? '';
    if (!text.trim()) return;
    const found = findProductByText(useProductStore.getState().products, text);
    if (!found) {
      e.preventDefault();
      e.stopPropagation();
      openNewProduct(key, text);
    } else if (!allowDup && isDuplicateProductRow(rowsStore.get(), found.id, key)) {
      e.preventDefault();
      e.stopPropagation();
      message.warning(DOCUMENT_TEXTS.duplicateWarning);
    }
  }

  async function productCreated(newId?: number) {
    const target = newProductFor;
    setNewProductFor(null);
    await fetchProducts().catch(() => undefined);
    if (target && newId) pickProduct(target.key, newId);
  }

  function contactSearchEnter(e: React.KeyboardEvent<HTMLElement>) {
    if (e.key !== 'Enter') return;
    const text = (e.target as HTMLInputElement).value ?? '';
    if (!text.trim() || findContactByText(useContactStore.getState().contacts, text)) return;
    e.preventDefault();
    e.stopPropagation();
    setNewContactName(text.trim());
  }

  async function contactCreated(newId?: number) {
    setNewContactName(null);
    setContactSearch('');
    await useContactStore
      .getState()
      .fetchContacts()
      .catch(() => undefined);
    if (newId) {
      changed.current = true;
      form.setFieldValue('contact_id', newId);
      void form.validateFields(['contact_id']).catch(() => undefined);
    }
  }

  // Insert or Ctrl+Shift+A adds a row; Ctrl+S saves.
  const saveRef = useRef(save);
  saveRef.current = save;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isShortcutBlocked(e.target, modalMode)) return;
      const ctrl = e.ctrlKey || e.metaKey;
      if (e.key === 'Insert' || (ctrl && e.shiftKey && e.key.toLowerCase() === 'a')) {
        e.preventDefault();
        addRow();
      } else if (ctrl && !e.shiftKey && e.key.toLowerCase() === 's') {
        e.preventDefault();
        void saveRef.current();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [addRow, modalMode]);

  const rowTax = !!(adjustmentsEnabled && watched?.tax_enabled && watched?.tax_scope === 'line');
  const rowDiscount = !!(adjustmentsEnabled && watched?.discount_enabled && watched?.discount_scope === 'line');
  const notes = !!settings.invoiceLineItemNotesEnabled;
  const columns = useMemo(
    () => rowColumns({ type, currencyLabel, rowDiscount, rowTax, notes }),
    [type, currencyLabel, rowDiscount, rowTax, notes],
  );
  const view = useMemo<RowsView>(
    () => ({
      columns,
      type,
      fifo,
      products,
      usedProducts: new Set(usedKey ? usedKey.split(',').map((id) => (id ? Number(id) : null)) : []),
      allowDup,
      inStockOnly,
      currencyLabel,
      precision,
      qtyPrecision,
    }),
    [columns, type, fifo, products, usedKey, allowDup, inStockOnly, currencyLabel, precision, qtyPrecision],
  );
  // The rows get one set of handlers for the form's whole life; each call
  // reaches the handlers of the latest render.
  const latest = useRef<RowActions>(null!);
  latest.current = {
    activate: setActiveKey,
    typeInRow,
    pickProduct,
    chooseLayer,
    removeRow: (key) => {
      changed.current = true;
      rowsStore.update((list) => list.filter((x) => x.key !== key));
    },
    addRow,
    isLastRow: (key) => {
      const list = rowsStore.get();
      return list[list.length - 1]?.key === key;
    },
    productSearchEnter,
    openNewProduct,
    refreshProducts: () => void fetchProducts().catch(() => undefined),
    setInStockOnly,
  };
  const actions = useMemo<RowActions>(
    () => ({
      activate: (key) => latest.current.activate(key),
      typeInRow: (key, field, value) => latest.current.typeInRow(key, field, value),
      pickProduct: (key, id) => latest.current.pickProduct(key, id),
      chooseLayer: (key, layer) => latest.current.chooseLayer(key, layer),
      removeRow: (key) => latest.current.removeRow(key),
      addRow: () => latest.current.addRow(),
      isLastRow: (key) => latest.current.isLastRow(key),
      productSearchEnter: (e, key) => latest.current.productSearchEnter(e, key),
      openNewProduct: (key, text) => latest.current.openNewProduct(key, text),
      refreshProducts: () => latest.current.refreshProducts(),
      setInStockOnly: (on) => latest.current.setInStockOnly(on),
    }),
    [],
  );
  const rowsContext = useMemo(
    () => ({ store: rowsStore, view, actions, activeKey, focusKey }),
    [rowsStore, view, actions, activeKey],
  );

  const profileOptions = sellerProfiles.map((p) => ({
    value: p.id,
    label: p.title || p.seller_name || 'فروشگاه بدون نام',
  }));
  const snapshot = loaded?.seller_branding as
    { seller_profile_id?: string; seller_profile_title?: string; seller_name?: string } | null | undefined;
  if (snapshot?.seller_profile_id && !profileOptions.some((o) => o.value === snapshot.seller_profile_id))
    profileOptions.push({
      value: snapshot.seller_profile_id,
      label: snapshot.seller_profile_title || snapshot.seller_name || 'پروفایل ذخیرهشده',
    });

  const saveLabel = editing ? 'ذخیره تغییرات' : proforma ? 'ثبت پیشفاکتور' : 'ثبت فاکتور';
  const body = (
    <Form
      form={form}
      layout="vertical"
      onValuesChange={onHeaderChange}
      className="document-form"
      initialValues={{
        document_type: 'sale',
        invoice_kind: 'invoice',
        tax_scope: 'invoice',
        tax_mode: 'percent',
        discount_scope: 'invoice',
        discount_mode: 'percent',
      }}
    >
      <Form.Item name="tax_mode" hidden>
        <Input />
      </Form.Item>
      <Space wrap align="start">
        <Form.Item name="document_type" label="نوع سند">
          <Select style={{ width: 150 }} options={TYPE_OPTIONS} />
        </Form.Item>
        <Form.Item name="date" label="تاریخ سند" rules={[{ required: true, message: DOCUMENT_TEXTS.dateRequired }]}>
          <JalaliDatePicker style={{ width: 150 }} />
        </Form.Item>
        {type === 'sale' && (
          <Form.Item name="invoice_kind" label=" ">
            <Radio.Group
              optionType="button"
              options={[
                { value: 'invoice', label: 'فاکتور' },
                { value: 'proforma', label: 'پیش فاکتور' },
              ]}
            />
          </Form.Item>
        )}
        {proforma && (
          <Form.Item
            name="seller_profile_id"
            label="پروفایل فروشنده"
            rules={[{ required: true, message: DOCUMENT_TEXTS.sellerRequired }]}
          >
            <Select style={{ width: 180 }} placeholder="پروفایل فروشنده" options={profileOptions} />
          </Form.Item>
        )}
        <Form.Item name="invoice_number" label="شماره سند">
          <Input style={{ width: 150 }} onChange={() => (autoNumber.current = false)} />
        </Form.Item>
        <Form.Item label="طرف حساب" required>
          <Space.Compact>
            <Form.Item name="contact_id" noStyle rules={[{ required: true, message: DOCUMENT_TEXTS.contactRequired }]}>
              <ContactSelect
                contacts={contacts}
                style={{ width: 320 }}
                placeholder="طرف حساب (نام، تلفن، کد ملی، شهر)"
                allowClear
                onSearchText={setContactSearch}
                onInputKeyDown={contactSearchEnter}
                onOpenChange={(open) => !open && setContactSearch('')}
                notFoundContent={
                  contactSearch.trim() ? (
                    <Button
                      type="link"
                      className="new-contact-link"
                      onClick={() => setNewContactName(contactSearch.trim())}
                    >
                      {newContactLink(contactSearch.trim())}
                    </Button>
                  ) : (
                    'موردی یافت نشد'
                  )
                }
              />
            </Form.Item>
            <Button onClick={() => setNewContactName('')}>جدید</Button>
          </Space.Compact>
        </Form.Item>
      </Space>

      {/* The rows scroll sideways in their own box: the table's own sideways
          scrolling measures every column again after each key typed. */}
      <div className="document-rows-scroll" style={{ overflowX: 'auto' }}>
        <RowsProvider value={rowsContext}>
          <RowsTable columns={columns} hasRows={hasRows} />
        </RowsProvider>
      </div>
      <Button style={{ marginTop: 8 }} onClick={addRow}>
        افزودن ردیف
      </Button>

      <Space align="start" wrap style={{ marginTop: 16, width: '100%' }}>
        <Card size="small" title="توضیحات این فاکتور" style={{ width: 320 }}>
          <Form.Item name="description" noStyle>
            <Input.TextArea rows={4} placeholder="توضیحات (اختیاری)" />
          </Form.Item>
        </Card>
        {adjustmentsEnabled && (
          <Card size="small" title="مالیات و تخفیف" style={{ width: 360 }}>
            <Space wrap>
              <Form.Item name="tax_enabled" valuePropName="checked" label="مالیات">
                <Switch />
              </Form.Item>
              {watched?.tax_enabled && (
                <Form.Item name="tax_scope" label=" ">
                  <Radio.Group
                    options={[
                      { value: 'invoice', label: 'کل فاکتور' },
                      { value: 'line', label: 'ردیف به ردیف' },
                    ]}
                  />
                </Form.Item>
              )}
              {watched?.tax_enabled && watched?.tax_scope !== 'line' && watched?.tax_mode !== 'fixed' && (
                <Form.Item name="tax_rate" label="نرخ مالیات">
                  <InputNumber min={0} max={100} />
                </Form.Item>
              )}
              {watched?.tax_enabled && watched?.tax_scope !== 'line' && watched?.tax_mode === 'fixed' && (
                <Form.Item name="tax_value" label="مبلغ مالیات">
                  <InputNumber min={0} {...thousands} />
                </Form.Item>
              )}
            </Space>
            <Space wrap>
              <Form.Item name="discount_enabled" valuePropName="checked" label="تخفیف">
                <Switch />
              </Form.Item>
              {watched?.discount_enabled && (
                <Form.Item name="discount_scope" label=" ">
                  <Radio.Group
                    options={[
                      { value: 'invoice', label: 'کل فاکتور' },
                      { value: 'line', label: 'ردیف به ردیف' },
                    ]}
                  />
                </Form.Item>
              )}
              {watched?.discount_enabled && watched?.discount_scope !== 'line' && (
                <>
                  <Form.Item name="discount_mode" label=" ">
                    <Radio.Group
                      options={[
                        { value: 'percent', label: 'درصدی' },
                        { value: 'fixed', label: 'مبلغ ثابت' },
                      ]}
                    />
                  </Form.Item>
                  {watched?.discount_mode === 'fixed' ? (
                    <Form.Item name="discount_value" label="مبلغ تخفیف">
                      <InputNumber min={0} {...thousands} />
                    </Form.Item>
                  ) : (
                    <Form.Item name="discount_rate" label="درصد تخفیف">
                      <InputNumber min={0} max={100} />
                    </Form.Item>
                  )}
                </>
              )}
            </Space>
          </Card>
        )}
        <DocumentSummary
          store={rowsStore}
          options={totalsOptions}
          showTax={!!(adjustmentsEnabled && watched?.tax_enabled)}
          showDiscount={!!(adjustmentsEnabled && watched?.discount_enabled)}
          money={money}
        />
      </Space>

      <Space wrap style={{ marginTop: 16 }}>
        {!proforma &&
          (editing ? (
            <Tooltip title="مشاهده و ثبت پرداختهای فاکتور">
              <Button onClick={() => setPaymentsOpen(true)}>پرداختها</Button>
            </Tooltip>
          ) : (
            <Tooltip title="تعیین شرایط پرداخت قبل از ثبت فاکتور">
              <Button type={terms ? 'primary' : 'default'} ghost={!!terms} onClick={() => setTermsOpen(true)}>
                {termsButtonLabel(terms)}
              </Button>
            </Tooltip>
          ))}
        <FormOutputButtons disabled={!hasRows} busy={saving} onOutput={(o) => void save(o)} />
        <Tooltip title="کلید میانبر: Ctrl+S">
          <Button type="primary" loading={saving} disabled={!hasRows} onClick={() => void save()}>
            {saveLabel}
          </Button>
        </Tooltip>
        <Button onClick={leaveForm}>انصراف</Button>
      </Space>

      <LiveTermsModal
        store={rowsStore}
        options={totalsOptions}
        open={termsOpen}
        onClose={() => setTermsOpen(false)}
        onSave={(t) => {
          changed.current = true;
          setTerms(t);
        }}
        moneyOpts={{ label: currencyLabel, precision }}
        initialData={terms}
        hasContact={!!contactId}
      />
      <Modal
        open={newProductFor !== null}
        title="کالای جدید"
        width={900}
        footer={null}
        destroyOnHidden
        onCancel={() => setNewProductFor(null)}
        className="new-product-dialog"
      >
        {newProductFor && (
          <ProductForm
            modalMode
            initialName={newProductFor.name}
            onSuccess={(id) => void productCreated(id)}
            onCancel={() => setNewProductFor(null)}
          />
        )}
      </Modal>
      <Modal
        open={newContactName !== null}
        title="طرف حساب جدید"
        width={820}
        footer={null}
        destroyOnHidden
        onCancel={() => setNewContactName(null)}
        className="new-contact-dialog"
      >
        {newContactName !== null && (
          <ContactForm
            modalMode
            initialName={newContactName}
            onSuccess={(id) => void contactCreated(id)}
            onCancel={() => setNewContactName(null)}
          />
        )}
      </Modal>
      {preview}
      {editing && (
        <DocumentDetailModal
          open={paymentsOpen}
          documentId={documentId}
          initialActiveKey="payments"
          onClose={() => {
            setPaymentsOpen(false);
            void loadEdited();
          }}
        />
      )}
    </Form>
  );
  if (modalMode) return body;
  return (
    <div className="document-form-page">
      <Button onClick={leaveForm} style={{ marginBottom: 12 }}>
        بازگشت
      </Button>
      <Card>{body}</Card>
    </div>
  );
}

type TotalsOptions = Omit<TotalsInput, 'items'>;

/**
 * The summary card: drawn again with every change of the rows, which the form itself is not.
 * It follows the rows in a transition, so a key typed into a row is painted
 * before the totals and the amount in words are worked out again.
 */
function DocumentSummary({
  store,
  options,
  showTax,
  showDiscount,
  money,
}: {
  store: RowsStore;
  options: TotalsOptions;
  showTax: boolean;
  showDiscount: boolean;
  money: (n: number) => string;
}) {
  const rows = useDeferredValue(useRows(store));
  const totals = useMemo(() => computeDocumentTotals({ items: rows, ...options }), [rows, options]);
  return (
    <Card size="small" title="جمعبندی" style={{ width: 320 }} className="document-summary">
      <div>جمع کل: {money(totals.subtotal)}</div>
      {showTax && <div>مالیات: {money(totals.tax_value)}</div>}
      {showDiscount && <div>تخفیف: {money(totals.discount_value)}</div>}
      <div className="document-payable">
        <b>قابل پرداخت: {money(totals.payable_amount)}</b>
      </div>
      <div>به حروف: {amountInWords(totals.payable_amount)}</div>
    </Card>
  );
}

/** The payment terms dialog with the current payable amount; it follows the rows only while it is open. */
function LiveTermsModal({
  store,
  options,
  open,
  ...rest
}: { store: RowsStore; options: TotalsOptions } & Omit<
  React.ComponentProps<typeof PaymentTermsModal>,
  'payableAmount'
>) {
  const lastPayable = useRef(0);
  const payable = useRows(store, (rows) =>
    open ? computeDocumentTotals({ items: rows, ...options }).payable_amount : null,
  );
  if (payable !== null) lastPayable.current = payable;
  return <PaymentTermsModal open={open} payableAmount={lastPayable.current} {...rest} />;
}

export default DocumentForm;

// Modal hosts of the form use this wrapper so that closing drops its state.
// Closing the dialog by its cross, Escape or the mask asks first when the form changed.
export function DocumentFormDialog({
  open,
  title,
  documentId,
  onClose,
  onSuccess,
  onOpenPrintPreview,
}: {
  open: boolean;
  title: string;
  documentId?: number;
  onClose: () => void;
  onSuccess?: () => void;
  onOpenPrintPreview?: (request: PrintRequest) => void;
}) {
  const { modal } = App.useApp();
  const isChanged = useRef<() => boolean>(() => false);
  const register = useCallback((check: () => boolean) => {
    isChanged.current = check;
  }, []);
  const close = () => {
    if (!isChanged.current()) {
      onClose();
      return;
    }
    modal.confirm({
      title: LEAVE_TEXTS.title,
      content: LEAVE_TEXTS.body,
      okText: LEAVE_TEXTS.ok,
      cancelText: LEAVE_TEXTS.cancel,
      className: 'document-leave-confirm',
      onOk: onClose,
    });
  };
  return (
    <Modal
      open={open}
      title={title}
      width={1100}
      footer={null}
      onCancel={close}
      destroyOnHidden
      className="document-form-dialog"
      styles={{ body: { maxHeight: '80vh', overflowY: 'auto' } }}
    >
      {open && (
        <DocumentForm
          modalMode
          documentId={documentId}
          onSuccess={onSuccess ?? onClose}
          onCancel={onClose}
          registerLeaveCheck={register}
          onOpenPrintPreview={onOpenPrintPreview}
        />
      )}
    </Modal>
  );
}
