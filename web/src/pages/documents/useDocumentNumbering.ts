// A new document's number follows its type and kind until the user types one.
import type { FormInstance } from 'antd/es/form';
import { useRef } from 'react';
import { jalaliPickerValue } from '../../formatting/pickerDates';
import { useDocumentStore } from '../../stores/documentStore';
import { numberingYearOf } from './documentsLogic';
import type { DocumentHeader } from './documentSavePlan';

export function useDocumentNumbering(form: FormInstance<DocumentHeader>, editing: boolean, markChanged: () => void) {
  const autoNumber = useRef(!editing);

  // While the number is automatic, a new type or kind asks for its number.
  async function renumber(documentType: string, invoiceKind: string) {
    if (!autoNumber.current) return;
    const date = form.getFieldValue('date') ?? jalaliPickerValue(new Date());
    try {
      const number = await useDocumentStore
        .getState()
        .generateInvoiceNumber({ documentType, invoiceKind, year: numberingYearOf(date) });
      if (autoNumber.current) form.setFieldValue('invoice_number', number);
    } catch {
      // the number stays; the native side numbers again at save
    }
  }

  function onHeaderChange(change: Partial<DocumentHeader>) {
    markChanged();
    if ('document_type' in change) {
      const t = change.document_type ?? 'sale';
      if (t !== 'sale') form.setFieldValue('invoice_kind', 'invoice');
      void renumber(t, t === 'sale' ? form.getFieldValue('invoice_kind') : 'invoice');
    }
    if ('invoice_kind' in change) void renumber(form.getFieldValue('document_type'), change.invoice_kind ?? 'invoice');
  }

  /** A number typed by hand is kept: a new type or kind no longer replaces it. */
  const numberTyped = () => {
    autoNumber.current = false;
  };

  return { autoNumber, onHeaderChange, numberTyped };
}
