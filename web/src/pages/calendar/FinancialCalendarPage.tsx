// The financial calendar: one Jalali month of what falls due or happened, the
// month's commitments, a day's details by category and the user's reminders.
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Checkbox from 'antd/es/checkbox';
import Empty from 'antd/es/empty';
import Popconfirm from '../../components/Popconfirm';
import Popover from 'antd/es/popover';
import Space from 'antd/es/space';
import Tabs from 'antd/es/tabs';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import {
  CalendarOutlined,
  DeleteOutlined,
  EditOutlined,
  LeftOutlined,
  RightOutlined,
  UnorderedListOutlined,
} from '../../components/icons';
import { memo, useCallback, useMemo, useState } from 'react';
import { useNavigate } from 'react-router';
import { useHeldUntilPainted, usePaintedWhen } from '../../components/afterPaint';
import { MixedText } from '../../components/MixedText';
import { usePlainBadges } from '../../components/PlainBadge';
import { JALALI_MONTHS, formatJalaliPattern, readDate, toJalali } from '../../formatting/dates';
import { toPersianDigits } from '../../formatting/digits';
import { formatMoney } from '../../formatting/numberFormat';
import { useSettingsStore } from '../../stores/settingsStore';
import type { FinancialEvent } from '../../services/calendar';
import { useMoneyOpts } from '../../widgets/money/moneyOpts';
import {
  CATEGORIES,
  WEEK_HEADERS,
  accentColor,
  categoryEntries,
  commitmentCards,
  cutTitle,
  dayDots,
  dayFacts,
  documentIdOf,
  kindColor,
  kindLabel,
  statusLabel,
  type CategoryKey,
  type CommitmentCard,
  type DayCell,
  type YearMonth,
} from './calendarLogic';
import { ReminderEditDialog } from './ReminderEditDialog';
import { useCalendarPage, type CalendarPageState } from './useCalendarPage';

/** The day's events drawn in the first paint of a month; the box shows fewer. */
const FIRST_CARDS = 12;

const CARD_BACKGROUNDS: Record<string, [string, string]> = {
  in: ['#f0fdf4', '#1a2e1a'],
  out: ['#fef2f2', '#2e1a1a'],
  sale: ['#eff6ff', '#1a1a2e'],
  purchase: ['#f5f3ff', '#221a2e'],
};

type Money = (v: unknown) => string;

