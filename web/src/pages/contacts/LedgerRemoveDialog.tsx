// Removing a row of a contact's statement: a cheque is deleted with what it
// paid; a manual payment is only cancelled or deleted outright.
import Button from 'antd/es/button';
import Modal from 'antd/es/modal';
import Space from 'antd/es/space';
import { isChequeRow, type LedgerRow } from './ledgerLogic';

export function LedgerRemoveDialog({
  row,
  working,
  hardDeleteFirst,
  onClose,
  onRemove,
}: {
  row: LedgerRow | null;
  working: boolean;
  /** Whether deleting outright is the offered first choice. */
  hardDeleteFirst: boolean;
  onClose: () => void;
  onRemove: (hard: boolean) => void;
}) {
  const cheque = row && isChequeRow(row);
  return (
    <Modal
      open={row !== null}
      title={cheque ? `حذف چک ${row?.cheque_number ?? ''}` : 'حذف یا لغو دریافت/پرداخت'}
      onCancel={() => !working && onClose()}
      destroyOnHidden
      className="ledger-remove-dialog"
      footer={
        cheque ? (
          <Space>
            <Button disabled={working} onClick={onClose}>
              انصراف
            </Button>
            <Button danger type="primary" loading={working} onClick={() => onRemove(true)}>
              حذف چک
            </Button>
          </Space>
        ) : (
          <Space>
            <Button disabled={working} onClick={onClose}>
              انصراف
            </Button>
            <Button loading={working} onClick={() => onRemove(false)}>
              فقط لغو
            </Button>
            <Button
              danger
              type={hardDeleteFirst ? 'primary' : 'default'}
              loading={working}
              onClick={() => onRemove(true)}
            >
              حذف کامل
            </Button>
          </Space>
        )
      }
    >
      {cheque ? (
        <p>این چک از فهرست چک‌ها حذف می‌شود و اگر دریافت/پرداختی داشته باشد، آن هم حذف می‌شود.</p>
      ) : row ? (
        <>
          <p>
            <b>فقط لغو:</b> رکورد با وضعیت «لغو شده» می‌ماند و فاکتورهایی که تسویه کرده دوباره باز می‌شوند.
            {row.cheque_number ? ` چک ${row.cheque_number} به وضعیت «باطل شده» می‌رود.` : ''}
          </p>
          <p>
            <b>حذف کامل:</b> رکورد کاملاً پاک می‌شود و فاکتورها دوباره باز می‌شوند.
            {row.cheque_number ? ` چک ${row.cheque_number} هم از فهرست چک‌ها حذف می‌شود.` : ''}
          </p>
        </>
      ) : null}
    </Modal>
  );
}
