// The import of an older product's backup: pick the file, look at its
// preview, then merge it into the data or replace the data with it. A
// replacing import first says what it removes; the result comes as one report
// of what was taken and what was left out, row by row.
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Descriptions from 'antd/es/descriptions';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Progress from 'antd/es/progress';
import Radio from 'antd/es/radio';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import { useEffect, useState } from 'react';
import { errorText } from '../../formatting/errorText';
import * as legacyImport from '../../services/legacyImport';
import type { ImportMode, ImportPreview, ImportReport } from '../../services/legacyImport';
import { exitProgram } from '../../services/system';
import { usesBrowserFiles } from '../../output/fileTransfer';
import { isBuilt } from '../../transport/commandClient';
import {
  fileSizeText,
  progressLine,
  REPLACED,
  reportLines,
  sourceKindLabel,
  TABLE_LABELS,
  type ProgressLine,
} from './legacyImportLogic';
import type { Notify } from './settingsLogic';
import { useKitApp } from '../../components/kitApp';

const { Text } = Typography;

/** While `active`, the stage and share of the import under way, asked for a few times a second. */
function useImportProgress(active: boolean): ProgressLine | null {
  const [line, setLine] = useState<ProgressLine | null>(null);
  useEffect(() => {
    if (!active || !isBuilt('get_import_progress')) {
      setLine(null);
      return;
    }
    let stopped = false;
    const ask = async () => {
      try {
        const p = await legacyImport.importProgress();
        if (!stopped) setLine(progressLine(p));
      } catch {
        // A missed answer is followed by the next one.
      }
    };
    void ask();
    const timer = window.setInterval(() => void ask(), 300);
    return () => {
      stopped = true;
      window.clearInterval(timer);
    };
  }, [active]);
  return line;
}

function ReportDialog({ report, onClose, notify }: { report: ImportReport; onClose: () => void; notify: Notify }) {
  const lines = reportLines(report.imported_tables, report.refused_tables, TABLE_LABELS);
  const close = async () => {
    try {
      await exitProgram();
    } catch (error) {
      notify.error(errorText(error) || 'بستن برنامه انجام نشد؛ لطفاً به‌صورت دستی برنامه را ببندید.');
    }
  };
  return (
    <Modal
      open
      centered
      width={720}
      mask={{ closable: false }}
      keyboard={false}
      closable={!report.success}
      onCancel={onClose}
      title={report.success ? 'ورود داده با موفقیت انجام شد' : 'ورود داده با خطا همراه بود'}
      footer={[
        report.success ? null : (
          <Button key="close" onClick={onClose}>
            بستن
          </Button>
        ),
        <Button key="exit" type="primary" onClick={() => void close()}>
          بستن برنامه
        </Button>,
      ]}
    >
      <div className="legacy-import-report">
        <Alert type={report.success ? 'success' : 'warning'} showIcon title={report.message} />
        <p>برای اعمال کامل تغییرات، لازم است برنامه بسته شود و مجدداً اجرا کنید.</p>
        <Table
          size="small"
          rowKey="table"
          pagination={false}
          dataSource={lines}
          locale={{ emptyText: 'ردیفی وارد نشد' }}
          columns={[
            { title: 'جدول', dataIndex: 'label' },
            { title: 'واردشده', dataIndex: 'taken', align: 'center' },
            { title: 'واردنشده', dataIndex: 'refused', align: 'center' },
          ]}
        />
        {report.refusals.length > 0 ? (
          <>
            <Text strong>ردیف‌های واردنشده</Text>
            <Table
              size="small"
              className="legacy-import-refusals"
              rowKey={(r) => `${r.table}:${r.line}:${r.reason}`}
              pagination={{ pageSize: 8, hideOnSinglePage: true }}
              dataSource={report.refusals}
              columns={[
                { title: 'جدول', dataIndex: 'table', render: (t: string) => TABLE_LABELS[t] ?? t },
                { title: 'سطر فایل', dataIndex: 'line', align: 'center' },
                { title: 'علت', dataIndex: 'reason' },
              ]}
            />
          </>
        ) : null}
        {report.warnings.length > 0 ? (
          <Alert
            type="info"
            title="هشدارها"
            description={
              <ul>
                {report.warnings.map((w) => (
                  <li key={w}>{w}</li>
                ))}
              </ul>
            }
          />
        ) : null}
        {report.errors.length > 0 ? (
          <Alert
            type="error"
            title="خطاها"
            description={
              <ul>
                {report.errors.slice(0, 20).map((w, i) => (
                  <li key={i}>{w}</li>
                ))}
              </ul>
            }
          />
        ) : null}
      </div>
    </Modal>
  );
}