// The month's commitments over the grid.
const CommitmentCards = memo(function CommitmentCards({
  events,
  dark,
  full,
}: {
  events: FinancialEvent[];
  dark: boolean;
  full: Money;
}) {
  const cards = useMemo(() => commitmentCards(events), [events]);
  return (
    <div style={{ display: 'flex', gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
      {cards.map((card) => (
        <Card
          key={card.key}
          size="small"
          style={{ background: CARD_BACKGROUNDS[card.key][dark ? 1 : 0], flex: '1 1 200px' }}
          data-card={card.key}
        >
          <Space>
            <Popover title={card.title} trigger="click" content={<CommitmentList card={card} full={full} />}>
              <Button type="text" icon={<UnorderedListOutlined />} aria-label={card.title} />
            </Popover>
            <span>{card.label}</span>
            <strong style={{ color: card.color }}>{full(card.sum)}</strong>
          </Space>
        </Card>
      ))}
    </div>
  );
});

// The month's name and its steps, drawn again only when the month changes.
const MonthTitle = memo(function MonthTitle({ month, step, goToday }: Pick<GridProps, 'month' | 'step' | 'goToday'>) {
  return (
    <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', marginBottom: 12 }}>
      <Typography.Title level={4} style={{ margin: 0 }}>
        <CalendarOutlined /> تقویم مالی
      </Typography.Title>
      <Space>
        <Button icon={<RightOutlined />} aria-label="ماه قبل" onClick={() => step(-1)} />
        <strong className="calendar-title">{toPersianDigits(`${JALALI_MONTHS[month.jm - 1]} ${month.jy}`)}</strong>
        <Button icon={<LeftOutlined />} aria-label="ماه بعد" onClick={() => step(1)} />
        <Button onClick={goToday}>امروز</Button>
      </Space>
    </div>
  );
});

// A day's dots by kind, its sums, and its first reminder and event; while the
// day shows only its count (`shown` false), the empty box its dots go into, so
// that the lines fill the day's own elements when they come, as its count did.
function DayLines({ cell, plain, shown }: { cell: DayCell; plain: Money; shown: boolean }) {
  if (!shown) return <div className="calendar-day-dots" />;
  const { sales, purchases } = dayFacts(cell.events);
  return (
    <>
      <div className="calendar-day-dots">
        {dayDots(cell).map((color, i) => (
          <span key={i} className="calendar-day-dot" style={{ background: color }} />
        ))}
      </div>
      {sales > 0 && <div className="calendar-day-line">{`فروش: ${plain(sales)}`}</div>}
      {purchases > 0 && <div className="calendar-day-line">{`خرید: ${plain(purchases)}`}</div>}
      {cell.reminders[0] && (
        <div className="calendar-day-line" style={{ color: cell.reminders[0].color }}>
          {cell.reminders[0].title}
        </div>
      )}
      {cell.events[0] && (
        <div
          className="calendar-day-line"
          style={{ color: cell.events[0].color || kindColor(cell.events[0].event_type) }}
        >
          <MixedText text={cutTitle(cell.events[0].title)} />
        </div>
      )}
    </>
  );
}

type GridProps = {
  month: YearMonth;
  step: (by: 1 | -1) => void;
  goToday: () => void;
  cells: (DayCell | null)[];
  selected: string | null;
  choose: (cell: DayCell) => void;
  plain: Money;
  /** The month's answer has been painted with its counts: the lines follow with the commitments. */
  countsPainted: boolean;
};

// The month's box: its title and steps, and the days with their counts. Its
// badges are plain ones with the kit's classes (PlainBadge), resolved once for
// the month rather than by a kit badge in each day, and the days' look is the
// style sheet's (.calendar-day), in both themes: a style of its own on each of
// the month's boxes and dots made every one of them a style of its own to
// work out when a newly read month is drawn. Only a day's accent and its dots'
// colours are its own.
// A newly read month draws each day's number, count and accent first, and its
// dots and lines (the sums, the first reminder and event) from the frame
// after, in the render that draws the month's commitments: the lines of a
// month were most of the work of its first paint, and each drawn in a task of
// its own after the counts' frame, the two held up the next one apart. The
// month read again after a change of its reminders is drawn whole at once.
const MonthCard = memo(function MonthCard({
  month,
  step,
  goToday,
  cells,
  selected,
  choose,
  plain,
  countsPainted,
}: GridProps) {
  const badge = usePlainBadges();
  // the month last drawn with its lines, kept without a render of its own
  const [lined] = useState<{ month: YearMonth | null }>({ month: null });
  const counted = cells.some((cell) => cell !== null && cell.count > 0);
  const whole = !counted || lined.month === month || countsPainted;
  if (whole && counted) lined.month = month;
  const dayCell = (cell: DayCell | null, index: number) => {
    if (!cell) return <div key={`blank-${index}`} className="calendar-blank" />;
    const isSelected = selected === cell.date;
    const accent = accentColor(cell);
    const state = isSelected ? ' calendar-day-selected' : cell.isToday ? ' calendar-day-today' : '';
    return (
      <div
        key={cell.date}
        className={`calendar-day${state}`}
        data-date={cell.date}
        role="button"
        tabIndex={0}
        onClick={() => choose(cell)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' || e.key === ' ') choose(cell);
        }}
        style={!state && accent ? { borderTop: `3px solid ${accent}` } : undefined}
      >
        <div className="calendar-day-head">
          <span className={cell.isToday ? 'calendar-day-number-today' : undefined}>{toPersianDigits(cell.day)}</span>
          {cell.count > 0 && badge(toPersianDigits(cell.count), '#1677ff')}
        </div>
        <DayLines cell={cell} plain={plain} shown={whole} />
      </div>
    );
  };

  return (
    <Card style={{ flex: '3 1 560px' }}>
      <MonthTitle month={month} step={step} goToday={goToday} />
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(7, 1fr)', gap: 6 }}>
        {WEEK_HEADERS.map((h) => (
          <div key={h} style={{ textAlign: 'center', fontWeight: 600, color: h === 'ج' ? '#ff4d4f' : undefined }}>
            {h}
          </div>
        ))}
        {cells.map(dayCell)}
      </div>
    </Card>
  );
});

type PanelProps = {
  /** The chosen day; undefined while the month is first read, which draws the card alone. */
  cell: DayCell | null | undefined;
  tab: CategoryKey;
  setTab: (tab: CategoryKey) => void;
  actions: CalendarPageState['reminders'];
  dark: boolean;
  full: Money;
};

// The chosen day: its totals, and its events and reminders by category.
const DayPanel = memo(function DayPanel({ cell, tab, setTab, actions, dark, full }: PanelProps) {
  const navigate = useNavigate();
  // the tabs' counts, plain badges as the month's days have
  const badge = usePlainBadges();
  // A busy day holds hundreds of events behind a box that shows a few: the
  // first paint of a day draws the head of its list, the rest follows.
  const listPainted = usePaintedWhen(cell, !!cell && cell.events.length > FIRST_CARDS);

  const eventCard = (e: FinancialEvent, clickable: boolean) => {
    const documentId = clickable ? documentIdOf(e) : null;
    const open = () => {
      if (documentId !== null) navigate(`/documents/detail/${documentId}`);
    };
    const good = e.status === 'paid' || e.status === 'received';
    return (
      <div
        key={e.id}
        className="calendar-event"
        {...(clickable
          ? {
              role: 'button',
              tabIndex: 0,
              onClick: open,
              onKeyDown: (k: React.KeyboardEvent) => {
                if (k.key === 'Enter' || k.key === ' ') open();
              },
            }
          : {})}
        style={{
          borderRight: `3px solid ${e.color || kindColor(e.event_type)}`,
          padding: 8,
          marginBottom: 8,
          background: dark ? '#141414' : '#fafafa',
          cursor: clickable ? 'pointer' : undefined,
        }}
      >
        <div style={{ display: 'flex', justifyContent: 'space-between' }}>
          <strong>
            <MixedText text={e.title} />
          </strong>
          {e.amount !== null && e.amount !== undefined && <span>{full(e.amount)}</span>}
        </div>
        {e.description && <Typography.Text type="secondary">{e.description}</Typography.Text>}
        <div style={{ marginTop: 4 }}>
          <Tag color={kindColor(e.event_type)}>{kindLabel(e.event_type)}</Tag>
          {e.contact_name && <Tag>{e.contact_name}</Tag>}
          {statusLabel(e.status) && <Tag color={good ? 'success' : 'warning'}>{statusLabel(e.status)}</Tag>}
        </div>
      </div>
    );
  };

  const reminderList = cell && (
    <div>
      <Button type="link" onClick={actions.openNew}>
        افزودن یادآوری
      </Button>
      {cell.reminders.length === 0 ? (
        <Empty description="یادآوری ثبت نشده است" image={Empty.PRESENTED_IMAGE_SIMPLE} />
      ) : (
        cell.reminders.map((r) => (
          <div key={r.id} className="calendar-reminder" style={{ display: 'flex', gap: 8, padding: '6px 0' }}>
            <Checkbox
              aria-label={`انجام شد: ${r.title}`}
              checked={r.is_completed}
              onChange={(e) => void actions.toggle(r.id, e.target.checked)}
            />
            <div style={{ flex: 1 }}>
              <div style={r.is_completed ? { textDecoration: 'line-through', opacity: 0.5 } : undefined}>{r.title}</div>
              {r.description && <Typography.Text type="secondary">{r.description}</Typography.Text>}
              <div>
                <Tag color={r.color}>{kindLabel(r.event_type)}</Tag>
              </div>
            </div>
            <Button
              size="small"
              type="text"
              icon={<EditOutlined />}
              aria-label="ویرایش"
              onClick={() => actions.openEdit(r)}
            />
            <Popconfirm
              title="آیا از حذف این یادآوری مطمئن هستید؟"
              okText="بله"
              cancelText="خیر"
              onConfirm={() => actions.remove(r.id)}
            >
              <Button size="small" type="text" danger icon={<DeleteOutlined />} aria-label="حذف" />
            </Popconfirm>
          </div>
        ))
      )}
    </div>
  );

  return (
    <Card title="جزئیات روز" style={{ minHeight: 420 }} className="calendar-day-panel">
      {cell === undefined ? null : !cell ? (
        <Typography.Text type="secondary">یک روز از تقویم را انتخاب کنید</Typography.Text>
      ) : (
        <>
          <Typography.Title level={5} style={{ margin: 0 }}>
            {toPersianDigits(formatJalaliPattern(readDate(cell.date) as Date, 'dddd jD jMMMM jYYYY'))}
          </Typography.Title>
          <Typography.Text type="secondary">{toJalali(cell.date)}</Typography.Text>
          <div style={{ margin: '8px 0' }}>
            {dayFacts(cell.events).sales > 0 && <Tag color="blue">{`فروش: ${full(dayFacts(cell.events).sales)}`}</Tag>}
            {dayFacts(cell.events).purchases > 0 && (
              <Tag color="purple">{`خرید: ${full(dayFacts(cell.events).purchases)}`}</Tag>
            )}
          </div>
          <Tabs
            activeKey={tab}
            onChange={(k) => setTab(k as CategoryKey)}
            size="small"
            items={CATEGORIES.map((c) => {
              const count = categoryEntries(cell, c.key);
              const list = c.key === 'reminders' ? [] : cell.events.filter((e) => c.types.includes(e.event_type));
              return {
                key: c.key,
                label: (
                  <span>
                    {c.label} {count > 0 && badge(toPersianDigits(count), '#1677ff')}
                  </span>
                ),
                children: (
                  <div style={{ maxHeight: 360, overflowY: 'auto' }}>
                    {c.key === 'reminders' ? (
                      reminderList
                    ) : list.length === 0 ? (
                      <Typography.Text type="secondary">موردی در این دسته وجود ندارد</Typography.Text>
                    ) : (
                      (listPainted ? list : list.slice(0, FIRST_CARDS)).map((e) =>
                        eventCard(e, c.key === 'sales' || c.key === 'purchases'),
                      )
                    )}
                  </div>
                ),
              };
            })}
          />
        </>
      )}
    </Card>
  );
});

export function FinancialCalendarPage() {
  const page = useCalendarPage();
  const dark = useSettingsStore((s) => s.theme) === 'dark';
  const { currencyLabel, precision } = useMoneyOpts();
  const plain = useCallback((v: unknown) => formatMoney(v, '', precision), [precision]);
  const full = useCallback((v: unknown) => formatMoney(v, currencyLabel, precision), [currencyLabel, precision]);
  const { month, cells, events, step, goToday } = page.calendar;
  // The days' counts are the first look at a newly read month: the month's
  // commitments above them and the days' lines follow from the frame after,
  // and the chosen day's panel beside them a frame later.
  const shownEvents = useHeldUntilPainted(events, cells);
  // The day's panel, with the kit's tabs that measure themselves again once
  // drawn, is drawn once the month is read: drawn with the page, its
  // measuring fell on the month's answer and held the days' counts up. A
  // newly read month's panel follows its commitments and lines by a frame:
  // drawn with them, the three made one task long enough to hold up the
  // frame after the counts and the first click on the month.
  const readCell = useHeldUntilPainted(page.day.read ? page.day.selectedCell : undefined, cells);
  const shownCell = useHeldUntilPainted(readCell, shownEvents);

  return (
    <div className="financial-calendar">
      <CommitmentCards events={shownEvents} dark={dark} full={full} />
      <div style={{ display: 'flex', gap: 12, flexWrap: 'wrap' }}>
        <MonthCard
          month={month}
          step={step}
          goToday={goToday}
          cells={cells}
          selected={page.day.selected}
          choose={page.day.choose}
          plain={plain}
          countsPainted={shownEvents === events}
        />
        <div style={{ flex: '1 1 320px' }}>
          <DayPanel
            cell={shownCell}
            tab={page.day.tab}
            setTab={page.day.setTab}
            actions={page.reminders}
            dark={dark}
            full={full}
          />
        </div>
      </div>
      <ReminderEditDialog reminder={page.reminder} />
    </div>
  );
}

// Drawn only when its popover opens: a card of a busy month holds thousands of
// cheques, and their rows made at every render of the page held up its first paint.
function CommitmentList({ card, full }: { card: CommitmentCard; full: (v: unknown) => string }) {
  return (
    <div style={{ maxWidth: 420, maxHeight: 350, overflowY: 'auto' }}>
      {card.events.length === 0 ? (
        <Typography.Text type="secondary">موردی یافت نشد</Typography.Text>
      ) : (
        card.events.map((e) => (
          <div key={e.id} style={{ display: 'flex', gap: 8, padding: '4px 0', alignItems: 'center' }}>
            <span style={dot(e.color || kindColor(e.event_type))} />
            <div style={{ flex: 1 }}>
              <div>
                <MixedText text={e.title} />
              </div>
              <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                {toJalali(e.event_date)}
                {e.contact_name ? ` • ${e.contact_name}` : ''}
              </Typography.Text>
            </div>
            <span style={{ color: card.color }}>{full(e.amount ?? 0)}</span>
          </div>
        ))
      )}
    </div>
  );
}

function dot(color: string, size = 8): React.CSSProperties {
  return { width: size, height: size, borderRadius: '50%', background: color, display: 'inline-block', flexShrink: 0 };
}

// Drawn again only by what it reads itself, not with the layout around it.
export default memo(FinancialCalendarPage);
