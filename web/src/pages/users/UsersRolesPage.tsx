// The administrator's page for users, the permission sets of the roles, the
// administrator's recovery codes and the per-user activity report. The native
// side repeats every check; its refusals are shown as they come.
import { KeyOutlined, PlusOutlined, ReloadOutlined } from '../../components/icons';
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Input from 'antd/es/input';
import Popconfirm from '../../components/Popconfirm';
import Table from 'antd/es/table';
import Tabs from 'antd/es/tabs';
import { ToneTag } from '../../components/ToneTag';
import { useEffect, useMemo, useState } from 'react';
import { DocHelpLink } from '../../components/DocHelpLink';
import { HELP_SLUGS } from '../../components/help';
import { formatNumber } from '../../formatting/numberFormat';
import type { RecoveryCodesInfo, Role, User } from '../../services/users';
import { useUsersStore } from '../../stores/usersStore';
import { ActivityReportPanel } from './ActivityReportPanel';
import { RecoveryCodesModal } from './RecoveryCodesModal';
import { RolePermissionsDialog, roleDisplay } from './RolePermissionsDialog';
import { UserDialog } from './UserDialog';
import { errorText } from '../../formatting/errorText';
import { isAdminUser, matchesSearch, roleColor } from './usersLogic';
import { useKitApp } from '../../components/kitApp';

function RoleTags({ user, roles }: { user: User; roles: Role[] }) {
  return (
    <>
      {user.roles.map((name) => {
        const role = roles.find((r) => r.name === name);
        return (
          <ToneTag key={name} color={roleColor(name)}>
            {roleDisplay(role ?? { name, title: name })}
          </ToneTag>
        );
      })}
    </>
  );
}

