// The contacts with their balances, filtered by tag, search and mode, shown a
// window at a time as the list scrolls; the arrow keys move the choice.
import Card from 'antd/es/card';
import Empty from 'antd/es/empty';
import Input from 'antd/es/input';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Typography from 'antd/es/typography';
import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router';
import { PRESSABLE } from '../../components/pressable';
import { normalizePhone } from '../../formatting/digits';
import { formatNumber } from '../../formatting/numberFormat';
import { useMoneyOpts } from '../../widgets/money/moneyOpts';
import { MODES, PAGE_ROWS, phoneOf } from './crmLogic';
import type { CrmPageState } from './useCrmPage';

export function ContactListCard({ page }: { page: CrmPageState }) {
  const { list, selection } = page;
  const { selected } = selection;
  const money = useMoneyOpts();
  const navigate = useNavigate();
  const listRef = useRef<HTMLDivElement>(null);
  const plain = (v: number) => formatNumber(v, money.precision);

  useEffect(() => {
    listRef.current?.scrollTo?.({ top: 0 });
  }, [list.search, list.mode, list.chosenTags]);

  // Arrow keys move through the list unless they belong to a field, a list or a dialog.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
      const target = e.target as HTMLElement | null;
      if (target) {
        const tag = target.tagName;
        if (tag === 'TEXTAREA' || tag === 'SELECT' || target.isContentEditable) return;
        if (tag === 'INPUT' && !target.closest('.crm-contacts')) return;
        if (target.closest('.ant-modal, .ant-select, .ant-select-dropdown, .ant-picker-dropdown')) return;
      }
      e.preventDefault();
      const next = selection.onArrow(e.key);
      if (next !== null)
        requestAnimationFrame(() =>
          document.querySelector(`[data-contact="${next}"]`)?.scrollIntoView?.({ block: 'nearest' }),
        );
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [selection]);

  const visible = list.rows.slice(0, list.shown);
  return (
    <Card title="مخاطبین" className="crm-contacts" style={{ flex: '1 1 300px' }} size="small">
      <Space direction="vertical" style={{ width: '100%' }}>
        <Select
          mode="multiple"
          allowClear
          style={{ width: '100%' }}
          placeholder="فیلتر برچسب"
          aria-label="فیلتر برچسب"
          value={list.chosenTags}
          onChange={list.setChosenTags}
          options={list.tagOptions.map((t) => ({ value: t, label: t }))}
        />
        <Input
          allowClear
          aria-label="جستجوی اشخاص"
          placeholder="جستجو..."
          value={list.search}
          onChange={(e) => list.setSearch(e.target.value)}
        />
        <Select
          aria-label="نمایش مخاطبین"
          style={{ width: '100%' }}
          value={list.mode}
          onChange={list.setMode}
          options={MODES}
        />
      </Space>
      <div
        ref={listRef}
        className="crm-contact-list"
        style={{ maxHeight: 560, overflowY: 'auto', marginTop: 8 }}
        onScroll={(e) => {
          const el = e.currentTarget;
          if (el.scrollHeight - el.scrollTop - el.clientHeight < 200 && list.shown < list.rows.length)
            list.setShown(Math.min(list.shown + PAGE_ROWS, list.rows.length));
        }}
      >
        {list.rows.length === 0 && <Empty description="مخاطبی یافت نشد" image={Empty.PRESENTED_IMAGE_SIMPLE} />}
        {visible.map(({ contact, debt, credit }) => {
          const on = contact.id === selected?.id;
          const phone = phoneOf(contact);
          return (
            <div
              key={contact.id}
              data-contact={contact.id}
              className="crm-contact"
              {...PRESSABLE}
              aria-pressed={on}
              onClick={() => selection.select(contact.id)}
              onDoubleClick={() => navigate(`/contacts/${contact.id}/ledger`)}
              style={{
                padding: 8,
                borderRadius: 6,
                cursor: 'pointer',
                marginBottom: 4,
                background: on ? '#e6f4ff' : undefined,
                border: on ? '1px solid #1677ff' : '1px solid transparent',
              }}
            >
              <div style={{ display: 'flex', justifyContent: 'space-between' }}>
                <strong>{contact.name}</strong>
                <bdi dir="ltr">{normalizePhone(phone) || phone || '-'}</bdi>
              </div>
              <div style={{ fontSize: 12 }}>
                بدهی: <span style={{ color: '#cf1322' }}>{debt > 0 ? plain(debt) : '—'}</span>
                {'  '}طلب: <span style={{ color: '#fa8c16' }}>{credit > 0 ? plain(credit) : '—'}</span>
              </div>
            </div>
          );
        })}
        {list.shown < list.rows.length && (
          <Typography.Text type="secondary" className="crm-more">
            {`${formatNumber(list.rows.length - list.shown)} مخاطب دیگر — برای دیدن ادامه اسکرول کنید`}
          </Typography.Text>
        )}
      </div>
    </Card>
  );
}
