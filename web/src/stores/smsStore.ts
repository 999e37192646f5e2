// The one SMS store every screen that sends or lists messages uses. A send
// also leaves its reply in `sendResult`, so a screen that does not wait for
// the call still learns how it went.
import * as api from '../services/sms';
import type {
  BulkSmsInput,
  SmsCampaign,
  SmsCampaignInput,
  SmsCampaignRecipient,
  SmsLogEntry,
  SmsSendResult,
  SmsSetting,
  SmsTemplate,
  SmsTemplateInput,
} from '../services/sms';
import { listStore, type LoadState } from './listStore';

type SmsState = LoadState & {
  settings: SmsSetting[];
  templates: SmsTemplate[];
  campaigns: SmsCampaign[];
  /** Whether the campaigns have been answered once, so that an empty list is known to be empty. */
  campaignsRead: boolean;
  campaignRecipients: SmsCampaignRecipient[];
  smsLog: SmsLogEntry[];
  smsLogTotal: number;
  /** The page and search the SMS screen's log shows: a campaign sent on another tab rereads it. */
  smsLogQuery: { page: number; search: string };
  contactSmsLog: SmsLogEntry[];
  sending: boolean;
  sendResult: SmsSendResult | null;
  credit: number | null;
  creditLoading: boolean;
  fetchSettings: () => Promise<SmsSetting[]>;
  setSetting: (key: string, value: string) => Promise<void>;
  testConnection: () => Promise<number>;
  getSettingValue: (key: string) => string | null;
  fetchTemplates: () => Promise<SmsTemplate[]>;
  addTemplate: (template: SmsTemplateInput) => Promise<number>;
  updateTemplate: (id: number, template: SmsTemplateInput) => Promise<void>;
  deleteTemplate: (id: number) => Promise<void>;
  fetchCampaigns: () => Promise<SmsCampaign[]>;
  createCampaign: (campaign: SmsCampaignInput) => Promise<number>;
  deleteCampaign: (id: number) => Promise<void>;
  fetchCampaignRecipients: (campaignId: number, status?: string | null) => Promise<SmsCampaignRecipient[]>;
  clearCampaignRecipients: () => void;
  /** A campaign's failed recipients, read without touching the shown recipients. */
  getCampaignFailures: (campaignId: number) => Promise<SmsCampaignRecipient[]>;
  sendSms: (input: BulkSmsInput) => Promise<SmsSendResult>;
  fetchSmsLog: (
    limit?: number,
    offset?: number,
    search?: string | null,
    contactId?: number | null,
  ) => Promise<{ rows: SmsLogEntry[]; total: number }>;
  fetchContactSmsLog: (contactId: number, limit?: number) => Promise<SmsLogEntry[]>;
  setSmsLogQuery: (query: { page: number; search: string }) => void;
  clearError: () => void;
  clearSendResult: () => void;
};

const listOf = <T>(v: T[] | null | undefined): T[] => (Array.isArray(v) ? v : []);

export const useSmsStore = listStore<SmsState>(({ list, read, set, get, tracked }) => {
  const settings = list('settings', api.getSmsSettings, { rights: ['get_sms_settings'] });
  const templates = list('templates', api.getSmsTemplates, { rights: ['get_sms_templates'] });
  // The list and the mark that it has been answered come in one change, so that
  // its screen draws the rows once rather than the empty state first.
  const campaigns = read(api.getSmsCampaigns, (reply) => ({ campaigns: listOf(reply), campaignsRead: true }), {
    rights: ['get_sms_campaigns'],
    whenDenied: { campaigns: [], campaignsRead: true },
  });
  const fetchCampaigns = () =>
    campaigns.fetch().then(
      () => get().campaigns,
      (error: unknown) => {
        set({ campaignsRead: true });
        throw error;
      },
    );
  return {
    settings: [],
    templates: [],
    campaigns: [],
    campaignsRead: false,
    campaignRecipients: [],
    smsLog: [],
    smsLogTotal: 0,
    smsLogQuery: { page: 1, search: '' },
    contactSmsLog: [],
    sending: false,
    sendResult: null,
    credit: null,
    creditLoading: false,
    fetchSettings: settings.fetch,
    setSetting: settings.write(api.setSmsSetting),
    testConnection: async () => {
      set({ creditLoading: true });
      try {
        const credit = Number(await tracked(api.testSmsConnection));
        set({ credit, creditLoading: false });
        return credit;
      } catch (error) {
        set({ creditLoading: false });
        throw error;
      }
    },
    getSettingValue: (key) => get().settings.find((s) => s.key === key)?.value ?? null,
    fetchTemplates: templates.fetch,
    addTemplate: templates.write(api.addSmsTemplate),
    updateTemplate: templates.write(api.updateSmsTemplate),
    deleteTemplate: templates.write(api.deleteSmsTemplate),
    fetchCampaigns,
    createCampaign: campaigns.write(api.createSmsCampaign),
    deleteCampaign: campaigns.write(api.deleteSmsCampaign),
    fetchCampaignRecipients: (campaignId, status = null) =>
      tracked(async () => {
        const rows = listOf(await api.getSmsCampaignRecipients(campaignId, status));
        set({ campaignRecipients: rows });
        return rows;
      }),
    clearCampaignRecipients: () => set({ campaignRecipients: [] }),
    getCampaignFailures: async (campaignId) => listOf(await api.getSmsCampaignRecipients(campaignId, 'failed')),
    sendSms: async (input) => {
      set({ sending: true, sendResult: null });
      try {
        const reply = await tracked(() => api.sendBulkSms(input));
        set({ sending: false, sendResult: reply });
        return reply;
      } catch (error) {
        set({ sending: false });
        throw error;
      }
    },
    fetchSmsLog: (limit = 100, offset = 0, search = null, contactId = null) =>
      tracked(async () => {
        const [rows, total] = await Promise.all([
          api.getSmsLog(limit, offset, search, contactId),
          api.getSmsLogCount(search, contactId),
        ]);
        const result = { rows: listOf(rows), total: Number(total) || 0 };
        set({ smsLog: result.rows, smsLogTotal: result.total });
        return result;
      }),
    fetchContactSmsLog: (contactId, limit = 50) =>
      tracked(async () => {
        const rows = listOf(await api.getSmsLog(limit, 0, null, contactId));
        set({ contactSmsLog: rows });
        return rows;
      }),
    setSmsLogQuery: (smsLogQuery) => set({ smsLogQuery }),
    clearError: () => set({ error: null }),
    clearSendResult: () => set({ sendResult: null }),
  };
});
