// The bank names every bank picker of the page offers, in this order, and the
// test of whether a cheque is still open.
export const BANK_NAMES = [
  'بانک ملی ایران',
  'بانک سپه',
  'بانک صنعت و معدن',
  'بانک کشاورزی',
  'بانک مسکن',
  'بانک توسعه صادرات ایران',
  'بانک توسعه تعاون',
  'پست بانک ایران',
  'بانک اقتصاد نوین',
  'بانک پارسیان',
  'بانک کارآفرین',
  'بانک سامان',
  'بانک سینا',
  'بانک خاور میانه',
  'بانک شهر',
  'بانک دی',
  'بانک صادرات',
  'بانک ملت',
  'بانک تجارت',
  'بانک رفاه',
  'بانک حکمت ایرانیان',
  'بانک گردشگری',
  'بانک ایران زمین',
  'بانک قوامین',
  'بانک انصار',
  'بانک سرمایه',
  'بانک پاسارگاد',
  'بانک قرضالحسنه مهر ایران',
  'بانک قرضالحسنه رسالت',
] as const;

export const BANK_OPTIONS = BANK_NAMES.map((name) => ({ value: name, label: name }));

/** A cheque stays open (editable, still to follow) until it is cashed or cancelled. */
export const isOpenChequeStatus = (status: unknown) => status !== 'cashed' && status !== 'cancelled';
