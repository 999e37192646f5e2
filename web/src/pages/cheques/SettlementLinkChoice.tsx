// What to do with an existing cheque that stands apart from its party's
// account: leave it, settle it against the party's invoices now, or tie it to
// a payment recorded separately before.
import Radio from 'antd/es/radio';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import type { LinkableManualPayment } from '../../services/cheques';
import { linkableLabel, type LinkChoice } from './chequesLogic';

export function SettlementLinkChoice({
  link,
  onLink,
  applyAllowed,
  linkable,
  paymentId,
  onPayment,
  money,
}: {
  link: LinkChoice;
  onLink: (choice: LinkChoice) => void;
  applyAllowed: boolean;
  linkable: readonly LinkableManualPayment[];
  paymentId: number | null;
  onPayment: (id: number | null) => void;
  money: (v: unknown) => string;
}) {
  return (
    <Space orientation="vertical" style={{ width: '100%' }}>
      <Radio.Group
        value={link}
        onChange={(e) => onLink(e.target.value)}
        style={{ display: 'flex', flexDirection: 'column', gap: 4 }}
      >
        <Radio value="keep">فعلاً تغییری نده</Radio>
        <Radio value="apply" disabled={!applyAllowed}>
          روی حساب طرف‌حساب اعمال شود (تسویه با فاکتورها)
        </Radio>
        <Radio value="link" disabled={linkable.length === 0}>
          {`به دریافت/پرداختی که قبلاً جداگانه ثبت شده وصل شود${linkable.length === 0 ? ' (موردی یافت نشد)' : ''}`}
        </Radio>
      </Radio.Group>
      {link === 'link' ? (
        <Select
          style={{ width: '100%' }}
          placeholder="انتخاب دریافت/پرداخت"
          value={paymentId ?? undefined}
          onChange={(v) => onPayment(v ?? null)}
          options={linkable.map((p) => ({ value: p.id, label: linkableLabel(p, money) }))}
        />
      ) : null}
    </Space>
  );
}
