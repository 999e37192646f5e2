import Badge from 'antd/es/badge';
import ConfigProvider from 'antd/es/config-provider';
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { usePlainBadges } from '../../src/components/PlainBadge';

afterEach(cleanup);

// Counts as the calendar gives them: Persian digits, one and more of them.
const COUNTS = ['۸', '۱۴', '۱۲۰'];

function PlainCounts({ color }: { color: string }) {
  const badge = usePlainBadges();
  return (
    <>
      {COUNTS.map((c) => (
        <span key={c} data-plain={c}>
          {badge(c, color)}
        </span>
      ))}
    </>
  );
}

describe('plain badges', () => {
  it.each(['rtl', 'ltr'] as const)('are the markup of the kit’s small badge of a text count (%s)', (direction) => {
    const { container } = render(
      <ConfigProvider direction={direction}>
        <PlainCounts color="#1677ff" />
        {COUNTS.map((c) => (
          <span key={c} data-kit={c}>
            <Badge count={c} color="#1677ff" size="small" />
          </span>
        ))}
      </ConfigProvider>,
    );
    for (const c of COUNTS) {
      const kit = container.querySelector(`[data-kit="${c}"]`)!.innerHTML;
      expect(container.querySelector(`[data-plain="${c}"]`)!.innerHTML, c).toBe(kit);
    }
  });

  it('bring the kit’s badge styles with them', () => {
    render(
      <ConfigProvider direction="rtl">
        <PlainCounts color="#1677ff" />
      </ConfigProvider>,
    );
    const sheets = [...document.querySelectorAll('style')].map((s) => s.textContent ?? '').join('\n');
    expect(sheets).toContain('.ant-badge-count-sm');
    expect(sheets).toContain('.ant-badge-multiple-words');
  });
});
