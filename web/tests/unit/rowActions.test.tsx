import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import AntApp from 'antd/es/app';
import ConfigProvider from 'antd/es/config-provider';
import { afterEach, describe, expect, it } from 'vitest';
import type { ReactNode } from 'react';
import { RowActions } from '../../src/components/RowActions';
import { SharedPopups } from '../../src/components/SharedPopups';

afterEach(cleanup);

// A row asks with its own confirmation, or inside a table's shared popups
// with the one confirmation they share: the same question, the same answers.
const WRAPS: [string, (row: ReactNode) => ReactNode, boolean][] = [
  ['its own confirmation', (row) => row, false],
  ['the table’s shared confirmation', (row) => <SharedPopups>{row}</SharedPopups>, true],
];

describe.each(WRAPS)('a row’s delete behind %s', (_, wrap, shared) => {
  it.each([
    ['a delete that succeeds', () => Promise.resolve(), 'حذف شد'],
    [
      'a refusal with its text',
      () => Promise.reject(new Error('این قالب در یک کمپین به کار رفته است')),
      'این قالب در یک کمپین به کار رفته است',
    ],
    ['a refusal without a text', () => Promise.reject(new Error('')), 'خطا'],
  ])('%s', async (_, onDelete, shown) => {
    let asked = 0;
    render(
      <ConfigProvider direction="rtl">
        <AntApp>
          {wrap(
            <RowActions
              confirm="حذف این کمپین؟"
              onDelete={() => {
                asked += 1;
                return onDelete();
              }}
            />,
          )}
        </AntApp>
      </ConfigProvider>,
    );
    expect(screen.queryByRole('button', { name: 'ویرایش' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'حذف' }));
    expect(asked).toBe(0);
    await screen.findByText('حذف این کمپین؟');
    expect(document.querySelector('.shared-confirm') !== null).toBe(shared);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'بله' }));
    });
    expect(asked).toBe(1);
    expect(await screen.findByText(shown)).toBeTruthy();
  });
});
