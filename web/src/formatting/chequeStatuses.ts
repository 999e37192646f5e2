// A cheque's statuses in words, the one table every screen, report and export
// reads. The screens write the full words; the cheque reports and the exports
// write the short ones of their columns («باطل», «تحویل شده») and name a blank
// leaf of a cheque book.
export const CHEQUE_STATUS_WORDS = {
  pending: 'در جریان',
  cashed: 'نقد شده',
  bounced: 'برگشتی',
  transferred: 'واگذار شده',
  cancelled: 'باطل شده',
  issued: 'صادر شده',
  delivered: 'تحویل داده شده',
} as const;

export const CHEQUE_STATUS_SHORT_WORDS: Readonly<Record<string, string>> = {
  ...CHEQUE_STATUS_WORDS,
  cancelled: 'باطل',
  delivered: 'تحویل شده',
  unused: 'خالی',
};

type ChequeStatus = keyof typeof CHEQUE_STATUS_WORDS;
const wordsOf = (codes: readonly ChequeStatus[]): Readonly<Record<string, string>> =>
  Object.fromEntries(codes.map((code) => [code, CHEQUE_STATUS_WORDS[code]]));

/** The statuses of a received cheque and of an issued one, in the order they are offered. */
export const RECEIVED_CHEQUE_STATUS_WORDS = wordsOf(['pending', 'cashed', 'bounced', 'transferred', 'cancelled']);
export const ISSUED_CHEQUE_STATUS_WORDS = wordsOf(['issued', 'delivered', 'cashed', 'bounced', 'cancelled']);

/** The statuses of anything a contact or the calendar lists: payments, instalments and cheques. */
export const STATUS_WORDS: Readonly<Record<string, string>> = {
  paid: 'پرداخت شده',
  partial: 'ناتمام',
  unpaid: 'پرداخت‌نشده',
  received: 'دریافت شده',
  pending: 'در انتظار',
  overdue: 'معوقه',
  active: 'فعال',
  cashed: CHEQUE_STATUS_WORDS.cashed,
  bounced: CHEQUE_STATUS_WORDS.bounced,
  transferred: CHEQUE_STATUS_WORDS.transferred,
  cancelled: CHEQUE_STATUS_WORDS.cancelled,
  issued: CHEQUE_STATUS_WORDS.issued,
  delivered: CHEQUE_STATUS_WORDS.delivered,
};
