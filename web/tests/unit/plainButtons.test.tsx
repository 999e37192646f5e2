import Button from 'antd/es/button';
import ConfigProvider from 'antd/es/config-provider';
import Space from 'antd/es/space';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { usePlainButtons } from '../../src/components/PlainButtons';
import { DeleteOutlined } from '../../src/components/icons';
import type { ReactNode } from 'react';
import { canonical } from './canonicalMarkup';

afterEach(cleanup);

// The plain buttons and the kit's own, drawn side by side, make the same markup.
function expectKitMarkup(direction: 'rtl' | 'ltr', plain: ReactNode, kit: ReactNode) {
  const { container } = render(
    <ConfigProvider direction={direction}>
      <div data-plain>{plain}</div>
      <div data-kit>{kit}</div>
    </ConfigProvider>,
  );
  const drawn = (side: string) => container.querySelector(`[data-${side}]`)!.firstChild!;
  expect(canonical(drawn('plain'))).toBe(canonical(drawn('kit')));
}

function PlainActions({ onView, onDelete }: { onView: () => void; onDelete: () => void }) {
  const buttons = usePlainButtons();
  return buttons.space([
    buttons.ghost('مشاهده گیرندگان', onView),
    buttons.dangerIcon(<DeleteOutlined />, 'حذف', onDelete),
  ]);
}

function PlainLinks({ vertical }: { vertical: boolean }) {
  const buttons = usePlainButtons();
  return buttons.spaced(
    [buttons.link('ویرایش', () => undefined), buttons.link('حذف', () => undefined, true)],
    4,
    vertical,
  );
}

describe('plain row buttons', () => {
  // Run first: nothing but the plain buttons has asked for the kit's button and space styles yet.
  it('bring the kit’s button and space styles with them', () => {
    render(
      <ConfigProvider direction="rtl">
        <PlainActions onView={() => undefined} onDelete={() => undefined} />
      </ConfigProvider>,
    );
    const sheets = [...document.querySelectorAll('style')].map((s) => s.textContent ?? '').join('\n');
    expect(sheets).toContain('.ant-btn-background-ghost');
    expect(sheets).toContain('.ant-space-gap-col-small');
  });

  it.each(['rtl', 'ltr'] as const)('are the markup of the kit’s small buttons in a small space (%s)', (direction) => {
    expectKitMarkup(
      direction,
      <PlainActions onView={() => undefined} onDelete={() => undefined} />,
      <Space>
        <Button size="small" type="primary" ghost>
          مشاهده گیرندگان
        </Button>
        <Button size="small" type="text" danger icon={<DeleteOutlined />} aria-label="حذف" />
      </Space>,
    );
  });

  it.each([
    ['rtl', false],
    ['rtl', true],
    ['ltr', false],
  ] as const)(
    'are the markup of the kit’s small links, plain and danger, in a space of 4 (%s, vertical: %s)',
    (direction, vertical) => {
      expectKitMarkup(
        direction,
        <PlainLinks vertical={vertical} />,
        <Space size={4} direction={vertical ? 'vertical' : 'horizontal'}>
          <Button size="small" type="link">
            ویرایش
          </Button>
          <Button size="small" type="link" danger>
            حذف
          </Button>
        </Space>,
      );
    },
  );

  it('answer a click each with its own action, by their names', () => {
    const onView = vi.fn();
    const onDelete = vi.fn();
    render(
      <ConfigProvider direction="rtl">
        <PlainActions onView={onView} onDelete={onDelete} />
      </ConfigProvider>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'حذف' }));
    expect([onView.mock.calls.length, onDelete.mock.calls.length]).toEqual([0, 1]);
    fireEvent.click(screen.getByRole('button', { name: 'مشاهده گیرندگان' }));
    expect([onView.mock.calls.length, onDelete.mock.calls.length]).toEqual([1, 1]);
  });
});
