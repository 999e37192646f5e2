// Printing, or saving as PDF, a sheet of barcode labels for chosen products.
import Button from 'antd/es/button';
import NumberInput from '../../components/NumberInput';
import Modal from 'antd/es/modal';
import Switch from 'antd/es/switch';
import Table from 'antd/es/table';
import { useEffect, useState } from 'react';
import type { Product } from '../../services/products';
import { errorText } from '../../formatting/errorText';
import { printHtml } from '../../output/printHtml';
import { formatNumber } from '../../formatting/numberFormat';
import { useSettingsStore } from '../../stores/settingsStore';
import { renderHtmlToPdf, savePdfBlob } from '../../output/pdf';
import { buildBarcodeLabelsHtml, labelCount, type LabelItem } from './productOutput';
import { useKitApp } from '../../components/kitApp';

const AT_LEAST_ONE = 'تعداد لیبل باید حداقل ۱ باشد';

export function BarcodeLabelsModal({
  open,
  products,
  onClose,
}: {
  open: boolean;
  products: Product[];
  onClose: () => void;
}) {
  const { message } = useKitApp();
  const settings = {
    w: useSettingsStore((s) => s.barcodeLabelWidthMm),
    h: useSettingsStore((s) => s.barcodeLabelHeightMm),
    currency: useSettingsStore((s) => s.currencyLabel),
  };
  const [items, setItems] = useState<LabelItem[]>([]);
  const [showPrice, setShowPrice] = useState(true);
  const [columnLayout, setColumnLayout] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (open) setItems(products.map((p) => ({ code: p.code, name: p.name, sale_price: p.sale_price, quantity: 1 })));
  }, [open, products]);

  const total = labelCount(items);
  const html = () =>
    buildBarcodeLabelsHtml(items, {
      showPrice,
      currencyLabel: settings.currency,
      labelWidthMm: settings.w,
      labelHeightMm: settings.h,
      columnLayout,
    });

  const print = async () => {
    if (total === 0) return void message.warning(AT_LEAST_ONE);
    try {
      await printHtml(html());
    } catch (error) {
      message.error(errorText(error) || 'چاپ لیبل انجام نشد');
    }
  };
  const pdf = async () => {
    if (total === 0) return void message.warning(AT_LEAST_ONE);
    setBusy(true);
    try {
      const result = await savePdfBlob(await renderHtmlToPdf(html()), 'barcode-labels.pdf');
      if (result.saved) message.success('فایل PDF ذخیره شد');
    } catch (error) {
      message.error(errorText(error) || 'تولید PDF انجام نشد');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      open={open}
      title="چاپ لیبل بارکد کالا"
      width={640}
      onCancel={onClose}
      destroyOnHidden
      className="barcode-labels-dialog"
      footer={[
        <Button key="close" onClick={onClose}>
          بستن
        </Button>,
        <Button key="pdf" loading={busy} onClick={() => void pdf()}>
          دانلود PDF
        </Button>,
        <Button key="print" type="primary" onClick={() => void print()}>
          چاپ
        </Button>,
      ]}
    >
      <div style={{ display: 'flex', gap: 24, marginBottom: 12 }}>
        <label>
          <Switch checked={showPrice} onChange={setShowPrice} aria-label="نمایش قیمت روی لیبل" /> نمایش قیمت روی لیبل
        </label>
        <label>
          <Switch checked={columnLayout} onChange={setColumnLayout} aria-label="چاپ تکستونی" /> چاپ تکستونی (مخصوص لیبل
          پرینتر)
        </label>
      </div>
      <Table<LabelItem>
        rowKey={(r) => r.code}
        size="small"
        pagination={false}
        scroll={{ y: 320 }}
        dataSource={items}
        columns={[
          { title: 'کد', dataIndex: 'code' },
          { title: 'نام', dataIndex: 'name' },
          {
            title: 'تعداد لیبل',
            key: 'q',
            render: (_, r, i) => (
              <NumberInput
                aria-label={`تعداد لیبل ${r.name}`}
                min={0}
                precision={0}
                value={r.quantity}
                onChange={(v) =>
                  setItems((list) =>
                    list.map((it, j) => (j === i ? { ...it, quantity: Math.max(0, Math.floor(Number(v) || 0)) } : it)),
                  )
                }
              />
            ),
          },
        ]}
      />
      <div style={{ marginTop: 8 }} className="label-total">{`مجموع لیبل‌ها: ${formatNumber(total)}`}</div>
    </Modal>
  );
}
