import { SettingOutlined } from './icons';
import Button from 'antd/es/button';
import Checkbox from 'antd/es/checkbox';
import Popover from 'antd/es/popover';
import Tooltip from 'antd/es/tooltip';
import { isColumnShown, withColumn, type ListColumnChoice } from './listColumns';

export const COLUMN_CHOOSER_TITLE = 'ستون‌های نمایشی';

type Props<M extends Record<string, boolean>> = {
  columns: readonly ListColumnChoice[];
  shown: M;
  onChange: (next: M) => void;
  hiddenByDefault?: boolean;
};

/** A button that opens one box per column the user may hide. */
export function ColumnChooser<M extends Record<string, boolean>>({
  columns,
  shown,
  onChange,
  hiddenByDefault,
}: Props<M>) {
  const choices = columns.filter((column) => column.hideable !== false);
  const content = (
    <div className="column-chooser" style={{ display: 'grid', gap: 6, minWidth: 160 }}>
      {choices.map((column) => (
        <Checkbox
          key={column.key}
          checked={isColumnShown(column, shown, hiddenByDefault)}
          onChange={(e) => onChange(withColumn(shown, column.key, e.target.checked))}
        >
          {column.title}
        </Checkbox>
      ))}
    </div>
  );
  return (
    <Popover trigger="click" placement="bottomLeft" title={COLUMN_CHOOSER_TITLE} content={content}>
      <Tooltip title={COLUMN_CHOOSER_TITLE}>
        <Button aria-label={COLUMN_CHOOSER_TITLE} icon={<SettingOutlined />} />
      </Tooltip>
    </Popover>
  );
}
