// The state of the document form: what it opens with (a new document's number
// and defaults, or the edited document), the header's watched fields, the
// leave question, the dialogs of the pickers, the keyboard shortcuts and the
// save, which carries out the plan of documentSavePlan.ts.
import Form, { type FormInstance } from 'antd/es/form';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import { getDefaultFinancialAccountId } from '../../services/accounts';
import type { DocumentDetail, DocumentSettlementInput } from '../../services/documents';
import { topOpenDialog } from '../../components/dialogFocus';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { jalaliPickerValue, toPickerDate } from '../../formatting/pickerDates';
import { askBeforeLeaving, forgetLeaveQuestion, useLeaveGuard, type LeaveCheck } from '../../components/leaveGuard';
import { useContactStore } from '../../stores/contactStore';
import { useDocumentStore } from '../../stores/documentStore';
import { useDraftInvoiceStore } from '../../stores/draftInvoiceStore';
import { useProductStore } from '../../stores/productStore';
import { useMayRun } from '../../stores/readRights';
import { useSellerProfileStore } from '../../stores/sellerProfileStore';
import { readSettingText, settingRow, useSettingsStore } from '../../stores/settingsStore';
import { getSetting } from '../../services/settings';
import { useSmsStore } from '../../stores/smsStore';
import { findContactByText } from '../../widgets/contacts/contactSearch';
import { preloadLentDialogs } from '../../registry/lentDialogs';
import {
  adjustmentsFromDetail,
  computeDocumentTotals,
  DOCUMENT_TEXTS,
  hasStoredAdjustments,
  hiddenFromDetail,
  LEAVE_TEXTS,
  numberingYearOf,
  rowsFromDetail,
  rowsFromDraft,
  thankYouMessage,
  thankYouPhone,
  THANK_YOU_TEXTS,
  wantsFifo,
  type DocumentType,
  type HiddenPayment,
  type InvoiceKind,
  type TotalsInput,
} from './documentsLogic';
import { isEditing, planDocumentSave, type DocumentHeader } from './documentSavePlan';
import { runSavedOutput, useFormPrintPreview, type PendingOutput, type PrintRequest } from './print/formOutput';
import type { RowsStore } from './DocumentRows';
import { useDocumentRows } from './useDocumentRows';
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

// The form's handle with the element it draws, to tell whether a dialog lies over it.
type FormRef = FormInstance & { nativeElement?: HTMLElement };

const NEW_HIDDEN: HiddenPayment = {
  settlement_mode: 'full',
  payment_method: 'cash',
  financial_account_id: null,
  initial_paid_amount: 0,
  payment_due_days: 30,
};

/**
 * A key press that a form shortcut must leave alone: while a dialog lies over
 * the form (a new contact's or product's dialog, a question), or inside an
 * open pop-up or a multi-line or editable field. What lies over the form is
 * judged by the dialogs open now, not by where the focus is: a dialog that
 * has just closed keeps the focus until its closing animation ends, and a
 * save pressed meanwhile belongs to the form.
 */
function isShortcutBlocked(target: EventTarget | null, form: HTMLElement | null | undefined): boolean {
  if (!form) return true;
  const top = topOpenDialog();
  if (top ? !top.contains(form) : form.closest('.ant-modal')) return true;
  const el = target instanceof HTMLElement ? target : null;
  if (!el) return false;
  if (el.closest('.ant-select-dropdown, .ant-picker-dropdown, .ant-select-open')) return true;
  if (el instanceof HTMLTextAreaElement || el.isContentEditable) return true;
  return false;
}

/**
 * Whether the user changed anything since the form was filled or saved, and
 * the question asked before leaving a changed form: by the page's own buttons,
 * by the shell's router (in a dialog too, which a navigation would unmount
 * with the page under it), by a dialog host, and by the window. Every asker
 * goes through the one question of leaveGuard, so a second request while it
 * is open waits for its answer instead of opening another one.
 */
