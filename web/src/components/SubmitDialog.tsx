// The frame of a dialog whose one action sends what it holds. While the send
// runs it cannot be left, by its cancel button or its close mark, so the answer
// always finds it open and the user never takes a half-sent form for a dropped one.
import Button from 'antd/es/button';
import Modal, { type ModalProps } from 'antd/es/modal';
import type { ReactNode } from 'react';

type Props = Omit<ModalProps, 'open' | 'footer' | 'onCancel' | 'onOk' | 'mask'> & {
  busy: boolean;
  submitText: ReactNode;
  onSubmit: () => unknown;
  onClose: () => void;
};

export function SubmitDialog({ busy, submitText, onSubmit, onClose, ...modal }: Props) {
  return (
    <Modal
      open
      onCancel={busy ? undefined : onClose}
      mask={{ closable: false }}
      footer={[
        <Button key="cancel" onClick={onClose} disabled={busy}>
          انصراف
        </Button>,
        <Button key="ok" type="primary" loading={busy} onClick={() => void onSubmit()}>
          {submitText}
        </Button>,
      ]}
      {...modal}
    />
  );
}
