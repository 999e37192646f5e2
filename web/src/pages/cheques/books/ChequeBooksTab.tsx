// The cheque books: their table with the leaves left and used, a book's blank
// leaves under its row, and the dialog that defines a book (its leaves are
// made once, when it is created) or edits its account details.
import {
  BankOutlined,
  DeleteOutlined,
  EditOutlined,
  FileTextOutlined,
  NumberOutlined,
  PlusOutlined,
} from '../../../components/icons';
import DigitInput from '../../../components/DigitInput';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import NumberInput from '../../../components/NumberInput';
import Modal from 'antd/es/modal';
import Popconfirm from '../../../components/Popconfirm';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import theme from 'antd/es/theme';
import Tooltip from 'antd/es/tooltip';
import { useEffect, useState } from 'react';
import { FormSection, isDarkToken } from '../../../components/FormSection';
import { errorText } from '../../../formatting/errorText';
import { formatNumber } from '../../../formatting/numberFormat';
import type { ChequeBook, ChequeIssued } from '../../../transport/commands.gen';
import { useChequeBookStore } from '../../../stores/chequeBookStore';
import { BANK_OPTIONS } from '../../../widgets/cheques/banks';
import { sayadiRules } from '../../../widgets/cheques/chequeNumberFormat';
import { SayadiInput } from '../../../widgets/cheques/SayadiInput';
import {
  BOOK_TEXTS as T,
  bookInput,
  bookUpdate,
  createdText,
  DEFAULT_PAGE_COUNT,
  digitsText,
  formValuesOf,
  leavesOfBook,
  MAX_PAGE_COUNT,
  type BookFormValues,
} from './chequeBooksLogic';
import { useKitApp } from '../../../components/kitApp';

function BookLeaves({ book }: { book: ChequeBook }) {
  const [leaves, setLeaves] = useState<ChequeIssued[] | null>(null);
  const remaining = book.remaining_count;
  useEffect(() => {
    let live = true;
    useChequeBookStore
      .getState()
      .fetchUnused(book.bank_name)
      .then(
        (all) => live && setLeaves(leavesOfBook(all, book.id)),
        () => live && setLeaves([]),
      );
    return () => {
      live = false;
    };
  }, [book.id, book.bank_name, remaining]);
  return (
    <Table<ChequeIssued>
      className="cheque-book-leaves"
      size="small"
      rowKey="id"
      loading={leaves === null}
      dataSource={leaves ?? []}
      pagination={false}
      scroll={{ y: 240 }}
      locale={{ emptyText: T.noLeaves }}
      title={() => T.leavesTitle}
      columns={[
        { title: T.leafNumber, dataIndex: 'cheque_number', render: digitsText },
        { title: T.leafSayadi, dataIndex: 'sayadi_number', render: digitsText },
      ]}
    />
  );
}