const TYPED_PATH_LABEL = 'مسیر کامل فایل پشتیبان روی این رایانه';
const TYPED_PATH_HELP =
  'برنامه در مرورگر باز است و پنجره انتخاب فایل ندارد؛ مسیر فایل پشتیبان (با پسوند sql یا db) را بنویسید.';

export function LegacyImportPanel({ notify }: { notify: Notify }) {
  const { message } = useKitApp();
  const [path, setPath] = useState('');
  const [preview, setPreview] = useState<ImportPreview | null>(null);
  const [mode, setMode] = useState<ImportMode>('merge');
  const [previewing, setPreviewing] = useState(false);
  const [running, setRunning] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [report, setReport] = useState<ImportReport | null>(null);
  const progress = useImportProgress(previewing || running);
  if (!isBuilt('preview_import') || !isBuilt('run_import')) return null;
  const here = legacyImport.importRunsHere();
  // A browser has no file dialog of the program's own: the path is typed, as
  // a restore asks for it.
  const typing = usesBrowserFiles();

  const pick = async () => {
    try {
      const chosen = await legacyImport.pickImportFile();
      if (chosen) {
        setPath(chosen);
        setPreview(null);
      }
    } catch (error) {
      notify.error(errorText(error) || 'انتخاب فایل انجام نشد');
    }
  };
  const look = async () => {
    if (!path.trim()) {
      void message.warning(typing ? 'مسیر فایل را وارد کنید' : 'ابتدا فایل را انتخاب کنید');
      return;
    }
    setPreviewing(true);
    try {
      setPreview(await legacyImport.previewImport(path.trim()));
    } catch (error) {
      setPreview(null);
      notify.error(errorText(error) || 'پیش‌نمایش ناموفق بود');
    } finally {
      setPreviewing(false);
    }
  };
  const run = async () => {
    setConfirming(false);
    if (!path.trim()) {
      void message.warning(typing ? 'مسیر فایل را وارد کنید' : 'ابتدا فایل را انتخاب کنید');
      return;
    }
    setRunning(true);
    try {
      setReport(await legacyImport.runImport(path.trim(), mode));
    } catch (error) {
      notify.error(errorText(error) || 'ورود داده ناموفق بود');
    } finally {
      setRunning(false);
    }
  };

  return (
    <div className="legacy-import" style={{ marginBottom: 16 }}>
      <Text strong>ورود از Quenlix</Text>
      <p>
        فایل پشتیبان Quenlix با پسوند <Text code>.sql</Text> (از قسمت تنظیمات سایت Quenlix تهیه کرده‌اید) یا فایل{' '}
        <Text code>.db</Text> OrvandiMax را انتخاب کنید. برای فایل SQL ابتدا پیش‌نمایش بگیرید، سپس ورود را با حالت ادغام
        یا جایگزینی اجرا کنید.
      </p>
      {!here ? (
        <Alert
          type="info"
          showIcon
          style={{ marginBottom: 8 }}
          title="ورود داده روی دستگاه سرور انجام می‌شود؛ آن را در برنامه‌ی همان دستگاه اجرا کنید."
        />
      ) : null}
      {typing ? (
        <div className="legacy-import-typed" style={{ marginBottom: 8 }}>
          <label htmlFor="legacy-import-typed-path">{TYPED_PATH_LABEL}</label>
          <Input
            id="legacy-import-typed-path"
            dir="ltr"
            value={path}
            style={{ maxWidth: 480, display: 'block' }}
            onChange={(e) => {
              setPath(e.target.value);
              setPreview(null);
            }}
            onPressEnter={() => void look()}
          />
          <Text type="secondary" style={{ fontSize: 12 }}>
            {TYPED_PATH_HELP}
          </Text>
        </div>
      ) : null}
      <div style={{ display: 'flex', gap: 8 }}>
        {isBuilt('pick_import_file') && !typing ? <Button onClick={() => void pick()}>انتخاب فایل</Button> : null}
        <Button type="primary" disabled={!path.trim()} loading={previewing} onClick={() => void look()}>
          پیش‌نمایش
        </Button>
      </div>
      {progress ? (
        <div className="legacy-import-progress" style={{ marginTop: 8 }}>
          <Text>{progress.label}</Text>
          <Progress percent={progress.percent} showInfo={false} size="small" />
        </div>
      ) : null}
      {path && !typing ? (
        <div className="legacy-import-path" dir="ltr" style={{ marginTop: 4, fontSize: 12 }}>
          {path}
        </div>
      ) : null}
      {preview ? (
        <div className="legacy-import-preview" style={{ marginTop: 8 }}>
          <Descriptions bordered size="small" column={1}>
            <Descriptions.Item label="نوع منبع">
              <Tag color="blue">{sourceKindLabel(preview.source_kind)}</Tag>
            </Descriptions.Item>
            <Descriptions.Item label="حجم فایل">{fileSizeText(preview.file_size_bytes)}</Descriptions.Item>
            {preview.store_name ? <Descriptions.Item label="فروشگاه">{preview.store_name}</Descriptions.Item> : null}
            {preview.store_id ? <Descriptions.Item label="شناسه فروشگاه">{preview.store_id}</Descriptions.Item> : null}
            <Descriptions.Item label="قابل ورود">
              {preview.can_import ? <Tag color="green">بله</Tag> : <Tag color="red">خیر</Tag>}
            </Descriptions.Item>
          </Descriptions>
          {preview.warnings.length > 0 ? (
            <Alert
              type="warning"
              style={{ margin: '8px 0' }}
              title="هشدارها"
              description={
                <ul>
                  {preview.warnings.map((w) => (
                    <li key={w}>{w}</li>
                  ))}
                </ul>
              }
            />
          ) : null}
          <Table
            size="small"
            rowKey="table"
            pagination={false}
            style={{ margin: '8px 0' }}
            dataSource={preview.table_counts}
            locale={{ emptyText: 'ردیفی شناسایی نشد' }}
            columns={[
              { title: 'جدول', dataIndex: 'label' },
              { title: 'نام فنی', dataIndex: 'table' },
              { title: 'تعداد ردیف', dataIndex: 'count', align: 'center' },
            ]}
          />
          <div style={{ display: 'flex', gap: 12, alignItems: 'center' }}>
            <span>حالت ورود:</span>
            <Radio.Group
              aria-label="حالت ورود"
              value={mode}
              onChange={(e) => setMode(e.target.value)}
              options={[
                { value: 'merge', label: 'ادغام با داده فعلی' },
                { value: 'replace', label: 'جایگزینی کامل' },
              ]}
            />
            <Button
              type="primary"
              disabled={!preview.can_import || !here}
              loading={running}
              onClick={() => (mode === 'replace' ? setConfirming(true) : void run())}
            >
              {running ? 'در حال ورود داده…' : 'اجرای ورود داده'}
            </Button>
          </div>
        </div>
      ) : null}
      <Modal
        open={confirming}
        width={560}
        title="جایگزینی کامل داده‌ها"
        onCancel={() => setConfirming(false)}
        footer={[
          <Button key="cancel" onClick={() => setConfirming(false)}>
            انصراف
          </Button>,
          <Button key="replace" danger type="primary" onClick={() => void run()}>
            حذف و جایگزینی
          </Button>,
        ]}
      >
        <div className="legacy-import-confirm">
          <Alert
            type="warning"
            showIcon
            title="پیش از ورود، این داده‌ها از پایگاه داده حذف می‌شوند:"
            description="یک نسخه‌ی پشتیبان خودکار کنار فایل دیتابیس ساخته می‌شود."
          />
          <ul>
            {REPLACED.map((c) => (
              <li key={c}>{c}</li>
            ))}
          </ul>
          <p>کاربران، نقش‌ها، تنظیمات، حساب‌های بانکی و صندوق و چک‌های بدون طرف‌حساب باقی می‌مانند.</p>
        </div>
      </Modal>
      {report ? <ReportDialog report={report} onClose={() => setReport(null)} notify={notify} /> : null}
    </div>
  );
}
