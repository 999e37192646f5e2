// The header fields the document form watches: the type, kind and contact,
// and the tax and discount fields the totals and the layout depend on.
import Form, { type FormInstance } from 'antd/es/form';
import { useMemo } from 'react';
import { wantsFifo, type DocumentType, type InvoiceKind, type TotalsInput } from './documentsLogic';
import type { DocumentHeader } from './documentSavePlan';

export function useWatchedHeader(form: FormInstance<DocumentHeader>, adjustmentsEnabled: boolean) {
  const type = (Form.useWatch('document_type', form) ?? 'sale') as DocumentType;
  const kind = (Form.useWatch('invoice_kind', form) ?? 'invoice') as InvoiceKind;
  const contactId = Form.useWatch('contact_id', form);
  // Only the fields the totals and the layout depend on are watched, so that
  // typing the description or the number does not draw the rows again.
  const watched: Partial<DocumentHeader> = {
    tax_enabled: Form.useWatch('tax_enabled', form),
    tax_mode: Form.useWatch('tax_mode', form),
    tax_rate: Form.useWatch('tax_rate', form),
    tax_value: Form.useWatch('tax_value', form),
    tax_scope: Form.useWatch('tax_scope', form),
    discount_enabled: Form.useWatch('discount_enabled', form),
    discount_mode: Form.useWatch('discount_mode', form),
    discount_rate: Form.useWatch('discount_rate', form),
    discount_value: Form.useWatch('discount_value', form),
    discount_scope: Form.useWatch('discount_scope', form),
  };
  const proforma = type === 'sale' && kind === 'proforma';
  const fifo = wantsFifo(type, kind);

  // The totals' inputs besides the rows; the live summary and the save use the same.
  const totalsOptions = useMemo<Omit<TotalsInput, 'items'>>(
    () => ({
      adjustmentsEnabled,
      taxEnabled: !!watched.tax_enabled,
      taxRate: Number(watched.tax_rate) || 0,
      taxMode: watched.tax_mode === 'fixed' ? 'fixed' : 'percent',
      taxValueFixed: Number(watched.tax_value) || 0,
      discountEnabled: !!watched.discount_enabled,
      discountMode: watched.discount_mode === 'fixed' ? 'fixed' : 'percent',
      discountRate: Number(watched.discount_rate) || 0,
      discountValueFixed: Number(watched.discount_value) || 0,
      taxScope: watched.tax_scope === 'line' ? 'line' : 'invoice',
      discountScope: watched.discount_scope === 'line' ? 'line' : 'invoice',
    }),
    [
      adjustmentsEnabled,
      watched.tax_enabled,
      watched.tax_rate,
      watched.tax_mode,
      watched.tax_value,
      watched.discount_enabled,
      watched.discount_mode,
      watched.discount_rate,
      watched.discount_value,
      watched.tax_scope,
      watched.discount_scope,
    ],
  );
  const rowTax = !!(adjustmentsEnabled && watched?.tax_enabled && watched?.tax_scope === 'line');
  const rowDiscount = !!(adjustmentsEnabled && watched?.discount_enabled && watched?.discount_scope === 'line');
  return { type, kind, contactId, watched, proforma, fifo, totalsOptions, rowTax, rowDiscount };
}
