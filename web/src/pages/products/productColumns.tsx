// The columns of the goods and services list: the fixed ones, the figures the
// settings may hide, the note when it is shown, the temporary invoice's count
// and each row's operations.
import Button from 'antd/es/button';
import Space from 'antd/es/space';
import type { ColumnsType } from 'antd/es/table';
import Tooltip from 'antd/es/tooltip';
import { LtrRun } from '../../components/MixedText';
import { ToneTag } from '../../components/ToneTag';
import { truncateText } from '../../formatting/digits';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import type { Product } from '../../services/products';
import { useSettingsStore } from '../../stores/settingsStore';
import { isService } from './productsLogic';

const collator = new Intl.Collator('fa');
const codeCollator = new Intl.Collator('en', { numeric: true });

export type RowActions = {
  canManage: boolean;
  draftQty: ReadonlyMap<number, number>;
  setKardexId: (id: number) => void;
  addToDraft: (p: Product) => void;
  setEditing: (target: { id?: number }) => void;
  confirmRemove: (p: Product) => void;
};

export function useProductColumns({
  canManage,
  draftQty,
  setKardexId,
  addToDraft,
  setEditing,
  confirmRemove,
}: RowActions): ColumnsType<Product> {
  const currency = useSettingsStore((s) => s.currencyLabel);
  const precision = useSettingsStore((s) => s.stockQtyPrecision);
  const visibility = useSettingsStore((s) => s.productListColumnVisibility) as Record<string, boolean | undefined>;
  const showNote = useSettingsStore((s) => s.showProductNoteInList);
  const money = (v: unknown) => formatMoney(v, '', 0);
  const qty = (v: unknown) => formatNumber(v, precision);
  const dashForService = (p: Product, text: string) => (isService(p) ? '—' : text);
  const visible = (key: string) => visibility?.[key] !== false;
  return [
    {
      title: 'کد',
      dataIndex: 'code',
      sorter: (a, b) => codeCollator.compare(String(a.code), String(b.code)),
      render: (v) => <LtrRun text={v} />,
    },
    {
      title: 'نوع',
      dataIndex: 'item_type',
      sorter: (a, b) => collator.compare(a.item_type ?? '', b.item_type ?? ''),
      render: (v) => (v === 'service' ? <ToneTag color="purple">خدمات</ToneTag> : <ToneTag color="blue">کالا</ToneTag>),
    },
    {
      title: 'نام',
      dataIndex: 'name',
      className: 'product-list-wrap',
      sorter: (a, b) => collator.compare(a.name, b.name),
      render: (v: string) => (v ? <Tooltip title={v.length > 40 ? v : undefined}>{truncateText(v, 40)}</Tooltip> : '—'),
    },
    {
      title: 'واحد',
      dataIndex: 'unit',
      sorter: (a, b) => collator.compare(a.unit ?? '', b.unit ?? ''),
      render: (v) => v || '—',
    },
    ...(visible('purchase_price')
      ? [
          {
            title: `خرید (${currency})`,
            dataIndex: 'purchase_price',
            sorter: (a: Product, b: Product) => a.purchase_price - b.purchase_price,
            render: (v: number) => (v ? money(v) : '—'),
          },
        ]
      : []),
    ...(visible('sale_price')
      ? [
          {
            title: `فروش (${currency})`,
            dataIndex: 'sale_price',
            sorter: (a: Product, b: Product) => a.sale_price - b.sale_price,
            render: (v: number) => money(v),
          },
        ]
      : []),
    ...(visible('total_in')
      ? [
          {
            title: 'جمع ورود',
            dataIndex: 'total_in',
            sorter: (a: Product, b: Product) => a.total_in - b.total_in,
            render: (v: number, p: Product) => dashForService(p, qty(v)),
          },
        ]
      : []),
    ...(visible('total_out')
      ? [
          {
            title: 'جمع خروج',
            dataIndex: 'total_out',
            sorter: (a: Product, b: Product) => a.total_out - b.total_out,
            render: (v: number, p: Product) => dashForService(p, qty(v)),
          },
        ]
      : []),
    ...(visible('current_stock')
      ? [
          {
            title: 'موجودی',
            dataIndex: 'current_stock',
            sorter: (a: Product, b: Product) => a.current_stock - b.current_stock,
            render: (v: number, p: Product) => dashForService(p, qty(v)),
          },
        ]
      : []),
    ...(visible('reorder_point')
      ? [
          {
            title: 'نقطه سفارش',
            dataIndex: 'reorder_point',
            sorter: (a: Product, b: Product) => a.reorder_point - b.reorder_point,
            render: (v: number, p: Product) => dashForService(p, qty(v)),
          },
        ]
      : []),
    ...(visible('profit')
      ? [
          {
            title: `سود فروش (${currency})`,
            dataIndex: 'total_profit',
            sorter: (a: Product, b: Product) => a.total_profit - b.total_profit,
            render: (v: number, p: Product) =>
              isService(p) ? '—' : <span style={{ color: v >= 0 ? '#389e0d' : '#cf1322' }}>{money(v)}</span>,
          },
        ]
      : []),
    ...(showNote
      ? [
          {
            title: 'یادداشت',
            dataIndex: 'note',
            render: (v: string | null) => (v ? <Tooltip title={v}>{truncateText(v, 30)}</Tooltip> : '—'),
          },
        ]
      : []),
    {
      title: 'اقلام',
      key: 'draft',
      sorter: (a, b) => (draftQty.get(a.id) ?? 0) - (draftQty.get(b.id) ?? 0),
      render: (_, p) => (draftQty.has(p.id) ? <ToneTag color="green">{qty(draftQty.get(p.id))}</ToneTag> : '—'),
    },
    {
      title: 'عملیات',
      key: 'actions',
      fixed: 'end',
      // Two buttons a line keep the sticky column narrow enough that every other
      // column fits beside it on a 1400 px window instead of sliding under it.
      width: 168,
      render: (_, p) => (
        <Space size={[4, 4]} wrap className="product-actions">
          <Button size="small" onClick={() => setKardexId(p.id)}>
            کاردکس
          </Button>
          <Button size="small" onClick={() => addToDraft(p)}>
            افزودن به سند
          </Button>
          {canManage ? (
            <Button size="small" onClick={() => setEditing({ id: p.id })}>
              ویرایش
            </Button>
          ) : null}
          {canManage ? (
            <Button size="small" danger onClick={() => confirmRemove(p)}>
              حذف
            </Button>
          ) : null}
        </Space>
      ),
    },
  ];
}
