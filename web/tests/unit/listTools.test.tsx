import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import ConfigProvider from 'antd/es/config-provider';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ColumnChooser, COLUMN_CHOOSER_TITLE } from '../../src/components/ColumnChooser';
import { visibleColumns, withColumn } from '../../src/components/listColumns';
import { ListToolbar, RELOAD_TITLE } from '../../src/components/ListToolbar';

const COLUMNS = [
  { key: 'name', title: 'نام', hideable: false },
  { key: 'sale_price', title: 'قیمت فروش' },
  { key: 'profit', title: 'سود فروش' },
];

afterEach(cleanup);

describe('column choices', () => {
  it.each([
    ['nothing chosen, shown by default', {}, false, ['name', 'sale_price', 'profit']],
    ['nothing chosen, hidden by default', {}, true, ['name']],
    ['one cleared', { profit: false }, false, ['name', 'sale_price']],
    ['the fixed column cannot be cleared', { name: false, sale_price: true }, true, ['name', 'sale_price']],
  ])('%s', (_name, shown, hiddenByDefault, keys) => {
    expect(visibleColumns(COLUMNS, shown as Record<string, boolean>, hiddenByDefault).map((c) => c.key)).toEqual(keys);
  });

  it('the chooser offers only the columns that may be hidden and hands back the whole map', async () => {
    const onChange = vi.fn();
    render(
      <ConfigProvider direction="rtl">
        <ColumnChooser columns={COLUMNS} shown={{ sale_price: true, profit: true }} onChange={onChange} />
      </ConfigProvider>,
    );
    fireEvent.click(screen.getByRole('button', { name: COLUMN_CHOOSER_TITLE }));
    const boxes = await screen.findAllByRole('checkbox');
    expect(boxes.map((b) => b.closest('label')?.textContent)).toEqual(['قیمت فروش', 'سود فروش']);
    fireEvent.click(boxes[1]);
    expect(onChange).toHaveBeenCalledWith({ sale_price: true, profit: false });
    expect(withColumn({ a: true }, 'b', false)).toEqual({ a: true, b: false });
  });
});

describe('list toolbar', () => {
  it('passes the typed search and the reload click to the screen, and draws only what it is given', () => {
    const onSearch = vi.fn();
    const onReload = vi.fn();
    const { rerender } = render(<ListToolbar search={{ value: '', onChange: onSearch }} onReload={onReload} />);
    fireEvent.change(screen.getByPlaceholderText('جستجو'), { target: { value: 'قلم' } });
    fireEvent.click(screen.getByRole('button', { name: RELOAD_TITLE }));
    expect(onSearch).toHaveBeenCalledWith('قلم');
    expect(onReload).toHaveBeenCalledTimes(1);
    rerender(<ListToolbar actions={<button type="button">کالای جدید</button>} />);
    expect(screen.queryByPlaceholderText('جستجو')).toBeNull();
    expect(screen.queryByRole('button', { name: RELOAD_TITLE })).toBeNull();
    expect(screen.getByRole('button', { name: 'کالای جدید' })).toBeTruthy();
  });
});