export function UsersRolesPage() {
  const { message, modal } = useKitApp();
  const users = useUsersStore((s) => s.users);
  const roles = useUsersStore((s) => s.roles);
  const [tab, setTab] = useState('users');
  const [search, setSearch] = useState('');
  const [loading, setLoading] = useState(false);
  const [codesInfo, setCodesInfo] = useState<RecoveryCodesInfo>({ unused_count: 0, has_codes: false });
  const [codes, setCodes] = useState<string[] | null>(null);
  const [issuing, setIssuing] = useState(false);
  const [dialog, setDialog] = useState<{ user: User | null } | null>(null);
  const [permissionsRole, setPermissionsRole] = useState<Role | null>(null);

  const readCodesInfo = async () => setCodesInfo(await useUsersStore.getState().getAdminRecoveryCodesInfo());

  const reloadUsers = async () => {
    setLoading(true);
    try {
      await useUsersStore.getState().fetchUsers();
    } catch {
      // the list stays as it was
    } finally {
      setLoading(false);
    }
  };

  useEffect(() => {
    void reloadUsers();
    useUsersStore
      .getState()
      .fetchRolesPermissions()
      .catch(() => undefined);
    void readCodesInfo();
  }, []);

  const shown = useMemo(() => users.filter((u) => matchesSearch(u, search)), [users, search]);

  const issueCodes = async (options: { afterPasswordChange?: boolean } = {}) => {
    setIssuing(true);
    try {
      const fresh = await useUsersStore.getState().generateAdminRecoveryCodes();
      setCodes(fresh);
      await readCodesInfo();
      if (!options.afterPasswordChange) message.success('کدهای بازیابی جدید صادر شد');
    } catch (error) {
      if (options.afterPasswordChange) {
        message.warning(
          errorText(error) || 'رمز ذخیره شد ولی صدور کدهای بازیابی انجام نشد. از بخش کدهای بازیابی دوباره تلاش کنید.',
        );
      } else {
        message.error(errorText(error) || 'خطا در صدور کدهای بازیابی');
      }
    } finally {
      setIssuing(false);
    }
  };

  const askIssueCodes = () =>
    modal.confirm({
      title: 'کدهای قبلی باطل می‌شوند',
      content: 'با صدور کدهای جدید، همه کدهای قبلی غیرفعال می‌شوند.',
      okText: 'صدور کدهای جدید',
      cancelText: 'انصراف',
      onOk: () => void issueCodes(),
    });

  const removeUser = async (user: User) => {
    try {
      await useUsersStore.getState().deleteUser(user.id);
      message.success('کاربر حذف شد');
    } catch (error) {
      message.error(errorText(error) || 'خطا در حذف کاربر');
    }
  };

  const usersTab = (
    <div>
      <Alert
        type="info"
        icon={<KeyOutlined />}
        showIcon
        className="recovery-codes-info"
        title="کدهای بازیابی رمز admin"
        description={
          <div>
            <span>
              {codesInfo.has_codes
                ? `${formatNumber(codesInfo.unused_count)} کد بازیابی استفاده‌نشده دارید. `
                : 'هنوز کد بازیابی صادر نشده. پس از تغییر رمز admin، کدها خودکار صادر می‌شوند. '}
              اگر رمز admin را فراموش کنید و کدهای بازیابی را هم گم کنید،
            </span>{' '}
            <strong>دیگر راهی برای ورود وجود ندارد.</strong>
            <div style={{ marginTop: 8 }}>
              <Button size="small" loading={issuing} onClick={askIssueCodes}>
                {codesInfo.has_codes ? 'صدور مجدد کدهای بازیابی' : 'صدور کدهای بازیابی'}
              </Button>
            </div>
          </div>
        }
        style={{ marginBottom: 12 }}
      />
      <div style={{ display: 'flex', gap: 8, marginBottom: 8 }}>
        <Input
          style={{ width: 200 }}
          aria-label="جستجو در کاربران"
          placeholder="جستجو در کاربران..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          allowClear
        />
        <Button icon={<ReloadOutlined />} onClick={() => void reloadUsers()}>
          بروزرسانی
        </Button>
        <Button type="primary" icon={<PlusOutlined />} onClick={() => setDialog({ user: null })}>
          کاربر جدید
        </Button>
      </div>
      <Table<User>
        className="users-table"
        rowKey="id"
        size="small"
        loading={loading}
        dataSource={shown}
        tableLayout="fixed"
        pagination={{ pageSize: 20, showSizeChanger: true, showTotal: (n) => `مجموع ${formatNumber(n)} کاربر` }}
        columns={[
          { title: 'نام کاربری', dataIndex: 'username', width: 100, ellipsis: true },
          { title: 'نام کامل', dataIndex: 'full_name', width: 120, render: (v) => v || '—' },
          { title: 'نقش', key: 'roles', width: 120, render: (_, u) => <RoleTags user={u} roles={roles} /> },
          {
            title: 'وضعیت',
            key: 'status',
            width: 88,
            align: 'center',
            render: (_, u) =>
              isAdminUser(u) ? (
                <ToneTag color="green">فعال (مدیر)</ToneTag>
              ) : u.is_active ? (
                <ToneTag color="green">فعال</ToneTag>
              ) : (
                <ToneTag color="red">غیرفعال</ToneTag>
              ),
          },
          {
            title: 'عملیات',
            key: 'actions',
            width: 140,
            align: 'center',
            render: (_, u) => (
              <span style={{ display: 'inline-flex', gap: 4 }}>
                <Button size="small" onClick={() => setDialog({ user: u })}>
                  ویرایش
                </Button>
                {isAdminUser(u) ? null : (
                  <Popconfirm
                    title="آیا از حذف این کاربر مطمئن هستید؟"
                    okText="بله"
                    cancelText="خیر"
                    onConfirm={() => removeUser(u)}
                  >
                    <Button size="small" danger>
                      حذف
                    </Button>
                  </Popconfirm>
                )}
              </span>
            ),
          },
        ]}
      />
    </div>
  );

  const rolesTab = (
    <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(220px, 1fr))', gap: 12 }}>
      {roles
        .filter((r) => r.name !== 'admin')
        .map((r) => (
          <Card
            key={r.id}
            size="small"
            className={`role-card role-card-${r.name}`}
            title={<ToneTag color={roleColor(r.name)}>{roleDisplay(r)}</ToneTag>}
            actions={[
              <Button key="p" type="link" onClick={() => setPermissionsRole(r)}>
                مجوزها
              </Button>,
            ]}
          >
            <div style={{ fontSize: 12, color: 'var(--orv-text-secondary)' }}>{r.title}</div>
          </Card>
        ))}
    </div>
  );

  return (
    <div className="users-roles-page" style={{ padding: 16 }}>
      <Card>
        <Tabs
          activeKey={tab}
          onChange={setTab}
          destroyOnHidden
          tabBarExtraContent={<DocHelpLink slug={HELP_SLUGS.usersRoles} label="راهنمای کاربران و نقش‌ها" iconOnly />}
          items={[
            { key: 'users', label: `مدیریت کاربران (${formatNumber(shown.length)})`, children: usersTab },
            { key: 'roles', label: 'نقش‌ها و مجوزها', children: rolesTab },
            { key: 'activity', label: 'گزارش فعالیت', children: <ActivityReportPanel /> },
          ]}
        />
      </Card>
      {dialog ? (
        <UserDialog
          open
          user={dialog.user}
          onClose={() => setDialog(null)}
          onAdminPasswordChanged={() => void issueCodes({ afterPasswordChange: true })}
        />
      ) : null}
      <RolePermissionsDialog role={permissionsRole} onClose={() => setPermissionsRole(null)} />
      <RecoveryCodesModal codes={codes} onClose={() => setCodes(null)} />
    </div>
  );
}

export default UsersRolesPage;
