// The product import from a workbook: the guide, then the dialog with the
// counts of the file, then the run that adds the rows one by one.
import Alert from 'antd/es/alert';
import Checkbox from 'antd/es/checkbox';
import Modal from 'antd/es/modal';
import { useMemo, useState } from 'react';
import { errorText } from '../../formatting/errorText';
import { useProductStore } from '../../stores/productStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { pickExcelFileBytes } from '../../output/fileTransfer';
import {
  countImportDuplicates,
  importReport,
  prepareProductImportRows,
  readProductWorkbook,
  runProductImport,
  type ReadRow,
} from './productImport';
import { useKitApp } from '../../components/kitApp';

function Guide() {
  return (
    <ul style={{ paddingInlineStart: 18, margin: 0 }}>
      <li>
        ردیف اول باید عنوان‌های «نوع محصول» | «نام» | «واحد» | «قیمت خرید» | «قیمت فروش» | «موجودی» را داشته باشد.
      </li>
      <li>ستون «کد» اختیاری است؛ اگر نباشد کدها خودکار ساخته می‌شوند.</li>
      <li>ستون نوع فقط «کالا» یا «خدمات» می‌پذیرد.</li>
      <li>برای خدمات، قیمت خرید و موجودی را خالی بگذارید.</li>
      <li>ردیف اول (عنوان‌ها) وارد نمی‌شود.</li>
    </ul>
  );
}

export function ProductImportFlow({ guideOpen, onCloseGuide }: { guideOpen: boolean; onCloseGuide: () => void }) {
  const { message } = useKitApp();
  const [rows, setRows] = useState<ReadRow[] | null>(null);
  const [skipNames, setSkipNames] = useState(true);
  const [running, setRunning] = useState(false);
  const products = useProductStore((s) => s.products);
  const codeMode = useSettingsStore((s) => s.productCodeMode);

  const pick = async () => {
    onCloseGuide();
    try {
      const file = await pickExcelFileBytes();
      if (!file) return;
      const read = await readProductWorkbook(file.bytes);
      if (read.error) return void message.error(read.error);
      if (read.rows.length === 0) return void message.warning('ردیفی برای ورود یافت نشد');
      setSkipNames(true);
      setRows(read.rows);
    } catch (error) {
      message.error(errorText(error) || 'خواندن فایل اکسل ناموفق بود');
    }
  };

  const prepared = useMemo(() => (rows ? prepareProductImportRows(rows) : null), [rows]);
  const dup = useMemo(
    () =>
      prepared
        ? countImportDuplicates(prepared.prepared, products, skipNames)
        : { codeDuplicates: 0, nameDuplicates: 0 },
    [prepared, products, skipNames],
  );

  const start = async () => {
    if (!prepared) return;
    if (prepared.prepared.length === 0 && prepared.failures.length > 0) {
      message.error(`هیچ ردیف معتبری نبود. نمونه خطا: ${prepared.failures[0].message}`);
      return;
    }
    setRunning(true);
    try {
      const store = useProductStore.getState();
      const { counts } = await runProductImport(prepared.prepared, prepared.failures.length, skipNames, {
        products: store.products,
        codeMode,
        generateCode: (start) => store.generateProductCode(start),
        addProduct: (p) => store.addProduct(p),
      });
      await store.fetchProducts().catch(() => undefined);
      setRows(null);
      const report = importReport(counts);
      if (report.warning) message.warning(report.text);
      else message.success(report.text);
    } catch (error) {
      message.error(errorText(error) || 'ورود از اکسل ناموفق بود');
    } finally {
      setRunning(false);
    }
  };

  let line = '';
  if (rows && prepared) {
    line = `${rows.length} ردیف خوانده شد — ${prepared.prepared.length} معتبر، ${prepared.failures.length} نامعتبر`;
    if (dup.codeDuplicates > 0) line += `، ${dup.codeDuplicates} کد تکراری رد می‌شود`;
    if (skipNames && dup.nameDuplicates > 0) line += `، ${dup.nameDuplicates} نام تکراری رد می‌شود`;
  }

  return (
    <>
      <Modal
        open={guideOpen}
        title="راهنمای ورود از اکسل"
        width={560}
        okText="انتخاب فایل"
        cancelText="انصراف"
        onOk={() => void pick()}
        onCancel={onCloseGuide}
      >
        <Guide />
      </Modal>
      <Modal
        open={rows !== null}
        title="ورود از اکسل"
        width={600}
        okText="شروع ورود"
        cancelText="انصراف"
        confirmLoading={running}
        closable={!running}
        mask={{ closable: !running }}
        cancelButtonProps={{ disabled: running }}
        onOk={() => void start()}
        onCancel={() => !running && setRows(null)}
        className="product-import-dialog"
      >
        <Alert type="info" title="راهنمای فایل اکسل" description={<Guide />} style={{ marginBottom: 12 }} />
        <p className="import-counts">{line}</p>
        <Checkbox checked={skipNames} onChange={(e) => setSkipNames(e.target.checked)}>
          رد کردن نام‌های تکراری (با لیست فعلی یا داخل فایل)
        </Checkbox>
        <p style={{ marginTop: 8, color: 'var(--orv-text-secondary)' }}>
          کدهای تکراری همیشه رد می‌شوند و ورود ردیف‌های سالم بعدی ادامه پیدا می‌کند.
        </p>
      </Modal>
    </>
  );
}
