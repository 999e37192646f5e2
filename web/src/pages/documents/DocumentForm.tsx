// Creating and editing one document: counterparty, rows priced from the sale
// price or, on sale invoices, from the FIFO cost layers; tax and discount;
// numbering; the payment terms at issue. The form's state and its save live in
// useDocumentForm; this file lays them out.
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import Modal from 'antd/es/modal';
import Radio from 'antd/es/radio';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Switch from 'antd/es/switch';
import Tooltip from 'antd/es/tooltip';
import { useCallback, useDeferredValue, useMemo, useRef } from 'react';
import { amountInWords } from '../../output/amountInWords';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { ContactSelect } from '../../widgets/contacts/ContactSelect';
import { BorrowedFormDialogs } from './BorrowedFormDialogs';
import { DocumentDetailModal } from './DocumentDetailModal';
import { RowsProvider, RowsTable, useRows, type RowsStore } from './DocumentRows';
import {
  computeDocumentTotals,
  DOCUMENT_TEXTS,
  newContactLink,
  termsButtonLabel,
  THANK_YOU_TEXTS,
  type TotalsInput,
} from './documentsLogic';
import { PaymentTermsModal, thousands } from './PaymentTermsModal';
import { FormOutputButtons, type PrintRequest } from './print/formOutput';
import { useDocumentForm, type DocumentFormProps } from './useDocumentForm';

// The quick forms for a contact or a product typed into a picker that finds none.

const TYPE_OPTIONS = [
  { value: 'sale', label: 'فروش' },
  { value: 'purchase', label: 'خرید' },
  { value: 'return_sale', label: 'برگشت از فروش' },
  { value: 'return_purchase', label: 'برگشت از خرید' },
];

