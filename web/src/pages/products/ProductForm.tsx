// Creating and editing one product or service; the FIFO cost layers of an
// existing good come with their own sale prices (CostLayerPanel).
import DigitInput from '../../components/DigitInput';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import AutoComplete from 'antd/es/auto-complete';
import Radio from 'antd/es/radio';
import Space from 'antd/es/space';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import { productHasInvoiceUsage } from '../../services/products';
import { errorText } from '../../formatting/errorText';
import { useProductStore } from '../../stores/productStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { CostLayerPanel } from './CostLayerPanel';
import {
  applyMarkup,
  codeTaken,
  distinctUnits,
  PRODUCT_TEXTS,
  productPayload,
  validateProductInput,
  type ProductFormValues,
} from './productsLogic';
import { useKitApp } from '../../components/kitApp';

type Props = {
  modalMode?: boolean;
  productId?: number;
  initialName?: string;
  onSuccess?: (newId?: number) => void;
  onCancel?: () => void;
};

const thousands = {
  formatter: (v: unknown) => `${v ?? ''}`.replace(/\B(?=(\d{3})+(?!\d))/g, ','),
  parser: (v: string | undefined) => Number((v ?? '').replace(/,/g, '')) as unknown as 0,
};

type Values = ProductFormValues & { start_code?: number | null };

// A product used on saved invoices becomes a service only once the user has read what that leaves behind.
const confirmToService = (modal: ReturnType<typeof useKitApp>['modal']) =>
  new Promise<boolean>((resolve) => {
    modal.confirm({
      title: 'تبدیل کالا به خدمات',
      content: (
        <div>
          <p>این کالا در فاکتورهای ثبت‌شده استفاده شده است. با تبدیل به «خدمات»:</p>
          <ul>
            <li>فاکتورهای جدید روی این آیتم موجودی را کم/زیاد نمی‌کنند.</li>
            <li>موجودی فعلی پاک نمی‌شود و ممکن است با تاریخچه فاکتورها ناهماهنگ بهنظر برسد.</li>
            <li>گزارش‌های بهای تمام‌شده و موجودی برای این آیتم غیرقابل اتکا خواهند شد.</li>
          </ul>
          <p>مطمئن هستید؟</p>
        </div>
      ),
      okText: 'بله، تبدیل کن',
      okButtonProps: { danger: true },
      cancelText: 'انصراف',
      onOk: () => resolve(true),
      onCancel: () => resolve(false),
    });
  });

