// Text messages through the gateway: settings, templates, campaigns and the log.
// A send waits for the gateway's answer, which the native side awaits off the
// window's thread, so the page stays usable meanwhile.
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
} from '../transport/commands.gen';
import { invokeCommand } from '../transport/commandClient';

export type {
  BulkSmsInput,
  SmsCampaign,
  SmsCampaignInput,
  SmsCampaignRecipient,
  SmsLogEntry,
  SmsSendResult,
  SmsSetting,
  SmsTemplate,
  SmsTemplateInput,
};

/** Where the native side sends the messages: the service address of the gateway. */
export const getSmsGatewayAddress = () => invokeCommand('get_setting', { key: 'sms_gateway_url' });
export const getSmsSettings = () => invokeCommand('get_sms_settings');
export const setSmsSetting = (key: string, value: string) => invokeCommand('set_sms_setting', { key, value });
export const testSmsConnection = () => invokeCommand('test_sms_connection');
export const getSmsTemplates = () => invokeCommand('get_sms_templates');
export const addSmsTemplate = (template: SmsTemplateInput) => invokeCommand('add_sms_template', { template });
export const updateSmsTemplate = (id: number, template: SmsTemplateInput) =>
  invokeCommand('update_sms_template', { id, template });
export const deleteSmsTemplate = (id: number) => invokeCommand('delete_sms_template', { id });
export const getSmsCampaigns = () => invokeCommand('get_sms_campaigns');
export const createSmsCampaign = (campaign: SmsCampaignInput) => invokeCommand('create_sms_campaign', { campaign });
export const deleteSmsCampaign = (id: number) => invokeCommand('delete_sms_campaign', { id });
export const getSmsCampaignRecipients = (campaignId: number, status: string | null = null) =>
  invokeCommand('get_sms_campaign_recipients', { campaignId, status });
export const sendBulkSms = (input: BulkSmsInput) => invokeCommand('send_bulk_sms', { input });
export const getSmsLog = (limit: number, offset: number, search: string | null, contactId: number | null) =>
  invokeCommand('get_sms_log', { limit, offset, search, contactId });
export const getSmsLogCount = (search: string | null, contactId: number | null) =>
  invokeCommand('get_sms_log_count', { search, contactId });
