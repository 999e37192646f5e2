// The money options of the screens: the currency label ("تومان" when empty)
// and precision 2 only when the stored precision is 2.
import { DEFAULT_CURRENCY_LABEL } from '../../formatting/constants';
import { useSettingsStore } from '../../stores/settingsStore';

export type MoneyOpts = { currencyLabel: string; precision: number };

export function useMoneyOpts(): MoneyOpts {
  const currencyLabel = useSettingsStore((s) => s.currencyLabel) || DEFAULT_CURRENCY_LABEL;
  const precision = useSettingsStore((s) => (Number(s.currencyPrecision) === 2 ? 2 : 0));
  return { currencyLabel, precision };
}
