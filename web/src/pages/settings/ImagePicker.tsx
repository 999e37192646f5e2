import { DeleteOutlined } from '../../components/icons';
import Button from 'antd/es/button';
import Input from 'antd/es/input';
import { useEffect, useState } from 'react';
import { SELLER_PROFILE_FIELDS, useSettingsStore } from '../../stores/settingsStore';
import { changeSetting, imageToDataUrl, pickSellerImage, shortPath, type Notify } from './settingsLogic';

type Key = 'store_logo_path' | 'store_stamp_path' | 'store_signature_path';

export function ImagePicker({
  label,
  settingKey,
  deletedToast,
  notify,
}: {
  label: string;
  settingKey: Key;
  deletedToast: string;
  notify: Notify;
}) {
  const field = SELLER_PROFILE_FIELDS[settingKey];
  const path = useSettingsStore((s) => s[field]);
  const [preview, setPreview] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    setPreview(null);
    void imageToDataUrl(path).then((url) => {
      if (live) setPreview(url);
    });
    return () => {
      live = false;
    };
  }, [path]);

  const remove = () => void changeSetting(field, '', notify, deletedToast);

  return (
    <div className={`image-picker image-picker-${settingKey}`}>
      <div style={{ marginBottom: 4, fontSize: 13 }}>{label}</div>
      <div style={{ display: 'flex', gap: 6 }}>
        <Input readOnly value={path ? shortPath(path) : ''} dir="ltr" aria-label={label} />
        <Button onClick={() => void pickSellerImage(field, notify)}>انتخاب</Button>
        {path ? <Button danger title="حذف" aria-label="حذف" icon={<DeleteOutlined />} onClick={remove} /> : null}
      </div>
      <div
        style={{
          marginTop: 8,
          height: 90,
          border: '1px dashed #d9d9d9',
          borderRadius: 8,
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          color: 'var(--orv-text-secondary)',
        }}
      >
        {preview ? <img src={preview} alt={label} style={{ maxHeight: 84, maxWidth: '100%' }} /> : 'انتخاب نشده'}
      </div>
    </div>
  );
}
