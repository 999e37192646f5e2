// The thank-you SMS the document form sends to its contact.
import type { FormInstance } from 'antd/es/form';
import { useState } from 'react';
import { errorText } from '../../formatting/errorText';
import { getSetting } from '../../services/settings';
import { useContactStore } from '../../stores/contactStore';
import { useMayRun } from '../../stores/readRights';
import { readSettingText, settingRow, useSettingsStore } from '../../stores/settingsStore';
import { useSmsStore } from '../../stores/smsStore';
import { useKitApp } from '../../components/kitApp';
import {
  computeDocumentTotals,
  thankYouMessage,
  thankYouPhone,
  THANK_YOU_TEXTS,
  type TotalsInput,
} from './documentsLogic';
import type { DocumentHeader } from './documentSavePlan';
import type { RowsStore } from './DocumentRows';

type ThankYouOptions = {
  form: FormInstance<DocumentHeader>;
  rowsStore: RowsStore;
  totalsOptions: Omit<TotalsInput, 'items'>;
  currencyLabel: string;
  precision: number;
  /** Opens the contact's dialog, to give it a phone. */
  openContact: (id: number) => void;
};

export function useThankYouSms({
  form,
  rowsStore,
  totalsOptions,
  currencyLabel,
  precision,
  openContact,
}: ThankYouOptions) {
  const { message, modal } = useKitApp();
  const settings = useSettingsStore();
  const [sendingSms, setSendingSms] = useState(false);
  const maySendSms = useMayRun(['send_bulk_sms']);
  const mayEditContact = useMayRun(['update_contact', 'set_contact_tags']);

  /**
   * The thank-you SMS to the chosen contact, with the amount payable as the
   * form stands now. Only a send the gateway took is reported as sent.
   */
  async function sendThankYou() {
    const id = form.getFieldValue('contact_id');
    if (!id) {
      message.warning(THANK_YOU_TEXTS.noContact);
      return;
    }
    const contact = useContactStore.getState().contacts.find((c) => c.id === id);
    if (!contact) {
      message.error(THANK_YOU_TEXTS.contactMissing);
      return;
    }
    const phone = thankYouPhone(contact);
    if (!phone && !mayEditContact) {
      // the contact form is offered only to those who may save it
      message.warning(THANK_YOU_TEXTS.noPhoneTitle);
      return;
    }
    if (!phone) {
      modal.confirm({
        title: THANK_YOU_TEXTS.noPhoneTitle,
        content: THANK_YOU_TEXTS.noPhoneBody(contact.name),
        okText: THANK_YOU_TEXTS.editContact,
        cancelText: THANK_YOU_TEXTS.keepContact,
        className: 'thank-you-no-phone',
        onOk: () => openContact(contact.id),
      });
      return;
    }
    const payable = computeDocumentTotals({ items: rowsStore.get(), ...totalsOptions }).payable_amount;
    // Until the settings read at the start have arrived, the store holds the
    // default template; the message is written from the stored one.
    const template = useSettingsStore.getState().settingsLoaded
      ? settings.smsThankYouTemplate
      : ((readSettingText(
          settingRow('smsThankYouTemplate'),
          await getSetting('sms_thank_you_template').catch(() => null),
        ) as string | undefined) ?? settings.smsThankYouTemplate);
    const text = thankYouMessage(
      template,
      { name: contact.name, invoiceNumber: String(form.getFieldValue('invoice_number') ?? ''), payable },
      { currencyLabel, precision },
    );
    setSendingSms(true);
    try {
      const reply = await useSmsStore.getState().sendSms({ phones: [phone], message: text, contact_ids: [contact.id] });
      // Told here; left in the store, the SMS page would tell it again when it opens.
      useSmsStore.getState().clearSendResult();
      if (reply?.success) message.success(THANK_YOU_TEXTS.sent);
      else message.error(reply?.message || THANK_YOU_TEXTS.failed);
    } catch (error) {
      message.error(errorText(error) || THANK_YOU_TEXTS.failed);
    } finally {
      setSendingSms(false);
    }
  }

  return { allowed: maySendSms, sending: sendingSms, send: sendThankYou };
}