export function DocumentForm(props: DocumentFormProps) {
  const f = useDocumentForm(props);
  const { form, watched, adjustmentsEnabled, rows } = f.head;

  const body = (
    <Form
      form={form}
      ref={f.head.formRef}
      layout="vertical"
      onValuesChange={f.head.onHeaderChange}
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
        {f.head.type === 'sale' && (
          <Form.Item name="invoice_kind" label=" ">
            <Radio.Group
              aria-label="نوع فاکتور"
              optionType="button"
              options={[
                { value: 'invoice', label: 'فاکتور' },
                { value: 'proforma', label: 'پیش فاکتور' },
              ]}
            />
          </Form.Item>
        )}
        {f.head.proforma && (
          <Form.Item
            name="seller_profile_id"
            label="پروفایل فروشنده"
            rules={[{ required: true, message: DOCUMENT_TEXTS.sellerRequired }]}
          >
            <Select style={{ width: 180 }} placeholder="پروفایل فروشنده" options={f.head.profileOptions} />
          </Form.Item>
        )}
        <Form.Item name="invoice_number" label="شماره سند">
          <Input dir="ltr" style={{ width: 150 }} onChange={f.head.numberTyped} />
        </Form.Item>
        <Form.Item label="طرف حساب" required>
          <Space.Compact>
            <Form.Item name="contact_id" noStyle rules={[{ required: true, message: DOCUMENT_TEXTS.contactRequired }]}>
              <ContactSelect
                aria-label="طرف حساب"
                contacts={f.head.contacts}
                style={{ width: 320 }}
                placeholder="طرف حساب (نام، تلفن، کد ملی، شهر)"
                allowClear
                onSearchText={f.contactPicker.setSearch}
                onKeyDown={f.contactPicker.searchEnter}
                onOpenChange={(open) => !open && f.contactPicker.setSearch('')}
                notFoundContent={
                  f.contactPicker.search.trim() ? (
                    <Button
                      type="link"
                      className="new-contact-link"
                      onClick={() => f.contactPicker.setNewName(f.contactPicker.search.trim())}
                    >
                      {newContactLink(f.contactPicker.search.trim())}
                    </Button>
                  ) : (
                    'موردی یافت نشد'
                  )
                }
              />
            </Form.Item>
            <Button onClick={() => f.contactPicker.setNewName('')}>جدید</Button>
          </Space.Compact>
        </Form.Item>
      </Space>

      {/* The rows scroll sideways in their own box: the table's own sideways
          scrolling measures every column again after each key typed. */}
      <div className="document-rows-scroll" style={{ overflowX: 'auto' }}>
        <RowsProvider value={rows.rowsContext}>
          <RowsTable columns={rows.columns} hasRows={rows.hasRows} />
        </RowsProvider>
      </div>
      <Button style={{ marginTop: 8 }} onClick={rows.addRow}>
        افزودن ردیف
      </Button>

      <Space align="start" wrap style={{ marginTop: 16, width: '100%' }}>
        <Card size="small" title="توضیحات این فاکتور" style={{ width: 320 }}>
          <Form.Item name="description" noStyle>
            <Input.TextArea rows={4} aria-label="توضیحات این فاکتور" placeholder="توضیحات (اختیاری)" />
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
                    aria-label="دامنه مالیات"
                    options={[
                      { value: 'invoice', label: 'کل فاکتور' },
                      { value: 'line', label: 'ردیف به ردیف' },
                    ]}
                  />
                </Form.Item>
              )}
              {watched?.tax_enabled && watched?.tax_scope !== 'line' && watched?.tax_mode !== 'fixed' && (
                <Form.Item name="tax_rate" label="نرخ مالیات">
                  <NumberInput min={0} max={100} />
                </Form.Item>
              )}
              {watched?.tax_enabled && watched?.tax_scope !== 'line' && watched?.tax_mode === 'fixed' && (
                <Form.Item name="tax_value" label="مبلغ مالیات">
                  <NumberInput min={0} {...thousands} />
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
                    aria-label="دامنه تخفیف"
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
                      aria-label="نوع تخفیف"
                      options={[
                        { value: 'percent', label: 'درصدی' },
                        { value: 'fixed', label: 'مبلغ ثابت' },
                      ]}
                    />
                  </Form.Item>
                  {watched?.discount_mode === 'fixed' ? (
                    <Form.Item name="discount_value" label="مبلغ تخفیف">
                      <NumberInput min={0} {...thousands} />
                    </Form.Item>
                  ) : (
                    <Form.Item name="discount_rate" label="درصد تخفیف">
                      <NumberInput min={0} max={100} />
                    </Form.Item>
                  )}
                </>
              )}
            </Space>
          </Card>
        )}
        <DocumentSummary
          store={rows.rowsStore}
          options={f.figures.totalsOptions}
          showTax={!!(adjustmentsEnabled && watched?.tax_enabled)}
          showDiscount={!!(adjustmentsEnabled && watched?.discount_enabled)}
          money={f.figures.money}
        />
      </Space>

      <Space wrap style={{ marginTop: 16 }}>
        {!f.head.proforma &&
          (f.head.editing ? (
            <Tooltip title="مشاهده و ثبت پرداخت‌های فاکتور">
              <Button onClick={() => f.payments.setOpen(true)}>پرداخت‌ها</Button>
            </Tooltip>
          ) : (
            <Tooltip title="تعیین شرایط پرداخت قبل از ثبت فاکتور">
              <Button
                type={f.terms.value ? 'primary' : 'default'}
                ghost={!!f.terms.value}
                onClick={() => f.terms.setOpen(true)}
              >
                {termsButtonLabel(f.terms.value)}
              </Button>
            </Tooltip>
          ))}
        <FormOutputButtons disabled={!rows.hasRows} busy={f.submit.busy} onOutput={(o) => void f.submit.save(o)} />
        {f.thankYou.allowed && (
          <Tooltip title={THANK_YOU_TEXTS.tooltip}>
            <Button
              className="thank-you-sms"
              disabled={!f.head.contactId}
              loading={f.thankYou.sending}
              onClick={() => void f.thankYou.send()}
            >
              {THANK_YOU_TEXTS.button}
            </Button>
          </Tooltip>
        )}
        <Tooltip title="کلید میانبر: Ctrl+S">
          <Button type="primary" loading={f.submit.busy} disabled={!rows.hasRows} onClick={() => void f.submit.save()}>
            {f.submit.label}
          </Button>
        </Tooltip>
        <Button onClick={f.submit.leave}>انصراف</Button>
      </Space>

      <LiveTermsModal
        store={rows.rowsStore}
        options={f.figures.totalsOptions}
        open={f.terms.open}
        onClose={() => f.terms.setOpen(false)}
        onSave={f.terms.choose}
        moneyOpts={{ label: f.figures.currencyLabel, precision: f.figures.precision }}
        initialData={f.terms.value}
        hasContact={!!f.head.contactId}
      />
      <BorrowedFormDialogs newProduct={f.newProduct} contactPicker={f.contactPicker} />
      {f.submit.preview}
      {f.head.editing && (
        <DocumentDetailModal
          open={f.payments.open}
          documentId={f.head.documentId}
          initialActiveKey="payments"
          onClose={f.payments.closed}
        />
      )}
    </Form>
  );
  if (f.head.modalMode) return body;
  return (
    <div className="document-form-page">
      <Button onClick={f.submit.leave} style={{ marginBottom: 12 }}>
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
    <Card size="small" title="جمع‌بندی" style={{ width: 320 }} className="document-summary">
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
  // Until the form hands over its question, there is nothing to lose.
  const confirmLeave = useRef<(leave: () => void) => void>((leave) => leave());
  const register = useCallback((confirm: (leave: () => void) => void) => {
    confirmLeave.current = confirm;
  }, []);
  const close = () => confirmLeave.current(onClose);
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
