// The designer's words, and how its number boxes read a cleared or half-typed
// value: as the fallback, so a template never stores an empty size.
export const DESIGNER_TEXTS = {
  newName: 'قالب جدید',
  choose: 'انتخاب قالب',
  newTemplate: 'جدید',
  name: 'نام قالب',
  width: 'عرض',
  height: 'ارتفاع',
  save: 'ذخیره',
  nameRequired: 'نام قالب را وارد کنید',
  saved: 'قالب ذخیره شد',
  saveFailed: 'خطا در ذخیره',
  makeDefault: 'پیش‌فرض',
  deleteConfirm: 'حذف قالب؟',
  deleteTemplate: 'حذف قالب',
  fields: 'فیلدهای چاپ',
  active: ' فعال',
  all: 'همه',
  none: 'هیچ‌کدام',
  selected: 'فیلد انتخاب‌شده: ',
  printed: 'چاپ شود',
  fontSize: 'اندازه فونت',
  canvas: 'بوم طراحی',
  sampleTip: 'نمایش متن نمونه روی فیلدهای فعال',
  sampleOn: 'نمونه',
  sampleOff: 'برچسب',
  hiddenTip: 'نمایش فیلدهای غیرفعال روی بوم',
  hidden: 'مخفی‌ها',
  zoomIn: 'بزرگنمایی',
  zoomOut: 'کوچکنمایی',
  notPrinted: ' (چاپ نمی‌شود)',
  hint: 'فیلدها را بکشید. تیک چکباکس = چاپ در چک واقعی. ابعاد: ',
} as const;

export const wholeOr = (v: number | string | null, fallback: number) =>
  v === null || v === '' || !Number.isFinite(Number(v)) ? fallback : Number(v);
