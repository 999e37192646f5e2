// Reading the settings at start (and again when a client installation signs
// in). The rows are read in their table order: first the early rows together,
// then the one-time moves, then each later row, then the seller profiles; last
// the connection status, the heartbeat and the backup schedule start.
import type { StoreApi } from 'zustand';
import { getSetting, setSetting } from '../services/settings';
import { useBackupStore } from './backupStore';
import { stopHeartbeatTimer, useConnectionStore } from './connectionStore';
import {
  DEFAULT_PROFILE_KEY,
  mergeBankIntoFooter,
  newSellerProfileId,
  parseSellerProfiles,
  PROFILES_KEY,
  profileFromFields,
  useSellerProfileStore,
} from './sellerProfileStore';
import { readSettingText, SETTINGS, useSettingsStore, writeSetting, type LooseRow } from './settingsStore';

export const BANK_MERGED_MARKER = 'invoice_footer_bank_merged';

// A value the user changes while the settings are being read is not
// overwritten by the older stored value read before the change.
function guardedWriter<T extends object>(store: StoreApi<T>) {
  const start = store.getState();
  const written: Partial<Record<keyof T, unknown>> = {};
  return (patch: Partial<T>): Partial<T> => {
    const current = store.getState();
    const kept: Partial<T> = {};
    for (const [key, value] of Object.entries(patch) as [keyof T, T[keyof T]][]) {
      const expected = key in written ? written[key] : start[key];
      if (current[key] !== expected) continue;
      kept[key] = value;
      written[key] = value;
    }
    store.setState(kept);
    return kept;
  };
}

export async function loadSettings(): Promise<void> {
  const write = guardedWriter(useSettingsStore);
  const writeProfiles = guardedWriter(useSellerProfileStore);
  const apply = (r: LooseRow, value: unknown) => {
    if (value === undefined) return;
    if (r.field in write({ [r.field]: value })) (r.effect as ((v: unknown) => void) | undefined)?.(value);
  };
  try {
    // 1. the early rows, read together
    const early = SETTINGS.filter((r) => r.key !== null && r.early);
    const texts = new Map<string, string | null>();
    for (const r of early) texts.set(r.key!, await getSetting(r.key!));
    for (const r of early) if (!r.oneTimeMove) apply(r, readSettingText(r, texts.get(r.key!) ?? null));

    // 2. the one-time moves (the dashboard's move to the "pro" layout)
    for (const r of early) {
      if (!r.oneTimeMove) continue;
      const marker = await getSetting(r.oneTimeMove.marker);
      if (marker !== null && marker !== '') {
        apply(r, readSettingText(r, texts.get(r.key!) ?? null));
      } else {
        apply(r, r.oneTimeMove.value);
        try {
          await setSetting(r.key!, String(r.oneTimeMove.value));
          await setSetting(r.oneTimeMove.marker, '1');
        } catch (error) {
          console.error(error);
        }
      }
    }

    // 3. every later row, each applied as it arrives
    for (const r of SETTINGS) {
      if (r.key === null || r.early) continue;
      apply(r, readSettingText(r, await getSetting(r.key)));
    }

    // 4. the older single address field
    const s = useSettingsStore.getState();
    if (!s.sellerAddressDetail && s.sellerAddress) write({ sellerAddressDetail: s.sellerAddress });

    // 5. seller profiles: a first one made of the flat fields, and the active one shown
    const profileStore = useSellerProfileStore.getState();
    const writers = { profiles: writeProfiles, fields: write };
    let profiles = parseSellerProfiles(await getSetting(PROFILES_KEY));
    const storedDefaultId = (await getSetting(DEFAULT_PROFILE_KEY)) ?? '';
    if (profiles.length === 0) {
      const fields = useSettingsStore.getState();
      profiles = [profileFromFields(fields, newSellerProfileId(), fields.sellerName || 'فروشگاه اصلی')];
      await writeSetting(PROFILES_KEY, JSON.stringify(profiles));
    }
    const active = profileStore.applyProfiles(profiles, storedDefaultId, writers);
    if (active && active.id !== storedDefaultId) await writeSetting(DEFAULT_PROFILE_KEY, active.id);

    // 6. the one-time merge of the bank fields into the footers
    if ((await getSetting(BANK_MERGED_MARKER)) !== 'true') {
      const { sellerProfiles, defaultSellerProfileId } = useSellerProfileStore.getState();
      const merged = sellerProfiles.map(mergeBankIntoFooter);
      const mergedActive = profileStore.applyProfiles(merged, defaultSellerProfileId, writers);
      await writeSetting(PROFILES_KEY, JSON.stringify(merged));
      await writeSetting('invoice_footer', mergedActive?.invoice_footer ?? '');
      await writeSetting('bank_name', '');
      await writeSetting('bank_card', '');
      await writeSetting(BANK_MERGED_MARKER, 'true');
    }

    // 7. connection and backups
    const link = useConnectionStore.getState();
    await link.refreshConnectionStatus();
    link.startConnectionHeartbeat();
    useBackupStore.getState().startAutoBackupScheduler();
  } catch (error) {
    console.error(error);
  } finally {
    useSettingsStore.setState({ settingsLoaded: true });
  }
}

/** Stops the timers the load started without telling anyone; for tests. */
export function stopSettingsTimers() {
  useBackupStore.getState().stopAutoBackupScheduler();
  stopHeartbeatTimer();
}
