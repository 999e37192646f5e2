// The frame of a dialog that adds a record or edits one: its title says which,
// it saves with «ذخیره» (or the words it is given for each) and leaves with
// «انصراف», its save button turning while the save runs.
import Modal, { type ModalProps } from 'antd/es/modal';
import type { ReactNode } from 'react';

type Props = Omit<ModalProps, 'title' | 'okText' | 'cancelText' | 'onOk' | 'confirmLoading'> & {
  editing: boolean;
  title: { add: ReactNode; edit: ReactNode };
  saveText?: { add: string; edit: string };
  saving?: boolean;
  onSave: () => void;
};

export function EditDialog({ editing, title, saveText, saving, onSave, ...modal }: Props) {
  return (
    <Modal
      title={editing ? title.edit : title.add}
      okText={saveText ? (editing ? saveText.edit : saveText.add) : 'ذخیره'}
      cancelText="انصراف"
      confirmLoading={saving}
      onOk={onSave}
      {...modal}
    />
  );
}
