// The kit's sheets for what the screens draw beyond the shell: tables and
// their pagers, multiple choice boxes, search boxes with their button, tags,
// cards, titles and tabs. The kit makes a sheet the first time a component is
// drawn, and for a screen opened from the menu that is the render of the
// screen itself, right after the click: the contact list made eleven of them
// then, its table's and its tag filter's among the largest. Made here while
// the page is idle, one an idle moment, and kept, the screens find them made.
// Each row calls the kit's own style hook as the component does: its class
// prefix, and whether it passes its variables' class; the kit's sub-sheets
// (a compact button's, a coloured tag's) are its own small components.
import useButtonCompactStyle from 'antd/es/button/style/compact';
import useCardStyle from 'antd/es/card/style';
import { ConfigContext } from 'antd/es/config-provider';
import useInputSearchStyle from 'antd/es/input/style/search';
import usePaginationStyle from 'antd/es/pagination/style';
import useSelectStyle from 'antd/es/select/style';
import useSpaceCompactStyle from 'antd/es/space/style/compact';
import useTableStyle from 'antd/es/table/style';
import useTabsStyle from 'antd/es/tabs/style';
import useTagStyle from 'antd/es/tag/style';
import TagPresetStyle from 'antd/es/tag/style/presetCmp';
import TagStatusStyle from 'antd/es/tag/style/statusCmp';
import useTypographyStyle from 'antd/es/typography/style';
import { useContext, useEffect, useState, type ComponentType } from 'react';
import { whenIdle } from './idle';

type StyleHook = (prefixCls: string, rootCls?: string) => unknown;
type SubSheet = ComponentType<{ prefixCls: string; rootCls?: string }>;

function hooked(use: StyleHook, rootCls: boolean): SubSheet {
  return function KitSheet({ prefixCls }) {
    use(prefixCls, rootCls ? `${prefixCls}-css-var` : undefined);
    return null;
  };
}

// In the order the contact list first draws them, then the calendar's: a
// sheet made ahead stands where the screen would have put it among the others.
export const SCREEN_SHEETS: [name: string, sheet: SubSheet][] = [
  ['btn', useButtonCompactStyle as SubSheet],
  ['space-compact', hooked(useSpaceCompactStyle as StyleHook, false)],
  ['input-search', hooked(useInputSearchStyle as StyleHook, false)],
  ['select', hooked(useSelectStyle as StyleHook, true)],
  ['tag', TagPresetStyle as SubSheet],
  ['tag', TagStatusStyle as SubSheet],
  ['table', hooked(useTableStyle as StyleHook, true)],
  ['tag', hooked(useTagStyle as StyleHook, false)],
  ['pagination', hooked(usePaginationStyle as StyleHook, false)],
  ['card', hooked(useCardStyle as StyleHook, false)],
  ['typography', hooked(useTypographyStyle as StyleHook, false)],
  ['tabs', hooked(useTabsStyle as StyleHook, true)],
];

/** Makes the screens' kit sheets, one each time the page is idle, and keeps them; draws nothing. */
export default function KitScreenStyles() {
  const { getPrefixCls } = useContext(ConfigContext);
  const [made, setMade] = useState(0);
  useEffect(() => (made < SCREEN_SHEETS.length ? whenIdle(() => setMade((n) => n + 1)) : undefined), [made]);
  return (
    <>
      {SCREEN_SHEETS.slice(0, made).map(([name, Sheet], i) => (
        <Sheet key={i} prefixCls={getPrefixCls(name)} />
      ))}
    </>
  );
}
