import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import AntApp from 'antd/es/app';
import ConfigProvider from 'antd/es/config-provider';
import { afterEach, describe, expect, it } from 'vitest';
import { ChequeReportsTab } from '../../src/pages/cheques/reports/ChequeReportsTab';
import { REPORT_TEXTS } from '../../src/pages/cheques/reports/chequeReportsLogic';
import { rememberNetworkMode } from '../../src/transport/commandClient';
import { installFakeHost, removeFakeHost } from './fakeHost';

afterEach(() => {
  cleanup();
  rememberNetworkMode('local');
  removeFakeHost();
});

const EMPTY = { status_stats: [], monthly_stats: [] };

function renderTab() {
  render(
    <ConfigProvider direction="rtl">
      <AntApp>
        <ChequeReportsTab />
      </AntApp>
    </ConfigProvider>,
  );
}

// The whole tab renders with the UI kit, which is slow in jsdom on a busy machine.
describe('the import of the separate cheque program', { timeout: 30_000 }, () => {
  it('asks for the file and imports it on this installation, then reloads the figures', async () => {
    const calls: string[] = [];
    installFakeHost((cmd) => {
      calls.push(cmd);
      if (cmd === 'show_open_dialog') return '/data/cheques.db';
      if (cmd === 'import_dravelin_database')
        return { books_imported: 1, cheques_received: 2, cheques_issued: 3, templates_imported: 0, skipped: 0 };
      return EMPTY;
    });
    renderTab();
    await act(() => new Promise((r) => setTimeout(r, 20)));
    fireEvent.click(screen.getByRole('button', { name: REPORT_TEXTS.importButton }));
    expect(
      await screen.findByText('وارد شد: ۲ دریافتی، ۳ پرداختی، ۱ دسته چک، ۰ قالب', {}, { timeout: 10_000 }),
    ).toBeTruthy();
    expect(calls).toEqual([
      'get_cheque_report_stats',
      'show_open_dialog',
      'import_dravelin_database',
      'get_cheque_report_stats',
    ]);
  });

  it('does nothing and says nothing when the dialog is cancelled', async () => {
    const calls: string[] = [];
    installFakeHost((cmd) => {
      calls.push(cmd);
      return cmd === 'show_open_dialog' ? null : EMPTY;
    });
    renderTab();
    await act(() => new Promise((r) => setTimeout(r, 20)));
    fireEvent.click(screen.getByRole('button', { name: REPORT_TEXTS.importButton }));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(calls).toEqual(['get_cheque_report_stats', 'show_open_dialog']);
    expect(document.querySelector('.ant-message-notice')).toBeNull();
  });

  it('refuses on a client installation, whose own database the server would never see', async () => {
    const calls: string[] = [];
    installFakeHost((cmd) => {
      calls.push(cmd);
      return cmd === 'show_open_dialog' ? '/data/cheques.db' : EMPTY;
    });
    renderTab();
    await act(() => new Promise((r) => setTimeout(r, 20)));
    rememberNetworkMode('client');
    fireEvent.click(screen.getByRole('button', { name: REPORT_TEXTS.importButton }));
    expect(await screen.findByText(REPORT_TEXTS.importOnServer, {}, { timeout: 10_000 })).toBeTruthy();
    expect(calls).toEqual(['get_cheque_report_stats']);
  });
});
