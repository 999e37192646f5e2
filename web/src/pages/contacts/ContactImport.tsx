// The contact import from a workbook: the guide, then the dialog with the
// counts of the file and the two choices, then one bulk import and its report.
import Alert from 'antd/es/alert';
import Checkbox from 'antd/es/checkbox';
import Modal from 'antd/es/modal';
import { useCallback, useMemo, useState } from 'react';
import { pickExcelFileBytes } from '../../output/fileTransfer';
import { errorText } from '../../formatting/errorText';
import { formatNumber } from '../../formatting/numberFormat';
import { useContactStore } from '../../stores/contactStore';
import {
  CONTACT_IMPORT_TEXTS,
  contactImportReport,
  planContactImport,
  prepareImportRows,
  readContactWorkbook,
  type ImportRow,
} from './contactImport';
import { useKitApp } from '../../components/kitApp';

function Rules({ withNotes }: { withNotes: boolean }) {
  return (
    <ul style={{ paddingInlineStart: 18, margin: 0 }}>
      <li>ستون «نام» الزامی است.</li>
      <li>در ستون «برچسب»، برچسب‌ها را در خط‌های جدا یا با کاما از هم جدا کنید.</li>
      <li>
        {withNotes
          ? 'ستون‌های اختیاری: تلفن، شماره اقتصادی، کد ملی، استان، شهرستان، نشانی، کد پستی، شماره ثبت و یادداشت.'
          : 'ستون‌های دیگر اختیاری‌اند: شماره اقتصادی، کد ملی، استان، شهرستان، نشانی، کد پستی، شماره ثبت.'}
      </li>
    </ul>
  );
}

export function useContactImport({ onImported }: { onImported: () => void }) {
  const { message, modal } = useKitApp();
  const [rows, setRows] = useState<ImportRow[] | null>(null);
  const [skipDuplicates, setSkipDuplicates] = useState(true);
  const [merge, setMerge] = useState(true);
  const [running, setRunning] = useState(false);
  const prepared = useMemo(() => (rows ? prepareImportRows(rows) : null), [rows]);

  const pick = useCallback(async () => {
    try {
      const file = await pickExcelFileBytes();
      if (!file) return;
      const read = await readContactWorkbook(file.bytes);
      if (read.error) return void message.error(read.error);
      if (read.rows.length === 0) return void message.warning(CONTACT_IMPORT_TEXTS.noRows);
      setSkipDuplicates(true);
      setMerge(true);
      setRows(read.rows);
    } catch (error) {
      message.error(errorText(error) || CONTACT_IMPORT_TEXTS.readFailed);
    }
  }, [message]);

  // One function for the screen's life, so that the toolbar holding its
  // button is not drawn again with the list.
  const openGuide = useCallback(
    () =>
      modal.confirm({
        title: 'راهنمای ورود اشخاص از اکسل',
        width: 620,
        okText: 'انتخاب فایل',
        cancelText: 'انصراف',
        content: (
          <div>
            <p>ردیف اول فایل باید عنوان ستون‌ها باشد، مثلاً:</p>
            <p style={{ fontWeight: 600 }}>نام | تلفن | برچسب | ...</p>
            <Rules withNotes={false} />
          </div>
        ),
        onOk: () => void pick(),
      }),
    [modal, pick],
  );

  const start = async () => {
    if (!prepared) return;
    const { prepared: good, failures } = prepared;
    if (good.length === 0 && failures.length > 0) {
      message.error(`هیچ ردیف معتبری نبود. نمونه خطا: ${failures[0].message}`);
      return;
    }
    setRunning(true);
    try {
      const store = useContactStore.getState();
      const plan = planContactImport(good, store.contacts, { skipDuplicates, mergeTags: merge });
      let result = { inserted: 0, updated: 0 };
      if (plan.items.length > 0) result = await store.bulkImportContacts(plan.items);
      await store.fetchContacts().catch(() => undefined);
      onImported();
      setRows(null);
      const report = contactImportReport({ ...result, duplicates: plan.duplicates, invalid: failures.length });
      if (report.warning) message.warning(report.text);
      else message.success(report.text);
    } catch (error) {
      message.error(errorText(error));
    } finally {
      setRunning(false);
    }
  };

  return {
    openGuide,
    dialog: (
      <Modal
        open={rows !== null}
        title="ورود اشخاص از اکسل"
        width={640}
        okText="شروع ورود"
        cancelText="انصراف"
        confirmLoading={running}
        onOk={() => void start()}
        onCancel={() => !running && setRows(null)}
        destroyOnHidden
        className="contact-import-dialog"
      >
        <Alert
          type="info"
          showIcon
          message="راهنمای فایل اکسل"
          description={<Rules withNotes />}
          style={{ marginBottom: 12 }}
        />
        {prepared ? (
          <p className="import-counts">
            {`${formatNumber(prepared.prepared.length)} ردیف معتبر`}
            {prepared.failures.length > 0 ? ` — ${formatNumber(prepared.failures.length)} ردیف نامعتبر` : ''}
          </p>
        ) : null}
        {prepared && prepared.failures.length > 0 ? (
          <ul className="import-failures" style={{ maxHeight: 120, overflow: 'auto' }}>
            {prepared.failures.map((f) => (
              <li key={f.row}>{`ردیف ${formatNumber(f.row)}: ${f.message}`}</li>
            ))}
          </ul>
        ) : null}
        <Checkbox checked={skipDuplicates} onChange={(e) => setSkipDuplicates(e.target.checked)}>
          رد کردن اشخاص تکراری (بر اساس تلفن یا نام)
        </Checkbox>
        <br />
        <Checkbox checked={merge} disabled={skipDuplicates} onChange={(e) => setMerge(e.target.checked)}>
          برای اشخاص موجود، برچسب‌های جدید با قبلی ادغام شود
        </Checkbox>
      </Modal>
    ),
  };
}
