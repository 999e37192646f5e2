// What the dashboard keeps between visits: the sales trend's mode and the pro
// period for the browser session, the accounts row and the first-visit hint in
// local storage. A storage that fails reads as the default and is not retried.
import { normalizeRange, type ProRange } from './dashboardLogic';

export const SALES_RANGE_KEY = 'orvandimax-dashboard-sales-range';
export const PRO_RANGE_KEY = 'orvandimax-dashboard-pro-range';
export const ACCOUNTS_ROW_KEY = 'orvandimax-dashboard-accounts-row-visible';
export const LAYOUT_HINT_KEY = 'orvandimax-dashboard-layout-hint-seen';

export type SalesMode = 'daily' | 'monthly' | 'yearly';

function read(storage: () => Storage, key: string): string | null {
  try {
    return storage().getItem(key);
  } catch {
    return null;
  }
}

function write(storage: () => Storage, key: string, value: string) {
  try {
    storage().setItem(key, value);
  } catch {
    // a full or refused storage only loses the remembered choice
  }
}

const session = () => window.sessionStorage;
const local = () => window.localStorage;

export function readSalesMode(): SalesMode {
  const v = read(session, SALES_RANGE_KEY);
  return v === 'monthly' || v === 'yearly' ? v : 'daily';
}
export const storeSalesMode = (mode: SalesMode) => write(session, SALES_RANGE_KEY, mode);

export const readProRange = (): ProRange => normalizeRange(read(session, PRO_RANGE_KEY));
export const storeProRange = (range: ProRange) => write(session, PRO_RANGE_KEY, range);

export const readAccountsRowVisible = () => read(local, ACCOUNTS_ROW_KEY) !== 'false';
export const storeAccountsRowVisible = (open: boolean) => write(local, ACCOUNTS_ROW_KEY, String(open));

/** Whether the hint is still to be shown; marks it seen. A storage that fails counts as seen. */
export function takeLayoutHint(): boolean {
  try {
    if (local().getItem(LAYOUT_HINT_KEY) !== null) return false;
    local().setItem(LAYOUT_HINT_KEY, '1');
    return true;
  } catch {
    return false;
  }
}
