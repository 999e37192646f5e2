import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import ConfigProvider from 'antd/es/config-provider';
import faIR from 'antd/es/locale/fa_IR';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { JalaliDatePicker } from '../../src/components/JalaliDatePicker';
import { formatPickedDate } from '../../src/formatting/pickerDates';
import { toIsoDate } from '../../src/formatting/dates';

function renderPicker(value: unknown, onChange = vi.fn()) {
  render(
    <ConfigProvider locale={faIR} direction="rtl">
      <JalaliDatePicker value={value} onChange={onChange} open />
    </ConfigProvider>,
  );
  return onChange;
}

describe('JalaliDatePicker', () => {
  afterEach(cleanup);

  it('shows a stored Gregorian date as its Jalali day, with Jalali months in the panel', () => {
    renderPicker('2024-03-20');
    const input = screen.getByPlaceholderText('انتخاب تاریخ') as HTMLInputElement;
    expect(input.value).toBe('1403/01/01');
    expect(document.body.textContent).toContain('فروردین');
    // the panel's year is in Persian digits
    expect(document.querySelector('.ant-picker-year-btn')?.textContent).toBe('۱۴۰۳');
    // the week starts on Saturday: 1 Farvardin 1403, a Wednesday, is the fifth day of its row
    expect(document.querySelector('.ant-picker-content thead th')?.textContent).toBe('ش');
    const first = document.querySelector('td[title="1403-01-01"]') as HTMLTableCellElement;
    expect(first.cellIndex).toBe(4);
  });

  it('hands back a picker value that converts to the Gregorian date of the chosen day', async () => {
    const onChange = renderPicker('2025-03-19');
    const cell = document.querySelector('td[title="1403-12-30"]') as HTMLElement; // the leap day of 1403
    expect(cell).not.toBeNull();
    await act(async () => {
      fireEvent.click(cell.querySelector('.ant-picker-cell-inner') ?? cell);
    });
    expect(onChange).toHaveBeenCalled();
    const picked = onChange.mock.calls.at(-1)![0];
    expect(toIsoDate(formatPickedDate(picked))).toBe('2025-03-20');
  });

  it('shows an empty picker for a value it cannot read', () => {
    renderPicker('not a date');
    expect((screen.getByPlaceholderText('انتخاب تاریخ') as HTMLInputElement).value).toBe('');
  });
});
