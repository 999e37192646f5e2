// The reminder texts of overdue installments: placeholders filled per row, and
// the split of the chosen rows into those that can be reached and those without a phone.
import type { OverdueInstallment } from '../../transport/commands.gen';
import { toJalali } from '../../formatting/dates';
import { formatMoney } from '../../formatting/numberFormat';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';

export const DEFAULT_REMINDER =
  '{name} عزیز، قسط شماره {installment} فاکتور {invoice} به مبلغ {amount} در تاریخ {due} سررسید شده و {days} روز تأخیر دارد. لطفاً نسبت به پرداخت اقدام فرمایید.';
export const REMINDER_MAX = 500;

export function fillReminderText(template: string, row: OverdueInstallment, money: MoneyOpts): string {
  const remaining = formatMoney(row.installment.remaining_amount, money.currencyLabel, money.precision);
  const values: Record<string, string> = {
    name: row.contact_name ?? '',
    phone: row.contact_phone ?? '',
    invoice: row.invoice_number || String(row.document_id),
    installment: String(row.installment.installment_number),
    amount: remaining,
    debt: remaining,
    due: toJalali(row.installment.due_date),
    days: String(row.installment.overdue_days ?? 0),
  };
  return template.replace(
    /\{(name|phone|invoice|installment|amount|debt|due|days)\}/g,
    (_, key: string) => values[key],
  );
}

export function splitRecipients(rows: readonly OverdueInstallment[]) {
  const reachable = rows.filter((r) => (r.contact_phone ?? '').trim() !== '');
  const skipped = rows.filter((r) => (r.contact_phone ?? '').trim() === '');
  return { reachable, skipped };
}

export type SendOutcome = { sent: number; failed: number; lastError: string | null };

/** The message after sending: success when any went out, with the failures counted. */
export function outcomeMessage(o: SendOutcome): { ok: boolean; text: string } {
  if (o.sent > 0)
    return { ok: true, text: `${o.sent} پیامک ارسال شد${o.failed > 0 ? ` — ${o.failed} مورد ناموفق` : ''}` };
  return { ok: false, text: o.lastError || 'ارسال پیامک انجام نشد' };
}
