// The kit's pop-up confirmation with its mark quiet: the kit draws it with a
// warning icon that a screen reader reads out by its English name
// ("exclamation-circle") before the question, and its root settings have no
// place for that icon. Screens take their pop-up confirmations from here (a
// lint rule holds it).
import KitPopconfirm, { type PopconfirmProps } from 'antd/es/popconfirm';
import { ExclamationCircleFilled } from './icons';

export function Popconfirm({ icon = <ExclamationCircleFilled />, ...rest }: PopconfirmProps) {
  return <KitPopconfirm icon={icon} {...rest} />;
}

export default Popconfirm;
