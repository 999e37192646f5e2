// The row above every list screen's table: search on the start side, then the
// screen's own filters; reload, the column chooser and the screen's actions on
// the end side. Screens pass only what they have.
import { ReloadOutlined, SearchOutlined } from './icons';
import Button from 'antd/es/button';
import Input from 'antd/es/input';
import Tooltip from 'antd/es/tooltip';
import type { ReactNode } from 'react';

export const RELOAD_TITLE = 'بارگذاری دوباره';

type Props = {
  search?: { value: string; onChange: (text: string) => void; placeholder?: string };
  filters?: ReactNode;
  onReload?: () => void;
  reloading?: boolean;
  columns?: ReactNode;
  actions?: ReactNode;
};

export function ListToolbar({ search, filters, onReload, reloading, columns, actions }: Props) {
  return (
    <div
      className="list-toolbar"
      style={{
        display: 'flex',
        flexWrap: 'wrap',
        alignItems: 'center',
        justifyContent: 'space-between',
        gap: 8,
        marginBottom: 12,
      }}
    >
      <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 8, flex: '1 1 320px', minWidth: 0 }}>
        {search ? (
          <Input
            allowClear
            className="list-search"
            prefix={<SearchOutlined />}
            placeholder={search.placeholder ?? 'جستجو'}
            value={search.value}
            onChange={(e) => search.onChange(e.target.value)}
            style={{ maxWidth: 320 }}
          />
        ) : null}
        {filters}
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, flex: 'none' }}>
        {onReload ? (
          <Tooltip title={RELOAD_TITLE}>
            <Button aria-label={RELOAD_TITLE} icon={<ReloadOutlined />} loading={reloading} onClick={onReload} />
          </Tooltip>
        ) : null}
        {columns}
        {actions}
      </div>
    </div>
  );
}
