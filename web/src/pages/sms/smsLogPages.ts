// Which page of the log the SMS screen shows. The page and its search live in
// the store, so that a campaign sent on its own tab rereads the log the log
// tab shows.
import { useSmsStore } from '../../stores/smsStore';
import { LOG_PAGE_ROWS, logOffset } from './smsLogic';

const ignore = () => undefined;

export function loadLog(page: number, text: string) {
  const s = useSmsStore.getState();
  s.setSmsLogQuery({ page, search: text });
  s.fetchSmsLog(LOG_PAGE_ROWS, logOffset(page), text.trim() || null).catch(ignore);
}

/** After a send: the log from its first page, under the search it was showing. */
export const rereadLog = () => loadLog(1, useSmsStore.getState().smsLogQuery.search);