function useChangedForm(registerLeaveCheck: DocumentFormProps['registerLeaveCheck']) {
  const { modal } = useKitApp();
  const changed = useRef(false);
  const markChanged = useCallback(() => {
    changed.current = true;
  }, []);

  // The open question, closed with the form: it must not stay over the next screen.
  const question = useRef<{ destroy: () => void } | null>(null);
  useEffect(
    () => () => {
      if (!question.current) return;
      question.current.destroy();
      question.current = null;
      forgetLeaveQuestion();
    },
    [],
  );
  const ask = useCallback(
    (leave: () => void, stay: () => void) => {
      question.current = modal.confirm({
        title: LEAVE_TEXTS.title,
        content: LEAVE_TEXTS.body,
        okText: LEAVE_TEXTS.ok,
        cancelText: LEAVE_TEXTS.cancel,
        className: 'document-leave-confirm',
        onOk: () => {
          question.current = null;
          changed.current = false;
          leave();
        },
        onCancel: () => {
          question.current = null;
          stay();
        },
      });
    },
    [modal],
  );

  /** Runs `leave` at once when nothing changed, else after the user agrees to drop the changes. */
  const confirmLeave = useCallback(
    (leave: () => void, stay?: () => void) => {
      if (!changed.current) leave();
      else askBeforeLeaving(ask, leave, stay);
    },
    [ask],
  );

  useEffect(() => {
    registerLeaveCheck?.(confirmLeave);
    const onUnload = (e: BeforeUnloadEvent) => {
      if (changed.current) e.preventDefault();
    };
    window.addEventListener('beforeunload', onUnload);
    return () => window.removeEventListener('beforeunload', onUnload);
  }, [registerLeaveCheck, confirmLeave]);

  const leaveCheck = useMemo<LeaveCheck>(() => ({ isChanged: () => changed.current, ask }), [ask]);
  useLeaveGuard(leaveCheck);
  return { changed, markChanged, confirmLeave };
}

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
function useDocumentOpening({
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

export function useDocumentForm({
  modalMode = false,
  documentId: propId,
  onSuccess,
  onCancel,
  registerLeaveCheck,
  onOpenPrintPreview,
}: DocumentFormProps) {
  const { message, modal } = useKitApp();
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

  const [terms, setTerms] = useState<DocumentSettlementInput | null>(null);
  const [termsOpen, setTermsOpen] = useState(false);
  const [paymentsOpen, setPaymentsOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const hidden = useRef<HiddenPayment>(NEW_HIDDEN);
  const autoNumber = useRef(!editing);
  const [newProductFor, setNewProductFor] = useState<{ key: string; name: string } | null>(null);
  const [contactSearch, setContactSearch] = useState('');
  const [newContactName, setNewContactName] = useState<string | null>(null);
  const [editContactId, setEditContactId] = useState<number | null>(null);
  const [sendingSms, setSendingSms] = useState(false);
  const maySendSms = useMayRun(['send_bulk_sms']);
  const mayEditContact = useMayRun(['update_contact', 'set_contact_tags']);

  useEffect(() => preloadLentDialogs('contactForm', 'productForm'), []);
  const { changed, markChanged, confirmLeave } = useChangedForm(registerLeaveCheck);
  const leaveForm = () => confirmLeave(() => (modalMode ? onCancel?.() : navigate('/documents')));

  const type = (Form.useWatch('document_type', form) ?? 'sale') as DocumentType;
  const kind = (Form.useWatch('invoice_kind', form) ?? 'invoice') as InvoiceKind;
  const contactId = Form.useWatch('contact_id', form);
  // Only the fields the totals and the layout depend on are watched, so that
  // typing the description or the number does not draw the rows again.
  const watched: Partial<DocumentHeader> = {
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
  const rowTax = !!(adjustmentsEnabled && watched?.tax_enabled && watched?.tax_scope === 'line');
  const rowDiscount = !!(adjustmentsEnabled && watched?.discount_enabled && watched?.discount_scope === 'line');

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

  function onHeaderChange(change: Partial<DocumentHeader>) {
    markChanged();
    if ('document_type' in change) {
      const t = change.document_type ?? 'sale';
      if (t !== 'sale') form.setFieldValue('invoice_kind', 'invoice');
      void renumber(t, t === 'sale' ? form.getFieldValue('invoice_kind') : 'invoice');
    }
    if ('invoice_kind' in change) void renumber(form.getFieldValue('document_type'), change.invoice_kind ?? 'invoice');
  }

  /** A number typed by hand is kept: a new type or kind no longer replaces it. */
  const numberTyped = () => {
    autoNumber.current = false;
  };

  const chooseTerms = (chosen: DocumentSettlementInput) => {
    markChanged();
    setTerms(chosen);
  };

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
      markChanged();
      form.setFieldValue('contact_id', newId);
      void form.validateFields(['contact_id']).catch(() => undefined);
    }
  }

  /**
   * The thank-you SMS to the chosen contact, with the amount payable as the
   * form stands now. Only a send the gateway took is reported as sent.
   */
  async function sendThankYou() {
    const id = form.getFieldValue('contact_id');
    if (!id) {
      message.warning(THANK_YOU_TEXTS.noContact);
      return;
    }
    const contact = useContactStore.getState().contacts.find((c) => c.id === id);
    if (!contact) {
      message.error(THANK_YOU_TEXTS.contactMissing);
      return;
    }
    const phone = thankYouPhone(contact);
    if (!phone && !mayEditContact) {
      // the contact form is offered only to those who may save it
      message.warning(THANK_YOU_TEXTS.noPhoneTitle);
      return;
    }
    if (!phone) {
      modal.confirm({
        title: THANK_YOU_TEXTS.noPhoneTitle,
        content: THANK_YOU_TEXTS.noPhoneBody(contact.name),
        okText: THANK_YOU_TEXTS.editContact,
        cancelText: THANK_YOU_TEXTS.keepContact,
        className: 'thank-you-no-phone',
        onOk: () => setEditContactId(contact.id),
      });
      return;
    }
    const payable = computeDocumentTotals({ items: rowsStore.get(), ...totalsOptions }).payable_amount;
    // Until the settings read at the start have arrived, the store holds the
    // default template; the message is written from the stored one.
    const template = useSettingsStore.getState().settingsLoaded
      ? settings.smsThankYouTemplate
      : ((readSettingText(
          settingRow('smsThankYouTemplate'),
          await getSetting('sms_thank_you_template').catch(() => null),
        ) as string | undefined) ?? settings.smsThankYouTemplate);
    const text = thankYouMessage(
      template,
      { name: contact.name, invoiceNumber: String(form.getFieldValue('invoice_number') ?? ''), payable },
      { currencyLabel, precision },
    );
    setSendingSms(true);
    try {
      const reply = await useSmsStore.getState().sendSms({ phones: [phone], message: text, contact_ids: [contact.id] });
      // Told here; left in the store, the SMS page would tell it again when it opens.
      useSmsStore.getState().clearSendResult();
      if (reply?.success) message.success(THANK_YOU_TEXTS.sent);
      else message.error(reply?.message || THANK_YOU_TEXTS.failed);
    } catch (error) {
      message.error(errorText(error) || THANK_YOU_TEXTS.failed);
    } finally {
      setSendingSms(false);
    }
  }

  async function contactEdited() {
    setEditContactId(null);
    await useContactStore
      .getState()
      .fetchContacts()
      .catch(() => undefined);
  }

  // Insert or Ctrl+Shift+A adds a row; Ctrl+S saves. Heard before the field
  // under the focus: the contact and product boxes would otherwise take Insert
  // as a key that opens their list, and then count as an open list.
  const saveRef = useRef(save);
  saveRef.current = save;
  const formRef = useRef<FormRef>(null);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const ctrl = e.ctrlKey || e.metaKey;
      const add = e.key === 'Insert' || (ctrl && e.shiftKey && e.key.toLowerCase() === 'a');
      const keep = ctrl && !e.shiftKey && e.key.toLowerCase() === 's';
      if (!(add || keep) || isShortcutBlocked(e.target, formRef.current?.nativeElement)) return;
      e.preventDefault();
      e.stopPropagation();
      if (add) addRow();
      else void saveRef.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [addRow]);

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
    contactPicker: {
      search: contactSearch,
      setSearch: setContactSearch,
      searchEnter: contactSearchEnter,
      newName: newContactName,
      setNewName: setNewContactName,
      created: contactCreated,
      editId: editContactId,
      setEditId: setEditContactId,
      edited: contactEdited,
    },
    newProduct: {
      row: newProductFor,
      setRow: setNewProductFor,
      created: productCreated,
    },
    thankYou: {
      allowed: maySendSms,
      sending: sendingSms,
      send: sendThankYou,
    },
  };
}

export type DocumentFormState = ReturnType<typeof useDocumentForm>;
