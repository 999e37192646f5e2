import ConfigProvider from 'antd/es/config-provider';
import Progress from 'antd/es/progress';
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { usePlainProgress } from '../../src/components/PlainProgress';
import { canonical } from './canonicalMarkup';

afterEach(cleanup);

// Percents as the campaigns give them, past both ends as well, with and without a failure.
const CASES: { percent: number; status?: 'exception' }[] = [
  { percent: 0 },
  { percent: 56 },
  { percent: 99 },
  { percent: 100 },
  { percent: 140 },
  { percent: -5 },
  { percent: 56, status: 'exception' },
  { percent: 100, status: 'exception' },
];
const name = (c: (typeof CASES)[number]) => `${c.percent}${c.status ? ` ${c.status}` : ''}`;

function PlainBars() {
  const progress = usePlainProgress();
  return (
    <>
      {CASES.map((c) => (
        <div key={name(c)} data-plain={name(c)}>
          {progress(c.percent, c.status)}
        </div>
      ))}
    </>
  );
}

describe('plain progress bars', () => {
  // Run first: nothing but the plain bars has asked for the kit's progress styles yet.
  it('bring the kit’s progress styles with them', () => {
    render(
      <ConfigProvider direction="rtl">
        <PlainBars />
      </ConfigProvider>,
    );
    const sheets = [...document.querySelectorAll('style')].map((s) => s.textContent ?? '').join('\n');
    expect(sheets).toContain('.ant-progress-small');
    expect(sheets).toContain('.ant-progress-status-exception');
  });

  it.each(['rtl', 'ltr'] as const)('are the markup of the kit’s small line at each percent (%s)', (direction) => {
    const { container } = render(
      <ConfigProvider direction={direction}>
        <PlainBars />
        {CASES.map((c) => (
          <div key={name(c)} data-kit={name(c)}>
            <Progress percent={c.percent} size="small" status={c.status} />
          </div>
        ))}
      </ConfigProvider>,
    );
    for (const c of CASES) {
      const kit = container.querySelector(`[data-kit="${name(c)}"]`)!.firstChild!;
      const plain = container.querySelector(`[data-plain="${name(c)}"]`)!.firstChild!;
      expect(canonical(plain), name(c)).toBe(canonical(kit));
    }
  });
});
