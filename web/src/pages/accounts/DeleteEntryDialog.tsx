// Deleting one movement of an account's ledger: with the record it came
// from, or, where its kind allows, from this account only.
import Button from 'antd/es/button';
import Modal from 'antd/es/modal';
import Radio from 'antd/es/radio';
import Typography from 'antd/es/typography';
import { useState } from 'react';
import * as api from '../../services/accounts';
import type { AccountLedgerEntry } from '../../services/accounts';
import { toJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { useAccountStore } from '../../stores/accountStore';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import { deleteTexts, ledgerEntryLabel } from './accountsLogic';
import { useKitApp } from '../../components/kitApp';

export function DeleteEntryDialog({
  entry,
  money,
  onClose,
}: {
  entry: AccountLedgerEntry;
  money: MoneyOpts;
  onClose: () => void;
}) {
  const { message } = useKitApp();
  const [busy, setBusy] = useState(false);
  const [choice, setChoice] = useState<'full' | 'detach'>('full');
  const texts = deleteTexts(entry.source_type);

  const run = async (cascade: boolean) => {
    setBusy(true);
    try {
      await api.deleteAccountLedgerEntry(entry.id, cascade);
      message.success(cascade ? 'تراکنش و رکورد منبع حذف شدند' : 'تراکنش از این حساب حذف شد');
      onClose();
      const store = useAccountStore.getState();
      if (store.ledgerAccountId !== null) await store.fetchLedger(store.ledgerAccountId);
      await store.fetchAccounts();
    } catch (e) {
      message.error(errorText(e) || 'خطا در حذف تراکنش');
    } finally {
      setBusy(false);
    }
  };

  const sign = entry.amount >= 0 ? '+' : '\u2212';
  return (
    <Modal
      open
      width={560}
      title="حذف تراکنش از گردش حساب"
      closable={!busy}
      mask={{ closable: false }}
      onCancel={busy ? undefined : onClose}
      footer={[
        <Button key="c" disabled={busy} onClick={onClose}>
          انصراف
        </Button>,
      ]}
    >
      <div style={{ background: '#f5f5f5', padding: 10, borderRadius: 6, marginBottom: 12 }}>
        <div>نوع: {ledgerEntryLabel(entry)}</div>
        <div>تاریخ: {toJalali(entry.entry_date)}</div>
        <div>
          مبلغ:{' '}
          <span style={{ color: entry.amount >= 0 ? '#52c41a' : '#ff4d4f' }}>
            {sign}
            {formatMoney(Math.abs(entry.amount), money.currencyLabel, money.precision)}
          </span>
        </div>
        {entry.description ? <div>شرح: {entry.description}</div> : null}
      </div>
      <p>روش حذف را انتخاب کنید:</p>
      <Radio.Group
        value={choice}
        onChange={(e) => setChoice(e.target.value)}
        style={{ display: 'flex', flexDirection: 'column', gap: 12 }}
      >
        <div>
          <Radio value="full">🗑 حذف کامل (رکورد منبع هم حذف شود)</Radio>
          <Typography.Paragraph type="secondary" style={{ margin: '4px 24px' }}>
            {texts.full}
          </Typography.Paragraph>
          <Button
            danger
            loading={busy && choice === 'full'}
            disabled={busy}
            onClick={() => {
              setChoice('full');
              void run(true);
            }}
          >
            حذف کامل
          </Button>
        </div>
        {texts.detach ? (
          <div>
            <Radio value="detach">✂ فقط از این حساب بانکی حذف شود (رکورد منبع باقی بماند)</Radio>
            <Typography.Paragraph type="secondary" style={{ margin: '4px 24px' }}>
              {texts.detach}
            </Typography.Paragraph>
            <Button
              loading={busy && choice === 'detach'}
              disabled={busy}
              onClick={() => {
                setChoice('detach');
                void run(false);
              }}
            >
              فقط از این حساب حذف
            </Button>
          </div>
        ) : (
          <Typography.Text type="secondary">برای این نوع تراکنش، فقط «حذف کامل» ممکن است.</Typography.Text>
        )}
      </Radio.Group>
    </Modal>
  );
}
