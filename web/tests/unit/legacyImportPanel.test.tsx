import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import AntApp from 'antd/es/app';
import ConfigProvider from 'antd/es/config-provider';
import { afterEach, describe, expect, it } from 'vitest';
import { LegacyImportPanel } from '../../src/pages/settings/LegacyImportPanel';
import { rememberNetworkMode } from '../../src/transport/commandClient';
import { installFakeHost, removeFakeHost } from './fakeHost';

afterEach(() => {
  cleanup();
  rememberNetworkMode('local');
  removeFakeHost();
});

const PREVIEW = {
  source_kind: 'qx_invoice_sql_v1',
  source_path: '/data/old.sql',
  file_size_bytes: 1536,
  store_id: '7',
  store_name: 'Shop',
  table_counts: [{ table: 'invoices', label: 'فاکتورها', count: 3 }],
  warnings: [],
  can_import: true,
};

const REPORT = {
  success: false,
  message: 'ورود با 1 خطا انجام شد. 3',
  source_kind: 'qx_invoice_sql_v1',
  mode: 'merge',
  imported_tables: { invoices: 3 },
  skipped_tables: {},
  refused_tables: { invoices: 1 },
  refusals: [{ table: 'invoices', line: 9, reason: 'ثبت نشد: مقدار تکراری است.' }],
  ignored_statements: 0,
  warnings: [],
  errors: ['فاکتور A: UNIQUE'],
};

const tick = () => act(() => new Promise((r) => setTimeout(r, 30)));

async function previewed(calls: string[]) {
  installFakeHost((cmd) => {
    calls.push(cmd);
    if (cmd === 'pick_import_file') return '/data/old.sql';
    if (cmd === 'preview_import') return PREVIEW;
    if (cmd === 'run_import') return REPORT;
    return null;
  });
  render(
    <ConfigProvider direction="rtl">
      <AntApp>
        <LegacyImportPanel notify={{ success: () => {}, error: () => {} }} />
      </AntApp>
    </ConfigProvider>,
  );
  fireEvent.click(screen.getByRole('button', { name: 'انتخاب فایل' }));
  await tick();
  fireEvent.click(screen.getByRole('button', { name: 'پیش‌نمایش' }));
  await screen.findByText('1.5 KB', {}, { timeout: 10_000 });
}

// The panel renders with the UI kit, which is slow in jsdom on a busy machine.
describe('the import panel', { timeout: 30_000 }, () => {
  it('merges without asking and shows the report of the rows left out', async () => {
    const calls: string[] = [];
    await previewed(calls);
    fireEvent.click(screen.getByRole('button', { name: 'اجرای ورود داده' }));
    expect(await screen.findByText('ثبت نشد: مقدار تکراری است.', {}, { timeout: 10_000 })).toBeTruthy();
    // While the preview and the import run, the panel asks how far they have come.
    expect(calls).toContain('get_import_progress');
    expect(calls.filter((c) => c !== 'get_import_progress')).toEqual([
      'pick_import_file',
      'preview_import',
      'run_import',
    ]);
  });

  it('asks before a replacing import and runs nothing when refused', async () => {
    const calls: string[] = [];
    await previewed(calls);
    fireEvent.click(screen.getByText('جایگزینی کامل'));
    fireEvent.click(screen.getByRole('button', { name: 'اجرای ورود داده' }));
    await screen.findByText('جایگزینی کامل داده‌ها', {}, { timeout: 10_000 });
    fireEvent.click(screen.getByRole('button', { name: 'انصراف' }));
    await tick();
    expect(calls).not.toContain('run_import');
  });

  it('on a client installation says the import runs on the server and offers no run', async () => {
    const calls: string[] = [];
    rememberNetworkMode('client');
    await previewed(calls);
    expect(screen.getByText(/ورود داده روی دستگاه سرور انجام می‌شود/)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'اجرای ورود داده' }).hasAttribute('disabled')).toBe(true);
  });
});
