// Customer relations: interactions with contacts, follow-up tasks and the
// reminders of the next contact.
import type { CrmInteraction, CrmInteractionInput, CrmTask, CrmTaskInput } from '../transport/commands.gen';
import { invokeCommand } from '../transport/commandClient';

export type { CrmInteraction, CrmInteractionInput, CrmTask, CrmTaskInput };

export const getCrmInteractions = (contactId: number) => invokeCommand('get_crm_interactions', { contactId });
export const addCrmInteraction = (interaction: CrmInteractionInput) =>
  invokeCommand('add_crm_interaction', { interaction });
export const updateCrmInteraction = (id: number, interaction: CrmInteractionInput) =>
  invokeCommand('update_crm_interaction', { id, interaction });
export const deleteCrmInteraction = (id: number) => invokeCommand('delete_crm_interaction', { id });
export const getCrmTasks = () => invokeCommand('get_crm_tasks');
export const addCrmTask = (task: CrmTaskInput) => invokeCommand('add_crm_task', { task });
export const updateCrmTask = (id: number, task: CrmTaskInput) => invokeCommand('update_crm_task', { id, task });
export const deleteCrmTask = (id: number) => invokeCommand('delete_crm_task', { id });
export const getCrmInteractionReminders = () => invokeCommand('get_crm_interaction_reminders');
export const dismissCrmInteractionReminder = (id: number) => invokeCommand('dismiss_crm_interaction_reminder', { id });
