// A statement row for the ledger's tests: a debit document of no amount
// unless the fields say otherwise, each with a key of its own.
import type { ContactLedgerRow } from '../../src/services/contacts';

let key = 0;
export function ledgerRow(fields: Partial<ContactLedgerRow>): ContactLedgerRow {
  key += 1;
  return {
    row_key: `r-${key}`,
    source: 'document',
    transaction_date: '2024-05-01',
    title: '',
    amount: 0,
    flow: 'debit',
    is_payment_excess: false,
    cheque_unapplied: false,
    ...fields,
  };
}
