// Adds a reminder to the calendar or edits one: its title, text, kind and colour.
import Input from 'antd/es/input';
import { memo } from 'react';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import { EditDialog } from '../../components/EditDialog';
import { kindColor, kindLabel, REMINDER_COLORS, REMINDER_COLOR_NAMES, REMINDER_TYPES } from './calendarLogic';
import type { CalendarPageState } from './useCalendarPage';

export const ReminderEditDialog = memo(function ReminderEditDialog({
  reminder,
}: {
  reminder: CalendarPageState['reminder'];
}) {
  const dialog = reminder.dialog;
  return (
    <EditDialog
      open={dialog !== null}
      editing={Boolean(dialog?.editing)}
      title={{ add: 'افزودن یادآوری جدید', edit: 'ویرایش یادآوری' }}
      width={420}
      saving={reminder.saving}
      onSave={() => void reminder.save()}
      onCancel={reminder.closeDialog}
      destroyOnHidden
    >
      {dialog && (
        <Space direction="vertical" style={{ width: '100%' }}>
          <label>
            عنوان
            <Input
              value={dialog.draft.title}
              maxLength={100}
              placeholder="مثال: جلسه با مشتری"
              onChange={(e) => reminder.setDraft({ title: e.target.value })}
            />
          </label>
          <label>
            توضیحات (اختیاری)
            <Input.TextArea
              rows={3}
              value={dialog.draft.description}
              maxLength={500}
              placeholder="توضیحات..."
              onChange={(e) => reminder.setDraft({ description: e.target.value })}
            />
          </label>
          <label>
            نوع رویداد
            <Select
              style={{ width: '100%' }}
              value={dialog.draft.event_type}
              options={REMINDER_TYPES.map((t) => ({ value: t, label: kindLabel(t) }))}
              onChange={(t) => reminder.setDraft({ event_type: t, color: kindColor(t) })}
            />
          </label>
          <div>
            <div>رنگ</div>
            <Space>
              {REMINDER_COLORS.map((c) => (
                <button
                  key={c}
                  type="button"
                  aria-label={REMINDER_COLOR_NAMES[c]}
                  aria-pressed={dialog.draft.color === c}
                  onClick={() => reminder.setDraft({ color: c })}
                  style={{
                    width: 28,
                    height: 28,
                    borderRadius: '50%',
                    background: c,
                    cursor: 'pointer',
                    border: dialog.draft.color === c ? '3px solid #000' : '1px solid transparent',
                    boxShadow: dialog.draft.color === c ? '0 0 0 2px #1677ff' : undefined,
                  }}
                />
              ))}
            </Space>
          </div>
        </Space>
      )}
    </EditDialog>
  );
});
