import { DeleteOutlined, EditOutlined } from './icons';
import Button from 'antd/es/button';
import Popconfirm from './Popconfirm';
import Space from 'antd/es/space';
import type { ReactNode } from 'react';
import { errorText } from '../formatting/errorText';
import { useKitApp } from './kitApp';
import { useSharedPopups } from './SharedPopups';

type Notices = { success: (text: string) => unknown; error: (text: string) => unknown };

/** A row's delete, saying that it is done or, refused, the refusal's own text. */
export async function deleteWithNotice(onDelete: () => Promise<unknown>, message: Notices) {
  try {
    await onDelete();
    message.success('حذف شد');
  } catch (e) {
    message.error(errorText(e) || 'خطا');
  }
}

/**
 * A table row's edit button and its delete behind a confirmation. A delete
 * that is refused shows the refusal's own text, so the user learns why the
 * row stayed.
 */
export function RowActions({
  onEdit,
  onDelete,
  confirm = 'حذف؟',
  before,
}: {
  onEdit?: () => void;
  onDelete: () => Promise<unknown>;
  confirm?: string;
  before?: ReactNode;
}) {
  const { message } = useKitApp();
  const shared = useSharedPopups();
  const remove = () => deleteWithNotice(onDelete, message);
  // Inside a table's shared popups the button asks through the one shared
  // confirmation, so that a page of rows mounts none of its own.
  const deleteButton = (
    <Button
      size="small"
      type="text"
      danger
      icon={<DeleteOutlined />}
      aria-label="حذف"
      onClick={
        shared
          ? (e) =>
              shared.confirm(e.currentTarget, {
                title: confirm,
                okText: 'بله',
                cancelText: 'خیر',
                onConfirm: () => void remove(),
              })
          : undefined
      }
    />
  );
  return (
    <Space>
      {before}
      {onEdit && <Button size="small" type="text" icon={<EditOutlined />} aria-label="ویرایش" onClick={onEdit} />}
      {shared ? (
        deleteButton
      ) : (
        <Popconfirm title={confirm} okText="بله" cancelText="خیر" onConfirm={remove}>
          {deleteButton}
        </Popconfirm>
      )}
    </Space>
  );
}
