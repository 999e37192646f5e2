import Button from 'antd/es/button';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { readSearchSources, runStartupLoads } from '../registry/dataSources';
import { toPersianDigits } from '../formatting/digits';
import { searchGroups } from './globalSearch';
import { invoiceKindLabel } from '../formatting/labels';
import { LtrRun } from '../components/MixedText';

function Group({ title, entries }: { title: string; entries: { key: number; text: ReactNode; open: () => void }[] }) {
  return (
    <div style={{ marginBottom: 12 }}>
      <div style={{ fontWeight: 700, marginBottom: 4 }}>{title}</div>
      {entries.length === 0 ? (
        <div style={{ opacity: 0.6 }}>—</div>
      ) : (
        entries.map((entry) => (
          <div
            key={entry.key}
            style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', padding: '2px 0' }}
          >
            <span>{entry.text}</span>
            <Button size="small" type="link" onClick={entry.open}>
              مشاهده
            </Button>
          </div>
        ))
      )}
    </div>
  );
}

export function GlobalSearch({ open, onClose }: { open: boolean; onClose: () => void }) {
  const navigate = useNavigate();
  const [text, setText] = useState('');
  const [loading, setLoading] = useState(false);
  const [version, setVersion] = useState(0);

  useEffect(() => {
    if (!open) return;
    let live = true;
    setLoading(true);
    runStartupLoads(['products', 'contacts', 'documents']).finally(() => {
      if (!live) return;
      setLoading(false);
      setVersion((v) => v + 1);
    });
    return () => {
      live = false;
    };
  }, [open]);

  // The sources are read again after each reload of the stores (version).
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const groups = useMemo(() => searchGroups(text, readSearchSources()), [text, version]);

  const go = (path: string, state?: unknown) => {
    onClose();
    navigate(path, state ? { state } : undefined);
  };

  return (
    <Modal open={open} title="جستجو" width={800} footer={null} onCancel={onClose} destroyOnHidden>
      <Input
        autoFocus
        value={text}
        onChange={(e) => setText(e.target.value)}
        aria-label="جستجو"
        placeholder="نام آیتم، خریدار، شماره فاکتور..."
      />
      <div style={{ marginTop: 12 }}>
        {loading ? (
          <div>بارگذاری...</div>
        ) : text.trim() ? (
          <>
            <Group
              title="آیتم‌ها"
              entries={groups.products.map((p) => ({
                key: p.id,
                text: (
                  <>
                    <LtrRun text={p.code} /> - {p.name ?? ''}
                  </>
                ),
                open: () => go('/products'),
              }))}
            />
            <Group
              title="اشخاص"
              entries={groups.contacts.map((c) => ({
                key: c.id,
                text: (
                  <>
                    {c.name ?? ''}
                    {c.phone_fax ? (
                      <>
                        {' — '}
                        <LtrRun text={c.phone_fax} />
                      </>
                    ) : null}
                  </>
                ),
                open: () => go('/contacts', { globalSearch: { entity: 'contact', id: c.id, text } }),
              }))}
            />
            <Group
              title="فاکتورها"
              entries={groups.documents.map((d) => ({
                key: d.id,
                text: (
                  <>
                    {invoiceKindLabel(d.invoice_kind)}{' '}
                    {d.invoice_number ? <LtrRun text={d.invoice_number} /> : toPersianDigits(d.id)}
                  </>
                ),
                open: () =>
                  go('/documents', { globalSearch: { entity: 'document', id: d.id, text, kind: d.invoice_kind } }),
              }))}
            />
          </>
        ) : null}
      </div>
    </Modal>
  );
}
