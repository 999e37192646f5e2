// The contacts screen: each contact's money position, tag filter and search,
// totals over every shown row, import from a workbook, the debtors report,
// a per-contact invoices workbook and the way into each contact's ledger.
// The screen's state lives in useContactList, its table in ContactTable.
import Button from 'antd/es/button';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Radio from 'antd/es/radio';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import { memo, startTransition, useMemo, useState } from 'react';
import { PrintPreviewModal } from '../../output/PrintPreviewModal';
import { DocHelpLink } from '../../components/DocHelpLink';
import { formatNumber } from '../../formatting/numberFormat';
import { HELP_SLUGS } from '../../components/help';
import { ContactForm } from './ContactForm';
import { ContactTable } from './ContactTable';
import { useContactList } from './useContactList';
import { NoAccessState } from '../../components/NoAccessState';
import { useContactStore } from '../../stores/contactStore';
import { SEARCH_BUTTON } from '../../components/SearchButton';

// The search box keeps what is typed and paints it at once; the screen hears
// of it as a transition, so filtering and the table never hold up a key. It
// starts from `initial`; a text set from outside (the shell's global search)
// gives it a new key and so a fresh start.
function SearchBox({ initial, onChange }: { initial: string; onChange: (text: string) => void }) {
  const [text, setText] = useState(initial);
  return (
    <Input.Search
      allowClear
      placeholder="جستجو"
      aria-label="جستجو"
      enterButton={SEARCH_BUTTON}
      value={text}
      onChange={(e) => {
        const next = e.target.value;
        setText(next);
        startTransition(() => onChange(next));
      }}
      style={{ width: 220 }}
    />
  );
}

type ToolbarProps = {
  filters: ReturnType<typeof useContactList>['filters'];
  openImport: () => void;
  debtorsLoading: boolean;
  openDebtors: () => Promise<void>;
  openNew: (editing: { id?: number }) => void;
};

// The toolbar, drawn apart from the list: the list's arrival or a page turn
// leaves its search box, tag filter and buttons as they were.
const ContactToolbar = memo(function ContactToolbar({
  filters,
  openImport,
  debtorsLoading,
  openDebtors,
  openNew,
}: ToolbarProps) {
  return (
    <div className="contact-toolbar" style={{ display: 'flex', gap: 8, flexWrap: 'wrap', marginBottom: 12 }}>
      <SearchBox key={filters.searchKey} initial={filters.search} onChange={filters.setSearch} />
      <Select
        mode="multiple"
        allowClear
        aria-label="فیلتر برچسب"
        placeholder="فیلتر برچسب"
        value={filters.chosenTags}
        onChange={filters.setChosenTags}
        onFocus={filters.wantTags}
        onOpenChange={filters.wantTags}
        options={filters.tagOptions}
        style={{ minWidth: 180 }}
      />
      <Space style={{ marginInlineStart: 'auto' }} wrap>
        <Button onClick={openImport}>ورود از اکسل</Button>
        <Button danger loading={debtorsLoading} onClick={() => void openDebtors()}>
          لیست بدهکاران
        </Button>
        <Button type="primary" onClick={() => openNew({})}>
          شخص جدید
        </Button>
        <DocHelpLink slug={HELP_SLUGS.contacts} label="راهنمای اشخاص" iconOnly />
      </Space>
    </div>
  );
});

export function ContactList() {
  const { list, format, filters, editor, importer, wizard, debtors } = useContactList();
  const denied = useContactStore((st) => st.denied);
  // The closed dialogs are the same elements from one render to the next, so
  // that the list's arrival and each key typed leave them as they were.
  const { editing, setEditing, saved } = editor;
  const editorDialog = useMemo(
    () => (
      <Modal
        open={editing !== null}
        title={editing?.id ? `ویرایش شخص شماره ${formatNumber(editing.id)}` : 'شخص جدید'}
        width={820}
        footer={null}
        mask={{ closable: false }}
        destroyOnHidden
        onCancel={() => setEditing(null)}
        className="contact-form-dialog"
      >
        {editing ? (
          <ContactForm modalMode contactId={editing.id} onSuccess={saved} onCancel={() => setEditing(null)} />
        ) : null}
      </Modal>
    ),
    [editing, setEditing, saved],
  );
  const {
    list: debtorsList,
    html: debtorsHtml,
    kind: debtorsKind,
    setList: setDebtorsList,
    setKind: setDebtorsKind,
  } = debtors;
  const debtorsPreview = useMemo(
    () => (
      <PrintPreviewModal
        open={debtorsList !== null}
        html={debtorsHtml}
        title="پیش‌نمایش لیست بدهکاران"
        fileName={`debtors-report-${debtorsKind}.pdf`}
        paginate
        onClose={() => setDebtorsList(null)}
        extra={
          <Space>
            <span>نوع گزارش</span>
            <Radio.Group
              optionType="button"
              value={debtorsKind}
              onChange={(e) => setDebtorsKind(e.target.value)}
              options={[
                { value: 'aggregate', label: 'گزارش تجمعی' },
                { value: 'detailed', label: 'گزارش مفصل' },
              ]}
            />
          </Space>
        }
      />
    ),
    [debtorsList, debtorsHtml, debtorsKind, setDebtorsList, setDebtorsKind],
  );

  if (denied) return <NoAccessState />;
  return (
    <div className="contact-list">
      <ContactToolbar
        filters={filters}
        openImport={importer.openGuide}
        debtorsLoading={debtors.loading}
        openDebtors={debtors.open}
        openNew={editor.setEditing}
      />
      <ContactTable
        shown={list.shown}
        head={list.head}
        onOrdered={list.setTableOrdered}
        loading={list.loading}
        highlight={list.highlight}
        page={list.page}
        pageSize={list.pageSize}
        currencyLabel={format.currencyLabel}
        precision={format.precision}
        exportingId={list.exportingId}
        actions={list.actions}
        onPageChange={list.changePage}
      />
      {editorDialog}
      {importer.dialog}
      {wizard.element}
      {debtorsPreview}
    </div>
  );
}

export default ContactList;
