import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import {
  CheckCircleFilled,
  CloseCircleFilled,
  DeleteOutlined,
  DollarOutlined,
  EditOutlined,
  FileExcelOutlined,
  PLAIN_ICONS,
  PLAIN_SVGS,
  ReadOutlined,
  WalletOutlined,
} from '../../src/components/icons';

afterEach(cleanup);

// Each plain icon against the quiet kit icon the row buttons showed before.
const PAIRS = [
  ['checkCircleFilled', <CheckCircleFilled />],
  ['closeCircleFilled', <CloseCircleFilled />],
  ['delete', <DeleteOutlined />],
  ['dollar', <DollarOutlined />],
  ['edit', <EditOutlined />],
  ['fileExcel', <FileExcelOutlined />],
  ['read', <ReadOutlined />],
  ['wallet', <WalletOutlined />],
] as const;

describe('plain icons', () => {
  it.each(PAIRS)('%s is the markup of the kit’s quiet icon', (name, kit) => {
    const { container } = render(
      <>
        <span data-kit>{kit}</span>
        <span data-plain>{PLAIN_ICONS[name]}</span>
      </>,
    );
    const plain = container.querySelector('[data-plain]')!.innerHTML;
    expect(plain).toContain('<path');
    expect(plain).toBe(container.querySelector('[data-kit]')!.innerHTML);
  });

  it.each(PAIRS.filter(([name]) => name in PLAIN_SVGS))('%s alone is the svg of the kit’s quiet icon', (name, kit) => {
    const { container } = render(
      <>
        <span data-kit>{kit}</span>
        <span data-plain>{PLAIN_SVGS[name as keyof typeof PLAIN_SVGS]}</span>
      </>,
    );
    const svg = container.querySelector('[data-plain]')!;
    expect(svg.children).toHaveLength(1);
    expect(svg.firstElementChild!.tagName).toBe('svg');
    expect(svg.innerHTML).toBe(container.querySelector('[data-kit] > .anticon')!.innerHTML);
  });

  it('one element serves many rows, each drawing its own copy', () => {
    const { container } = render(
      <ul>
        {[1, 2, 3].map((i) => (
          <li key={i}>{PLAIN_ICONS.edit}</li>
        ))}
      </ul>,
    );
    const icons = container.querySelectorAll('li > .anticon-edit');
    expect(icons).toHaveLength(3);
    expect(new Set(icons).size).toBe(3);
  });
});
