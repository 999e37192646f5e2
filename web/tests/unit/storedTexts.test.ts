import { describe, expect, it } from 'vitest';
import {
  documentTypeLabel,
  expenseStatusLabel,
  incomeStatusLabel,
  installmentFrequencyLabel,
  installmentSaleStatusLabel,
  installmentStatusLabel,
  interestTypeLabel,
  itemTypeLabel,
  paymentMethodLabel,
} from '../../src/formatting/labels';
import { isManualRow } from '../../src/pages/contacts/ledgerLogic';

// The workbooks the page writes are read back by the native import, which
// matches these labels letter for letter (no zero-width non-joiner inside);
// a spelling mended for the screen must not reach them.
describe('texts the native side matches', () => {
  it.each([
    ['expense paid', expenseStatusLabel('paid'), 'پرداخت شده'],
    ['expense pending', expenseStatusLabel('pending'), 'در انتظار پرداخت'],
    ['expense cancelled', expenseStatusLabel('cancelled'), 'لغو شده'],
    ['income pending', incomeStatusLabel('pending'), 'در انتظار دریافت'],
    ['installment paid', installmentStatusLabel('paid'), 'پرداخت شده'],
    ['installment partial', installmentStatusLabel('partial'), 'پرداخت جزئی'],
    ['installment overdue', installmentStatusLabel('overdue'), 'معوق'],
    ['installment cancelled', installmentStatusLabel('cancelled'), 'لغو شده'],
    ['plan completed', installmentSaleStatusLabel('completed'), 'تکمیل شده'],
    ['plan cancelled', installmentSaleStatusLabel('cancelled'), 'لغو شده'],
    ['bimonthly', installmentFrequencyLabel('bimonthly'), 'دو ماهه'],
    ['quarterly', installmentFrequencyLabel('quarterly'), 'سه ماهه'],
    ['semiannual', installmentFrequencyLabel('semiannual'), 'شش ماهه'],
    ['linear interest', interestTypeLabel('linear'), 'خطی'],
    ['compound interest', interestTypeLabel('compound'), 'مرکب'],
    ['cheque', paymentMethodLabel('cheque'), 'چک'],
    ['bank deposit', paymentMethodLabel('transfer'), 'واریز بانکی'],
    ['other method', paymentMethodLabel('other'), 'سایر'],
    ['service', itemTypeLabel('service'), 'خدمات'],
    ['purchase', documentTypeLabel('purchase'), 'خرید'],
    ['sale return', documentTypeLabel('return_sale'), 'برگشت از فروش'],
    ['purchase return', documentTypeLabel('return_purchase'), 'برگشت از خرید'],
  ])('%s', (_name, shown, stored) => expect(shown).toBe(stored));

  // The ledger tells a manual receipt from an invoice payment by the title
  // the native side gives it.
  it('finds a manual receipt by its stored title', () => {
    expect(isManualRow({ source: 'document_payment', title: 'دریافت دستی' })).toBe(true);
  });
});
