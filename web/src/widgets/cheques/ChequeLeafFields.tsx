// The fields of a cheque's leaf that the cheque form and the contact's payment
// wizard both ask for: the blank leaf picked from a cheque book of the chosen
// bank, the cheque's number, its due date, its Sayad number and the optional
// details.
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Select from 'antd/es/select';
import { useEffect, useState } from 'react';
import DigitInput from '../../components/DigitInput';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { useChequeBookStore } from '../../stores/chequeBookStore';
import type { ChequeIssued } from '../../transport/commands.gen';
import { sayadiRules } from './chequeNumberFormat';
import { SayadiInput } from './SayadiInput';

const OPTIONAL = 'اختیاری';

/** The blank leaves of the bank's cheque books while `offered`; a reply for a bank no longer chosen is dropped. */
export function useBlankLeaves(offered: boolean, bank: string | null | undefined): ChequeIssued[] {
  const [leaves, setLeaves] = useState<ChequeIssued[]>([]);
  useEffect(() => {
    let live = true;
    setLeaves([]);
    if (!offered || !bank) return;
    useChequeBookStore
      .getState()
      .fetchUnused(bank)
      .then(
        (list) => live && setLeaves(list),
        () => undefined,
      );
    return () => {
      live = false;
    };
  }, [offered, bank]);
  return leaves;
}

/** What a blank leaf fills in of the cheque written on it, and the book it is taken from. */
export function leafDetails(leaf: ChequeIssued) {
  return {
    unused_cheque_id: leaf.id,
    cheque_number: leaf.cheque_number,
    branch_name: leaf.branch_name ?? null,
    branch_code: leaf.branch_code ?? null,
    account_number: leaf.account_number ?? null,
    account_holder: leaf.account_holder ?? null,
    serial_number: leaf.serial_number ?? null,
    cheque_book_id: leaf.cheque_book_id ?? null,
  };
}

export function BlankLeafField({
  leaves,
  onChange,
}: {
  leaves: readonly ChequeIssued[];
  onChange: (id: number | undefined) => void;
}) {
  return (
    <Form.Item name="unused_cheque_id" label="انتخاب از دسته‌چک (برگه خالی)">
      <Select
        allowClear
        showSearch={{ optionFilterProp: 'label' }}
        placeholder="اختیاری — از دسته‌چک انتخاب کنید"
        onChange={onChange}
        options={leaves.map((l) => ({ value: l.id, label: `${l.cheque_number} — ${l.bank_name}` }))}
      />
    </Form.Item>
  );
}

export function ChequeNumberField() {
  return (
    <Form.Item name="cheque_number" label="شماره چک" rules={[{ required: true, message: 'شماره چک الزامی است' }]}>
      <DigitInput placeholder="مثلاً ۱۲۳۴۵۶۷" />
    </Form.Item>
  );
}

export function ChequeDueDateField() {
  return (
    <Form.Item name="due_date" label="تاریخ سررسید" rules={[{ required: true, message: 'تاریخ سررسید الزامی است' }]}>
      <JalaliDatePicker style={{ width: '100%' }} />
    </Form.Item>
  );
}

export function SayadiField({ tooltip }: { tooltip?: string }) {
  return (
    <Form.Item name="sayadi_number" label="شناسه صیادی (۱۶ رقم)" rules={sayadiRules(false)} tooltip={tooltip}>
      <SayadiInput />
    </Form.Item>
  );
}

// The leaf's numbers and codes, kept in Latin digits however they are typed.
const DIGIT_LEAF_FIELDS = new Set(['serial_number', 'branch_code', 'account_number', 'payee_national_id']);

/** A detail of the leaf that may stay empty (its series, branch, account). */
export function OptionalLeafField({ name, label }: { name: string; label: string }) {
  return (
    <Form.Item name={name} label={label}>
      {DIGIT_LEAF_FIELDS.has(name) ? <DigitInput placeholder={OPTIONAL} /> : <Input placeholder={OPTIONAL} />}
    </Form.Item>
  );
}
