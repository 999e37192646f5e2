// The one way the screens open the receive/pay wizard and send what it builds:
// the receipt or payment command, its message, then the documents it touched
// and the opener's own data fetched again.
import { useState, type ReactNode } from 'react';
import type { ContactMoneyInput } from '../../transport/commands.gen';
import { contactLedgerStore } from '../../stores/contactLedgerStore';
import { useDocumentStore } from '../../stores/documentStore';
import { ContactManualPaymentWizard } from './ContactManualPaymentWizard';
import { useMoneyOpts } from './moneyOpts';
import type { WizardMode } from './paymentWizardLogic';
import { useKitApp } from '../../components/kitApp';

export type WizardRequest = {
  mode: WizardMode;
  contactId: number;
  contactName: string;
  netBalance: number;
  preferDocumentId?: number | null;
  initialAmount?: number | null;
};

export const PAID_OUT_TEXT = 'پرداخت به طرف‌حساب ثبت شد';
export const RECEIVED_TEXT = 'دریافت ثبت شد';

/**
 * Sends the wizard's input in its direction; returns the text to show and the
 * documents the money may have reached: those the reply names, those the
 * input allocates to, and the contact's open documents (an automatic
 * settlement goes to them oldest first without naming them).
 */
export async function sendContactMoney(
  mode: WizardMode,
  contactId: number,
  input: ContactMoneyInput,
): Promise<{ text: string; documentIds: number[] }> {
  const open = useDocumentStore
    .getState()
    .getDocumentsByContact(contactId)
    .filter((d) => d.remaining_amount > 0)
    .map((d) => d.id);
  const allocated = (input.allocations ?? []).map((a) => a.document_id);
  if (mode === 'pay') {
    await contactLedgerStore.applyContactPaymentOut(contactId, input);
    return { text: PAID_OUT_TEXT, documentIds: [...allocated, ...open] };
  }
  const reply = await contactLedgerStore.applyContactReceipt(contactId, input);
  const named = (reply?.processed_invoices ?? []).map((p) => p.document_id);
  return { text: reply?.message || RECEIVED_TEXT, documentIds: [...named, ...allocated, ...open] };
}

export function useContactMoneyWizard(afterSubmit: () => unknown): {
  open: (request: WizardRequest) => void;
  element: ReactNode;
} {
  const { message } = useKitApp();
  const moneyOpts = useMoneyOpts();
  const [request, setRequest] = useState<WizardRequest | null>(null);
  const element = (
    <ContactManualPaymentWizard
      open={request !== null}
      mode={request?.mode}
      onClose={() => setRequest(null)}
      contactId={request?.contactId}
      contactName={request?.contactName}
      netBalance={request?.netBalance ?? 0}
      moneyOpts={moneyOpts}
      initialAmount={request?.initialAmount ?? null}
      preferDocumentId={request?.preferDocumentId ?? null}
      onSubmit={async (input) => {
        if (!request) return;
        const { text, documentIds } = await sendContactMoney(request.mode, request.contactId, input);
        message.success(text);
        await useDocumentStore.getState().refreshDocuments(documentIds);
        await afterSubmit();
      }}
    />
  );
  return { open: setRequest, element };
}
