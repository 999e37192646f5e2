import { ReloadOutlined } from '../../components/icons';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Empty from 'antd/es/empty';
import Input from 'antd/es/input';
import Table from 'antd/es/table';
import { ToneTag } from '../../components/ToneTag';
import theme from 'antd/es/theme';
import type { GlobalToken } from 'antd/es/theme/interface';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import type { UserActivity } from '../../services/users';
import { useUsersStore } from '../../stores/usersStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { errorText } from '../../formatting/errorText';
import { activitySheet, activityTotals, matchesSearch } from './usersLogic';
import { buildStyledWorkbook, saveWorkbookWithDialog, todayStamp } from '../../output/excelStyle';
import { useKitApp } from '../../components/kitApp';

// Each figure takes its colours from one of the theme's palettes: the lightest
// shade (the darkest in the dark theme) behind, a middle one for the border and
// a strong one for the label, so the card reads in both themes.
const FIGURES = [
  { key: 'invoices', label: 'کل فاکتورها', palette: 'blue' },
  { key: 'sales', label: 'کل فروش', palette: 'green' },
  { key: 'proformas', label: 'پیش‌فاکتورها', palette: 'cyan' },
  { key: 'converted', label: 'تبدیل به فروش', palette: 'gold' },
  { key: 'products', label: 'محصولات', palette: 'purple' },
  { key: 'contacts', label: 'اشخاص', palette: 'orange' },
] as const;

type Palette = (typeof FIGURES)[number]['palette'];
const shade = (token: GlobalToken, palette: Palette, step: 1 | 5 | 8 | 9) =>
  String(token[`${palette}${step}` as keyof GlobalToken]);

const byNumber = (pick: (r: UserActivity) => number) => (a: UserActivity, b: UserActivity) =>
  (Number(pick(a)) || 0) - (Number(pick(b)) || 0);

export function ActivityReportPanel() {
  const { message } = useKitApp();
  const rows = useUsersStore((s) => s.activityReport);
  const currencyLabel = useSettingsStore((s) => s.currencyLabel);
  const currencyPrecision = useSettingsStore((s) => s.currencyPrecision);
  const [loading, setLoading] = useState(false);
  const [search, setSearch] = useState('');
  const { token } = theme.useToken();
  const dark = useSettingsStore((s) => s.theme) === 'dark';

  const load = useCallback(async () => {
    setLoading(true);
    try {
      await useUsersStore.getState().fetchActivityReport();
    } catch (error) {
      message.error(errorText(error) || 'خطا در بارگذاری گزارش');
    } finally {
      setLoading(false);
    }
  }, [message]);

  useEffect(() => {
    void load();
  }, [load]);

  const totals = useMemo(() => activityTotals(rows), [rows]);
  const shown = useMemo(() => rows.filter((r) => matchesSearch(r, search)), [rows, search]);

  const [exporting, setExporting] = useState(false);
  const exportWorkbook = async () => {
    setExporting(true);
    try {
      const bytes = await buildStyledWorkbook([activitySheet(shown)]);
      const path = await saveWorkbookWithDialog(bytes, `activity-report-${todayStamp()}.xlsx`);
      if (path) message.success('فایل اکسل ذخیره شد');
    } catch (error) {
      message.error(errorText(error) || 'خطا در خروجی اکسل');
    } finally {
      setExporting(false);
    }
  };

  return (
    <div className="activity-report">
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(6, 1fr)', gap: 8, marginBottom: 12 }}>
        {FIGURES.map((f) => (
          <Card
            key={f.key}
            size="small"
            style={{ background: shade(token, f.palette, 1), borderColor: shade(token, f.palette, 5) }}
            className={`activity-figure-${f.key}`}
          >
            <span style={{ color: shade(token, f.palette, dark ? 8 : 9) }}>{f.label}:</span>{' '}
            <strong>
              {f.key === 'sales'
                ? formatMoney(totals.sales, currencyLabel, currencyPrecision)
                : formatNumber(totals[f.key])}
            </strong>
          </Card>
        ))}
      </div>
      <div style={{ display: 'flex', gap: 8, alignItems: 'center', marginBottom: 8 }}>
        <Input
          style={{ width: 220 }}
          placeholder="جستجو در نام کاربر..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          allowClear
        />
        <span>{`${formatNumber(shown.length)} کاربر`}</span>
        <Button icon={<ReloadOutlined />} onClick={() => void load()}>
          بروزرسانی
        </Button>
        <Button loading={exporting} onClick={() => void exportWorkbook()}>
          خروجی اکسل
        </Button>
      </div>
      {shown.length === 0 && !loading ? (
        <Empty description="داده‌ای یافت نشد" />
      ) : (
        <Table<UserActivity>
          rowKey="username"
          size="small"
          loading={loading}
          dataSource={shown}
          scroll={{ x: 1100 }}
          pagination={{ pageSize: 20, showSizeChanger: true, showTotal: (n) => `مجموع ${formatNumber(n)} کاربر` }}
          columns={[
            {
              title: 'کاربر',
              key: 'user',
              fixed: 'start',
              width: 160,
              render: (_, r) => (
                <div>
                  <strong>{r.full_name || r.username}</strong>
                  <div style={{ fontSize: 12, color: 'var(--orv-text-secondary)' }}>{r.username}</div>
                </div>
              ),
            },
            {
              title: 'فاکتورها (کل)',
              dataIndex: 'invoice_count',
              sorter: byNumber((r) => r.invoice_count),
              render: (v) => <ToneTag color="blue">{formatNumber(v)}</ToneTag>,
            },
            {
              title: 'مبلغ فروش (کل)',
              dataIndex: 'invoice_total',
              sorter: byNumber((r) => r.invoice_total),
              render: (v) => formatMoney(v, '', currencyPrecision),
            },
            {
              title: 'فاکتورها (۳۰ روز)',
              dataIndex: 'recent_invoice_count',
              sorter: byNumber((r) => r.recent_invoice_count),
              render: (v) => <ToneTag color="green">{formatNumber(v)}</ToneTag>,
            },
            {
              title: 'فروش (۳۰ روز)',
              dataIndex: 'recent_invoice_total',
              sorter: byNumber((r) => r.recent_invoice_total),
              render: (v) => formatMoney(v, '', currencyPrecision),
            },
            {
              title: 'محصولات',
              dataIndex: 'product_count',
              sorter: byNumber((r) => r.product_count),
              render: (v) => formatNumber(v),
            },
            {
              title: 'اشخاص',
              dataIndex: 'contact_count',
              sorter: byNumber((r) => r.contact_count),
              render: (v) => formatNumber(v),
            },
            {
              title: 'پیش‌فاکتور',
              dataIndex: 'proforma_count',
              sorter: byNumber((r) => r.proforma_count),
              render: (v) => <ToneTag color="cyan">{formatNumber(v)}</ToneTag>,
            },
            {
              title: 'تبدیل به فروش',
              dataIndex: 'converted_count',
              sorter: byNumber((r) => r.converted_count),
              render: (v) => <ToneTag color="gold">{formatNumber(v)}</ToneTag>,
            },
          ]}
        />
      )}
    </div>
  );
}