export function ProductForm({ modalMode = false, productId: propId, initialName, onSuccess, onCancel }: Props) {
  const { message, modal } = useKitApp();
  const navigate = useNavigate();
  const params = useParams();
  const productId = propId ?? (params.id ? Number(params.id) : undefined);
  const editing = productId !== undefined && productId > 0;
  const products = useProductStore((s) => s.products);
  const product = editing ? products.find((p) => p.id === productId) : undefined;
  const manual = useSettingsStore((s) => s.productCodeMode) === 'manual';
  const precision = useSettingsStore((s) => s.stockQtyPrecision);
  const [form] = Form.useForm<Values>();
  const itemType = Form.useWatch('item_type', form);
  const service = itemType === 'service';
  const [markupMode, setMarkupMode] = useState<'percent' | 'fixed'>('percent');
  const [markup, setMarkup] = useState<number | null>(null);
  const [saving, setSaving] = useState(false);
  const heldCode = useRef<string | null>(null);
  const [firstProduct, setFirstProduct] = useState(false);
  const codeRef = useRef<{ focus: () => void } | null>(null);
  const units = useMemo(() => distinctUnits(products).map((u) => ({ value: u })), [products]);

  useEffect(() => {
    void (async () => {
      let list = products;
      try {
        list = await useProductStore.getState().fetchProducts();
      } catch {
        // the list error shows on the list screen
      }
      if (editing) return;
      const first = list.length === 0;
      setFirstProduct(first);
      if (!manual && !first) {
        try {
          heldCode.current = await useProductStore.getState().generateProductCode(null);
        } catch {
          heldCode.current = null;
        }
      }
    })();
    if (!editing && initialName) form.setFieldValue('name', initialName);
    if (!editing && manual) setTimeout(() => codeRef.current?.focus(), 50);
    // Prepares the form once as it opens, from the list and the props as they are then.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (!product) return;
    form.setFieldsValue({
      code: product.code,
      name: product.name,
      item_type: product.item_type || 'good',
      unit: product.unit ?? '',
      sale_price: product.sale_price,
      purchase_price: product.purchase_price,
      initial_stock: product.initial_stock ?? 0,
      reorder_point: product.reorder_point ?? 0,
      note: product.note ?? '',
    });
  }, [product, form]);

  const leave = () => (modalMode ? onCancel?.() : navigate('/products'));

  const applyCalc = () => {
    const r = applyMarkup(form.getFieldValue('purchase_price'), markup, markupMode);
    if ('warning' in r) {
      message.warning(r.warning);
      return;
    }
    form.setFieldValue('sale_price', r.price);
    message.success('قیمت فروش محاسبه شد');
  };

  const save = async () => {
    const values = form.getFieldsValue(true) as Values;
    const problems = validateProductInput(values);
    const fields = Object.entries(problems).map(([name, text]) => ({ name: name as keyof Values, errors: [text] }));
    if (!editing && !manual && firstProduct && !values.start_code)
      fields.push({ name: 'start_code', errors: [PRODUCT_TEXTS.startCodeRequired] });
    if (!editing && manual) {
      const code = String(values.code ?? '').trim();
      if (!code) fields.push({ name: 'code', errors: [PRODUCT_TEXTS.codeRequired] });
      else if (codeTaken(products, code)) fields.push({ name: 'code', errors: [PRODUCT_TEXTS.codeTaken] });
    }
    if (fields.length > 0) {
      form.setFields(fields);
      return;
    }
    setSaving(true);
    try {
      const store = useProductStore.getState();
      let code: string;
      if (editing) code = product?.code ?? '';
      else if (manual) code = String(values.code ?? '').trim();
      else if (firstProduct) code = await store.generateProductCode(String(values.start_code));
      else code = heldCode.current ?? (await store.generateProductCode(null));
      const payload = productPayload(values, code);
      if (editing && product && product.item_type !== 'service' && payload.item_type === 'service') {
        let used = false;
        try {
          used = await productHasInvoiceUsage(product.id);
        } catch {
          used = false;
        }
        if (used && !(await confirmToService(modal))) return;
      }
      if (editing) {
        await store.updateProduct(productId!, payload);
        message.success('آیتم با موفقیت بروزرسانی شد');
        if (modalMode) onSuccess?.();
        else navigate('/products');
      } else {
        const id = await store.addProduct(payload);
        message.success('آیتم با موفقیت اضافه شد');
        if (modalMode) {
          onSuccess?.(id);
          form.resetFields();
        } else navigate('/products');
      }
    } catch (error) {
      message.error(errorText(error));
    } finally {
      setSaving(false);
    }
  };

  const onTypeChange = (type: string) => {
    if (type === 'service') form.setFieldsValue({ purchase_price: 0, initial_stock: 0, reorder_point: 0 });
  };

  const step = precision > 0 ? 10 ** -precision : 1;

  return (
    <div className="product-form">
      {!modalMode ? (
        <Button style={{ marginBottom: 12 }} onClick={() => navigate('/products')}>
          بازگشت
        </Button>
      ) : null}
      <Form
        form={form}
        name="product"
        layout="vertical"
        initialValues={{ item_type: 'good', purchase_price: 0, sale_price: 0, initial_stock: 0, reorder_point: 0 }}
      >
        <Card size="small" title="اطلاعات پایه" style={{ marginBottom: 12 }}>
          <Space wrap align="start" size={16}>
            <Form.Item name="item_type" label="نوع" rules={[{ required: true, message: 'نوع الزامی است' }]}>
              <Radio.Group
                aria-label="نوع"
                optionType="button"
                onChange={(e) => onTypeChange(e.target.value)}
                options={[
                  { value: 'good', label: 'کالا' },
                  { value: 'service', label: 'خدمات' },
                ]}
              />
            </Form.Item>
            {!editing && manual ? (
              <Form.Item
                name="code"
                label="کد کالا"
                validateTrigger={['onChange', 'onBlur']}
                rules={[
                  { required: true, message: PRODUCT_TEXTS.codeRequired },
                  {
                    validator: (_, v) =>
                      v && codeTaken(products, String(v))
                        ? Promise.reject(new Error(PRODUCT_TEXTS.codeTaken))
                        : Promise.resolve(),
                  },
                ]}
              >
                <DigitInput
                  ref={(el) => {
                    codeRef.current = el;
                  }}
                  placeholder="کد را تایپ کنید یا بارکد را اسکن کنید"
                  onBlur={(e) => form.setFieldValue('code', e.target.value.trim())}
                  onPressEnter={(e) => {
                    e.preventDefault();
                    form.setFieldValue('code', (e.target as HTMLInputElement).value.trim());
                    void form.validateFields(['code']).catch(() => undefined);
                    document.getElementById('product_name')?.focus();
                  }}
                />
              </Form.Item>
            ) : null}
            {!editing && !manual && firstProduct ? (
              <Form.Item
                name="start_code"
                label="کد شروع اولین آیتم"
                rules={[{ required: true, message: 'کد شروع الزامی است' }]}
              >
                <NumberInput min={1} precision={0} placeholder="مثال: 1000" />
              </Form.Item>
            ) : null}
            <Form.Item
              name="name"
              label="نام"
              rules={[{ required: true, message: PRODUCT_TEXTS.nameRequired }]}
              style={{ minWidth: 280 }}
            >
              <Input placeholder="نام کالا یا خدمات" />
            </Form.Item>
            <Form.Item name="unit" label="واحد">
              <AutoComplete options={units} placeholder="عدد، ساعت، ..." style={{ width: 160 }} />
            </Form.Item>
          </Space>
          <Form.Item name="note" label="یادداشت" help="فقط برای استفاده داخلی فروشگاه — در فاکتور چاپ نمی‌شود">
            <Input.TextArea rows={2} placeholder="یادداشت داخلی (اختیاری)" />
          </Form.Item>
        </Card>
        <Card size="small" title="قیمت‌ها" style={{ marginBottom: 12 }}>
          <Space wrap align="start" size={16}>
            <Form.Item
              name="purchase_price"
              label="قیمت خرید"
              help="قیمت مرجع — ورود واقعی از فاکتور خرید در لایه‌های زیر ثبت می‌شود"
            >
              <NumberInput min={0} precision={0} disabled={service} style={{ width: 200 }} {...thousands} />
            </Form.Item>
            {!service ? (
              <Form.Item label="محاسبه قیمت فروش از روی قیمت خرید">
                <Space.Compact>
                  <Radio.Group
                    aria-label="محاسبه قیمت فروش از روی قیمت خرید"
                    value={markupMode}
                    onChange={(e) => setMarkupMode(e.target.value)}
                    optionType="button"
                    options={[
                      { value: 'percent', label: 'درصد (%)' },
                      { value: 'fixed', label: 'مبلغ ثابت' },
                    ]}
                  />
                  <NumberInput
                    aria-label="مقدار افزوده"
                    value={markup}
                    onChange={(v) => setMarkup(v as number | null)}
                    precision={markupMode === 'percent' ? 2 : 0}
                    placeholder={markupMode === 'percent' ? 'مثلاً 20' : 'مثلاً 50000'}
                    onPressEnter={applyCalc}
                    style={{ width: 130 }}
                  />
                  <Button onClick={applyCalc}>اعمال</Button>
                </Space.Compact>
              </Form.Item>
            ) : null}
            <Form.Item
              name="sale_price"
              label="قیمت فروش"
              rules={[{ required: true, message: PRODUCT_TEXTS.saleRequired }]}
              help="قیمت پیش‌فرض — برای هر لایه خرید می‌توانید قیمت جدا تنظیم کنید"
            >
              <NumberInput min={0} precision={0} style={{ width: 200 }} {...thousands} />
            </Form.Item>
          </Space>
        </Card>
        <Card size="small" title="موجودی" style={{ marginBottom: 12 }}>
          <Space wrap align="start" size={16}>
            <Form.Item
              name="initial_stock"
              label="موجودی اولیه"
              help={
                service
                  ? 'خدمات موجودی ندارند'
                  : editing
                    ? 'تغییر این مقدار به‌صورت اصلاح موجودی در کاردکس ثبت می‌شود'
                    : 'تعداد اولیه کالا در انبار'
              }
            >
              <NumberInput precision={precision} step={step} disabled={service} style={{ width: 160 }} />
            </Form.Item>
            <Form.Item
              name="reorder_point"
              label="نقطه سفارش"
              help={service ? 'خدمات نقطه سفارش ندارند' : 'حداقل موجودی برای هشدار سفارش'}
            >
              <NumberInput min={0} precision={0} disabled={service} style={{ width: 160 }} />
            </Form.Item>
          </Space>
        </Card>
        {editing && product && product.item_type !== 'service' ? <CostLayerPanel productId={product.id} /> : null}
        <Space style={{ marginTop: 12 }}>
          <Button type="primary" loading={saving} onClick={() => void save()}>
            {editing ? 'بروزرسانی' : 'ذخیره'}
          </Button>
          <Button onClick={leave}>انصراف</Button>
        </Space>
      </Form>
    </div>
  );
}

export default ProductForm;
