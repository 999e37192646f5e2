import Button from 'antd/es/button';
import Checkbox from 'antd/es/checkbox';
import Divider from 'antd/es/divider';
import Modal from 'antd/es/modal';
import Spin from 'antd/es/spin';
import { useEffect, useMemo, useState } from 'react';
import { roleLabel } from '../../formatting/labels';
import type { Role } from '../../services/users';
import { useUsersStore } from '../../stores/usersStore';
import { errorText } from '../../formatting/errorText';
import { focusDialogField } from '../../components/focusFirstField';
import { groupPermissions, replaceGroupIds, templateIds } from './usersLogic';
import { useKitApp } from '../../components/kitApp';

export function roleDisplay(role: Pick<Role, 'name' | 'title'>): string {
  const label = roleLabel(role.name);
  return label !== role.name ? label : role.title || role.name;
}

/** The permission set of one role, grouped by area. */
export function RolePermissionsDialog({ role, onClose }: { role: Role | null; onClose: () => void }) {
  const { message } = useKitApp();
  const allPermissions = useUsersStore((s) => s.allPermissions);
  const [selected, setSelected] = useState<number[]>([]);
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const groups = useMemo(() => groupPermissions(allPermissions), [allPermissions]);

  useEffect(() => {
    if (!role) return;
    let live = true;
    setSelected([]);
    setLoading(true);
    useUsersStore
      .getState()
      .getRolePermissionIds(role.id)
      .then((ids) => live && setSelected(ids))
      .catch(() => live && setSelected([]))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [role]);

  const save = async () => {
    if (!role) return;
    setSaving(true);
    try {
      await useUsersStore.getState().setRolePermissions({ role_id: role.id, permission_ids: selected });
      message.success('مجوزها ذخیره شدند');
      onClose();
    } catch (error) {
      message.error(errorText(error) || 'خطا در ذخیره مجوزها');
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      open={role !== null}
      title={role ? `مجوزهای نقش: ${roleDisplay(role)}` : ''}
      width={700}
      destroyOnHidden
      okText="ذخیره مجوزها"
      cancelText="انصراف"
      confirmLoading={saving}
      onOk={() => void save()}
      onCancel={onClose}
      className="role-permissions-dialog"
      afterOpenChange={focusDialogField('role-permissions-dialog')}
      // the groups scroll inside the dialog, whose buttons stay in the window
      styles={{ body: { maxHeight: 'calc(var(--app-height) - 220px)', overflowY: 'auto', paddingInlineEnd: 4 } }}
    >
      {loading ? (
        <Spin tip="بارگذاری...">
          <div style={{ height: 80 }} />
        </Spin>
      ) : (
        <>
          {role && role.name !== 'admin' ? (
            <Button size="small" onClick={() => setSelected(templateIds(role.name, allPermissions))}>
              اعمال الگوی پیش‌فرض
            </Button>
          ) : null}
          {groups.map((group) => {
            const ids = group.permissions.map((p) => p.id);
            return (
              <div key={group.title} className="permission-group">
                <Divider titlePlacement="start">{group.title}</Divider>
                <Checkbox.Group
                  style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: '8px 16px' }}
                  value={selected.filter((id) => ids.includes(id))}
                  onChange={(ticked) => setSelected((current) => replaceGroupIds(current, ids, ticked as number[]))}
                >
                  {group.permissions.map((p) => (
                    <Checkbox key={p.id} value={p.id}>
                      {p.title}
                    </Checkbox>
                  ))}
                </Checkbox.Group>
              </div>
            );
          })}
        </>
      )}
    </Modal>
  );
}
