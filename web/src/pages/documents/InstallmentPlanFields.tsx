// The six fields of an installment plan in one row (and, when asked, its
// description), named under a prefix so that the payment terms dialog can keep
// them beside its own fields. The defaults are those of a new plan.
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { jalaliPickerValue } from '../../formatting/pickerDates';
import { INSTALLMENT_PERIODS, INSTALLMENT_TEXTS, PROFIT_METHODS } from './installmentLogic';
import { thousands } from './moneyInput';

// The plan form of a saved invoice names two fields more fully than the
// payment terms dialog, which has less room.
type Props = { namePrefix?: string | null; showDescription?: boolean; fullLabels?: boolean };

export function InstallmentPlanFields({
  namePrefix = 'installment',
  showDescription = false,
  fullLabels = false,
}: Props) {
  const name = (field: string) => (namePrefix ? [namePrefix, field] : field);
  const required = { required: true, message: INSTALLMENT_TEXTS.required };
  return (
    <>
      <Space wrap align="start" className="installment-plan-fields">
        <Form.Item
          name={name('start_date')}
          label="تاریخ شروع"
          rules={[required]}
          initialValue={jalaliPickerValue(new Date())}
        >
          <JalaliDatePicker style={{ width: 140 }} />
        </Form.Item>
        <Form.Item name={name('installment_period')} label="دوره" initialValue="monthly">
          <Select style={{ width: 120 }} options={INSTALLMENT_PERIODS.map((p) => ({ ...p }))} />
        </Form.Item>
        <Form.Item name={name('number_of_installments')} label="تعداد اقساط" rules={[required]} initialValue={6}>
          <NumberInput min={2} max={120} precision={0} style={{ width: 110 }} />
        </Form.Item>
        <Form.Item
          name={name('profit_method')}
          label={fullLabels ? 'نحوه محاسبه سود' : 'نحوه محاسبه'}
          initialValue="simple"
        >
          <Select style={{ width: 110 }} options={PROFIT_METHODS.map((p) => ({ ...p }))} />
        </Form.Item>
        <Form.Item
          name={name('profit_percentage')}
          label={fullLabels ? 'درصد سود (سالانه)' : '% سود سالانه'}
          initialValue={0}
        >
          <NumberInput min={0} max={100} style={{ width: 110 }} />
        </Form.Item>
        <Form.Item name={name('down_payment')} label="پیش‌پرداخت" initialValue={0}>
          <NumberInput min={0} style={{ width: 150 }} {...thousands} />
        </Form.Item>
      </Space>
      {showDescription && (
        <Form.Item name={name('description')} label={fullLabels ? 'توضیحات' : 'توضیحات اقساط'}>
          <Input.TextArea rows={2} />
        </Form.Item>
      )}
    </>
  );
}
