import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import AntApp from 'antd/es/app';
import ConfigProvider from 'antd/es/config-provider';
import { afterEach, describe, expect, it } from 'vitest';
import { RowActions } from '../../src/components/RowActions';

afterEach(cleanup);

describe('a row’s delete behind its confirmation', () => {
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
          <RowActions
            confirm="حذف این کمپین؟"
            onDelete={() => {
              asked += 1;
              return onDelete();
            }}
          />
        </AntApp>
      </ConfigProvider>,
    );
    expect(screen.queryByRole('button', { name: 'ویرایش' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'حذف' }));
    expect(asked).toBe(0);
    await screen.findByText('حذف این کمپین؟');
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'بله' }));
    });
    expect(asked).toBe(1);
    expect(await screen.findByText(shown)).toBeTruthy();
  });
});
