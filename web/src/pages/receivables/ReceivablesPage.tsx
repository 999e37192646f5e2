// What others owe the business and what it owes them, from invoices, cheques
// and manual debt documents, grouped by contact with the worst aging of each;
// the manual debt documents themselves; settlement through the wizard.
import Button from 'antd/es/button';
import Input from 'antd/es/input';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Tabs from 'antd/es/tabs';
import { useCallback, useEffect, useMemo, useState } from 'react';
import type { ManualDebt } from '../../services/receivables';
import { DocHelpLink } from '../../components/DocHelpLink';
import { useListTableScrollY } from '../../components/useListTableScrollY';
import { errorText } from '../../formatting/errorText';
import { HELP_SLUGS } from '../../components/help';
import { useContactStore } from '../../stores/contactStore';
import { useReceivableStore } from '../../stores/receivableStore';
import { useMoneyOpts } from '../../widgets/money/moneyOpts';
import { useContactMoneyWizard } from '../../widgets/money/useContactMoneyWizard';
import { ManualDebtModal, PayDebtModal, type DebtToPay } from './ManualDebtDialogs';
import { ManualDebtsTab } from './ManualDebtsTab';
import { ReceivableCards } from './ReceivableCards';
import { ReceivableItemsTab } from './ReceivableItemsTab';
import { AGING_FILTERS, filterItems, filterManualDebts, groupByContact, SOURCE_FILTERS } from './receivablesLogic';
import { NoAccessState } from '../../components/NoAccessState';
import { useKitApp } from '../../components/kitApp';

type Tab = 'receivables' | 'payables' | 'manual';

export function ReceivablesPage() {
  const denied = useReceivableStore((s) => s.denied);
  const { message } = useKitApp();
  const moneyOpts = useMoneyOpts();
  const { receivables, payables, manualDebts, summary, loading } = useReceivableStore();
  const [tab, setTab] = useState<Tab>('receivables');
  const [search, setSearch] = useState('');
  const [source, setSource] = useState('all');
  const [aging, setAging] = useState('all');
  const [debtModal, setDebtModal] = useState<{ editing: ManualDebt | null } | null>(null);
  const [paying, setPaying] = useState<DebtToPay | null>(null);
  const { wrapperRef, scrollY } = useListTableScrollY(0, tab);
  const fetchAll = useCallback(
    () =>
      useReceivableStore
        .getState()
        .fetchAll()
        .catch((e) => message.error(errorText(e) || 'خطا در بارگذاری')),
    [message],
  );
  const wizard = useContactMoneyWizard(fetchAll);

  useEffect(() => {
    void fetchAll();
    useContactStore
      .getState()
      .fetchContacts()
      .catch(() => undefined);
  }, [fetchAll]);

  const shownReceivables = useMemo(
    () => filterItems(receivables, aging, source, search),
    [receivables, aging, source, search],
  );
  const shownPayables = useMemo(() => filterItems(payables, aging, source, search), [payables, aging, source, search]);
  const shownManual = useMemo(() => filterManualDebts(manualDebts, search), [manualDebts, search]);
  const groups = useMemo(
    () => groupByContact(tab === 'payables' ? shownPayables : shownReceivables),
    [tab, shownPayables, shownReceivables],
  );

  if (denied) return <NoAccessState />;
  return (
    <div className="receivables-page">
      <ReceivableCards summary={summary} receivables={receivables} payables={payables} moneyOpts={moneyOpts} />
      <Space wrap style={{ marginBottom: 8 }}>
        <Input
          allowClear
          aria-label="جستجو"
          placeholder="جستجو..."
          style={{ width: 220 }}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <Select aria-label="منبع" style={{ width: 130 }} value={source} onChange={setSource} options={SOURCE_FILTERS} />
        <Select
          style={{ width: 150 }}
          placeholder="فیلتر سنی"
          aria-label="فیلتر سنی"
          value={aging}
          onChange={setAging}
          options={AGING_FILTERS}
        />
        <Button loading={loading} onClick={() => void fetchAll()}>
          بروزرسانی
        </Button>
        <Button type="primary" onClick={() => setDebtModal({ editing: null })}>
          ثبت طلب/بدهی دستی
        </Button>
        <DocHelpLink slug={HELP_SLUGS.receivables} label="راهنمای طلب و بدهی" />
      </Space>
      <Tabs
        activeKey={tab}
        onChange={(k) => setTab(k as Tab)}
        items={[
          { key: 'receivables', label: `طلب‌ها (${shownReceivables.length})` },
          { key: 'payables', label: `بدهی‌ها (${shownPayables.length})` },
          { key: 'manual', label: `طلب و بدهی دستی (${shownManual.length})` },
        ]}
      />
      <div ref={wrapperRef}>
        {tab === 'manual' ? (
          <ManualDebtsTab
            debts={shownManual}
            loading={loading}
            scrollY={scrollY}
            moneyOpts={moneyOpts}
            onPay={setPaying}
            onEdit={(d) => setDebtModal({ editing: d })}
          />
        ) : (
          <ReceivableItemsTab
            side={tab}
            rows={groups}
            loading={loading}
            scrollY={scrollY}
            moneyOpts={moneyOpts}
            openWizard={wizard.open}
            onPay={setPaying}
          />
        )}
      </div>
      {wizard.element}
      <ManualDebtModal
        open={debtModal !== null}
        editing={debtModal?.editing ?? null}
        onClose={() => setDebtModal(null)}
        moneyOpts={moneyOpts}
      />
      <PayDebtModal debt={paying} onClose={() => setPaying(null)} moneyOpts={moneyOpts} />
    </div>
  );
}

export default ReceivablesPage;
