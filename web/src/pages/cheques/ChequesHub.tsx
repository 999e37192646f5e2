// The cheques page: a tab set whose every tab is built when it is shown and
// dropped when another is chosen, so each visit reads its data afresh. The
// address "/cheques/<tab>" opens the page with that tab chosen; the tabs other
// than the list are fetched the first time they are shown.
import { BarChartOutlined, BookOutlined, PrinterOutlined, UnorderedListOutlined } from '../../components/icons';
import Spin from 'antd/es/spin';
import Tabs from 'antd/es/tabs';
import { lazy, Suspense, useState, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { DocHelpLink } from '../../components/DocHelpLink';
import { HELP_SLUGS } from '../../components/help';
import { ChequeListTab } from './ChequeListTab';

const ChequeBooksTab = lazy(() => import('./books/ChequeBooksTab'));
const ChequeTemplateDesigner = lazy(() => import('./print/ChequeTemplateDesigner'));
const ChequeReportsTab = lazy(() => import('./reports/ChequeReportsTab'));

type HubTab = { key: string; label: string; icon: ReactNode; content: () => ReactNode };

export const HUB_TABS: readonly HubTab[] = [
  { key: 'list', label: ' لیست چک‌ها', icon: <UnorderedListOutlined />, content: () => <ChequeListTab /> },
  { key: 'books', label: ' دسته چک', icon: <BookOutlined />, content: () => <ChequeBooksTab /> },
  { key: 'templates', label: ' طراحی قالب چاپ', icon: <PrinterOutlined />, content: () => <ChequeTemplateDesigner /> },
  { key: 'reports', label: ' گزارش و ورود داده', icon: <BarChartOutlined />, content: () => <ChequeReportsTab /> },
];

/** The tab an address chooses: "/cheques/books" the books tab; "/cheques" or anything else the list. */
export function hubTabOf(pathname: string): string {
  const last = pathname.replace(/\/+$/, '').split('/').pop() ?? '';
  return HUB_TABS.some((t) => t.key === last) ? last : HUB_TABS[0].key;
}

const tabSpinner = (
  <div style={{ display: 'flex', justifyContent: 'center', padding: 48 }}>
    <Spin />
  </div>
);

function HubTabs({ first }: { first: string }) {
  const [active, setActive] = useState(first);
  return (
    <div className="cheques-hub">
      <Tabs
        activeKey={active}
        onChange={setActive}
        destroyOnHidden
        tabBarExtraContent={<DocHelpLink slug={HELP_SLUGS.cheques} label="راهنمای چک‌ها" iconOnly />}
        items={HUB_TABS.map((t) => ({
          key: t.key,
          label: (
            <span>
              {t.icon}
              {t.label}
            </span>
          ),
          children: active === t.key ? <Suspense fallback={tabSpinner}>{t.content()}</Suspense> : null,
        }))}
      />
    </div>
  );
}

export function ChequesHub() {
  const { pathname } = useLocation();
  // The router keeps this screen mounted from one tab address to another, so
  // a new address builds the tabs afresh on the tab it names.
  return <HubTabs key={pathname} first={hubTabOf(pathname)} />;
}

export default ChequesHub;
