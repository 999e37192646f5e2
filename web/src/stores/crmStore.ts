// The chosen contact's interactions, every contact's follow-up tasks and the
// interactions whose next contact is to be reminded.
import * as api from '../services/crm';
import type { CrmInteraction, CrmInteractionInput, CrmTask, CrmTaskInput } from '../services/crm';
import { listStore, type LoadState } from './listStore';

type CrmState = LoadState & {
  interactions: CrmInteraction[];
  tasks: CrmTask[];
  interactionReminders: CrmInteraction[];
  fetchInteractions: (contactId: number) => Promise<CrmInteraction[]>;
  addInteraction: (interaction: CrmInteractionInput) => Promise<number>;
  updateInteraction: (id: number, interaction: CrmInteractionInput) => Promise<void>;
  deleteInteraction: (id: number, contactId: number) => Promise<void>;
  fetchTasks: () => Promise<CrmTask[]>;
  addTask: (task: CrmTaskInput) => Promise<number>;
  updateTask: (id: number, task: CrmTaskInput) => Promise<void>;
  deleteTask: (id: number) => Promise<void>;
  fetchInteractionReminders: () => Promise<CrmInteraction[]>;
  dismissInteractionReminder: (id: number) => Promise<void>;
};

export const useCrmStore = listStore<CrmState>(({ list, set, get, tracked }) => {
  let contactId = 0;
  const interactions = list('interactions', () => api.getCrmInteractions(contactId), {
    rights: ['get_crm_interactions'],
  });
  const tasks = list('tasks', api.getCrmTasks, { rights: ['get_crm_tasks'] });
  const reminders = list('interactionReminders', api.getCrmInteractionReminders, {
    rights: ['get_crm_interaction_reminders'],
  });
  const forContact = (id: number) => {
    contactId = id;
    return interactions.fetch();
  };
  return {
    interactions: [],
    tasks: [],
    interactionReminders: [],
    fetchInteractions: forContact,
    addInteraction: (interaction) =>
      tracked(async () => {
        const id = await api.addCrmInteraction(interaction);
        await forContact(interaction.contact_id);
        return id;
      }),
    updateInteraction: (id, interaction) =>
      tracked(async () => {
        await api.updateCrmInteraction(id, interaction);
        await forContact(interaction.contact_id);
      }),
    deleteInteraction: (id, ofContact) =>
      tracked(async () => {
        await api.deleteCrmInteraction(id);
        await forContact(ofContact);
      }),
    fetchTasks: tasks.fetch,
    addTask: tasks.write(api.addCrmTask),
    updateTask: tasks.write(api.updateCrmTask),
    deleteTask: tasks.write(api.deleteCrmTask),
    fetchInteractionReminders: reminders.fetch,
    dismissInteractionReminder: (id) =>
      tracked(async () => {
        await api.dismissCrmInteractionReminder(id);
        set({ interactionReminders: get().interactionReminders.filter((r) => r.id !== id) });
      }),
  };
});