function BookDialog({ book, open, onClose }: { book: ChequeBook | null; open: boolean; onClose: () => void }) {
  const { message } = useKitApp();
  const [form] = Form.useForm<BookFormValues>();
  const [saving, setSaving] = useState(false);
  const editing = book !== null;

  const submit = async () => {
    let values: BookFormValues;
    try {
      values = await form.validateFields();
    } catch {
      return; // the messages stay on their fields
    }
    setSaving(true);
    try {
      const store = useChequeBookStore.getState();
      if (book) {
        await store.updateBook(bookUpdate(book.id, values));
        message.success(T.updated);
      } else {
        const input = bookInput(values);
        await store.createBook(input);
        message.success(createdText(input.page_count));
      }
      onClose();
    } catch (error) {
      message.error(errorText(error) || T.failed);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      open={open}
      width={800}
      title={editing ? T.editTitle : T.newTitle}
      okText={editing ? T.save : T.create}
      cancelText={T.cancel}
      confirmLoading={saving}
      onOk={submit}
      onCancel={onClose}
      destroyOnHidden
      className="cheque-book-dialog"
    >
      <Form
        form={form}
        layout="vertical"
        preserve={false}
        initialValues={book ? formValuesOf(book) : { page_count: DEFAULT_PAGE_COUNT }}
      >
        <div style={{ display: 'grid', gap: 12 }}>
          <FormSection tone="main" icon={<BankOutlined />} title={T.accountSection} description={T.accountHelp}>
            <Form.Item
              className="cell-2"
              name="bank_name"
              label={T.bank}
              rules={[{ required: true, message: T.bankRequired }]}
            >
              <Select showSearch={{ optionFilterProp: 'label' }} options={BANK_OPTIONS} />
            </Form.Item>
            <Form.Item className="cell-2" name="account_holder" label={T.holder}>
              <Input placeholder={T.optional} />
            </Form.Item>
            <Form.Item name="branch_name" label={T.branch}>
              <Input placeholder={T.optional} />
            </Form.Item>
            <Form.Item name="branch_code" label={T.branchCode}>
              <DigitInput placeholder={T.optional} dir="ltr" />
            </Form.Item>
            <Form.Item name="c_series" label={T.chequeSeries}>
              <Input placeholder={T.optional} />
            </Form.Item>
            <Form.Item name="account_number" label={T.accountNumber}>
              <DigitInput placeholder={T.optional} dir="ltr" />
            </Form.Item>
            <Form.Item className="cell-2" name="card_number" label={T.card_number}>
              <DigitInput placeholder={T.optional} dir="ltr" />
            </Form.Item>
            <Form.Item className="cell-2" name="sheba_number" label={T.sheba}>
              <DigitInput placeholder="IR..." dir="ltr" />
            </Form.Item>
          </FormSection>
          {!editing && (
            <FormSection tone="pay" icon={<NumberOutlined />} title={T.leavesSection} description={T.leavesHelp}>
              <Form.Item
                name="start_cheque_num"
                label={T.startNumber}
                rules={[{ required: true, message: T.required }]}
              >
                <DigitInput dir="ltr" />
              </Form.Item>
              <Form.Item name="page_count" label={T.pageCount} rules={[{ required: true, message: T.required }]}>
                <NumberInput min={1} max={MAX_PAGE_COUNT} precision={0} style={{ width: '100%' }} />
              </Form.Item>
              <Form.Item
                className="cell-2"
                name="start_sayadi_num"
                label={<Tooltip title={T.sayadiTip}>{T.startSayadi}</Tooltip>}
                rules={sayadiRules(false)}
              >
                <SayadiInput />
              </Form.Item>
            </FormSection>
          )}
          <FormSection tone="desc" icon={<FileTextOutlined />} title={T.notesSection} description={T.notesHelp}>
            <Form.Item className="cell-4" name="description" label={T.notesSection}>
              <Input.TextArea autoSize={{ minRows: 2, maxRows: 4 }} />
            </Form.Item>
          </FormSection>
        </div>
      </Form>
    </Modal>
  );
}

export function ChequeBooksTab() {
  const { message } = useKitApp();
  const books = useChequeBookStore((s) => s.books);
  const loading = useChequeBookStore((s) => s.loading);
  const [dialog, setDialog] = useState<{ book: ChequeBook | null } | null>(null);
  const { token } = theme.useToken();
  // The kit's green tag text is too pale on its own background; a deeper shade keeps 4.5:1.
  const remainingColour = isDarkToken(token) ? token.green8 : token.green9;

  useEffect(() => {
    void useChequeBookStore.getState().fetchBooks();
  }, []);

  const remove = async (id: number) => {
    try {
      await useChequeBookStore.getState().deleteBook(id);
      message.success(T.deleted);
    } catch (error) {
      message.error(errorText(error) || T.failed);
    }
  };

  return (
    <Card
      className="cheque-books-tab"
      title={T.card}
      extra={
        <Button type="primary" icon={<PlusOutlined />} onClick={() => setDialog({ book: null })}>
          {T.add}
        </Button>
      }
    >
      <Table<ChequeBook>
        rowKey="id"
        size="middle"
        loading={loading}
        dataSource={books}
        pagination={{ pageSize: 20 }}
        expandable={{ expandedRowRender: (book) => <BookLeaves book={book} /> }}
        columns={[
          { title: T.bank, dataIndex: 'bank_name', width: 100 },
          { title: T.holder, dataIndex: 'account_holder', ellipsis: true },
          { title: T.accountNumber, dataIndex: 'account_number', width: 130, render: digitsText },
          { title: T.series, dataIndex: 'c_series', width: 80 },
          { title: T.start, dataIndex: 'start_cheque_num', width: 100, render: digitsText },
          {
            title: T.usage,
            width: 120,
            render: (_, b) => (
              <Space size={4} wrap>
                <Tag
                  color="green"
                  style={{ color: remainingColour }}
                >{`${formatNumber(b.remaining_count)}${T.remaining}`}</Tag>
                <Tag>{`${formatNumber(b.spent_count)}${T.spent}`}</Tag>
              </Space>
            ),
          },
          {
            title: T.actions,
            width: 100,
            render: (_, b) => (
              <Space size={4}>
                <Button
                  type="text"
                  aria-label={T.edit}
                  icon={<EditOutlined />}
                  onClick={() => setDialog({ book: b })}
                />
                <Popconfirm title={T.deleteConfirm} onConfirm={() => remove(b.id)}>
                  <Button type="text" danger aria-label={T.delete} icon={<DeleteOutlined />} />
                </Popconfirm>
              </Space>
            ),
          },
        ]}
      />
      <BookDialog book={dialog?.book ?? null} open={dialog !== null} onClose={() => setDialog(null)} />
    </Card>
  );
}

export default ChequeBooksTab;
