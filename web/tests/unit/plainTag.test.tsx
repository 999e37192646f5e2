import ConfigProvider from 'antd/es/config-provider';
import Tag from 'antd/es/tag';
import antdTheme from 'antd/es/theme';
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { usePlainTags } from '../../src/components/PlainTag';
import { ToneTag, useToneTags } from '../../src/components/ToneTag';

afterEach(cleanup);

// The colours the program's tables give their tags, and one the kit does not name.
const COLOURS = ['blue', 'cyan', 'orange', 'gold', 'red', 'green', 'default', 'success', '#123456'];

function PlainRow() {
  const tags = usePlainTags();
  return (
    <>
      {tags.styles}
      {COLOURS.map((c) => (
        <span key={c} data-plain={c} className={tags.classOf(c)}>
          {c}
        </span>
      ))}
    </>
  );
}

const classes = (el: Element | null) => [...(el?.classList ?? [])].sort();

describe('plain tags', () => {
  // Run first: nothing but the plain tags has asked for the kit's tag styles yet.
  it('bring the kit’s tag and colour styles with them', () => {
    render(
      <ConfigProvider direction="rtl">
        <PlainRow />
      </ConfigProvider>,
    );
    const sheets = [...document.querySelectorAll('style')].map((s) => s.textContent ?? '').join('\n');
    expect(sheets).toContain('.ant-tag-blue');
    expect(sheets).toContain('.ant-tag-filled');
    expect(sheets).toContain('.ant-tag-success');
  });

  it.each(['rtl', 'ltr'] as const)('carry the classes of the kit’s own tag of each colour (%s)', (direction) => {
    const { container } = render(
      <ConfigProvider direction={direction}>
        <PlainRow />
        {COLOURS.map((c) => (
          <Tag key={c} data-kit={c} color={c}>
            {c}
          </Tag>
        ))}
      </ConfigProvider>,
    );
    for (const c of COLOURS) {
      const kit = container.querySelector(`[data-kit="${c}"]`);
      expect(kit, c).not.toBeNull();
      const plain = container.querySelector(`[data-plain="${c}"]`);
      if (c.startsWith('#')) {
        // a colour of its own is an inline style of the kit's, which the plain tag leaves out: it is the grey default
        expect(classes(plain), c).toEqual(classes(container.querySelector('[data-kit="default"]')));
      } else expect(classes(plain), c).toEqual(classes(kit));
    }
  });
});

// The palettes the screens' tone tags take, and a colour ToneTag draws as the plain grey tag.
const TONES = ['geekblue', 'blue', 'green', 'red', 'purple', 'gold', '#123456'];

function ToneRow() {
  const tones = useToneTags();
  return (
    <>
      {tones.styles}
      {TONES.map((c) => (
        <span key={c} data-tone={c}>
          {tones.tag(c, `برچسب ${c}`)}
        </span>
      ))}
    </>
  );
}

describe('plain tone tags', () => {
  it.each([
    ['rtl', 'light'],
    ['ltr', 'light'],
    ['rtl', 'dark'],
  ] as const)('are the markup of ToneTag, classes and colours (%s, %s theme)', (direction, look) => {
    const { container } = render(
      <ConfigProvider
        direction={direction}
        theme={{ algorithm: look === 'dark' ? antdTheme.darkAlgorithm : antdTheme.defaultAlgorithm }}
      >
        <ToneRow />
        {TONES.map((c) => (
          <span key={c} data-kit={c}>
            <ToneTag color={c}>{`برچسب ${c}`}</ToneTag>
          </span>
        ))}
      </ConfigProvider>,
    );
    for (const c of TONES) {
      const kit = container.querySelector(`[data-kit="${c}"]`)!.innerHTML;
      expect(container.querySelector(`[data-tone="${c}"]`)!.innerHTML, c).toBe(kit);
    }
  });
});
