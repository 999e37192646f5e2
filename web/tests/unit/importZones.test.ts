// The lint zones that hold the page's layers, run through ESLint's own API on
// small files that exist only here: each names where it would sit in src/ and
// what it imports, and the case says which rule must refuse it, if any.
import { ESLint } from 'eslint';
import { beforeAll, describe, expect, it } from 'vitest';

// web/, two folders above this file.
const WEB = decodeURIComponent(new URL(import.meta.url).pathname).replace(/\/tests\/unit\/[^/]+$/, '');
const ZONES = 'import-x/no-restricted-paths';
// the rule that keeps commands in the services and the kit's icons in components/icons
const INVOKE = 'no-restricted-imports';

type ZoneCase = { name: string; file: string; code: string; refusedBy: string[] };

const CYCLE = 'import-x/no-cycle';

const cases: ZoneCase[] = [
  {
    // money/paymentWizardLogic imports cheques/chequeNumberFormat
    name: 'a widget folder importing one that imports it',
    file: 'src/widgets/cheques/chequeNumberFormat.ts',
    code: "import { WIZARD_MODES } from '../money/paymentWizardLogic';\nexport const modes = WIZARD_MODES;\n",
    refusedBy: [CYCLE],
  },
  {
    name: 'a widget folder importing one below it',
    file: 'src/widgets/money/more.ts',
    code: "import * as format from '../cheques/chequeNumberFormat';\nexport const f = format;\n",
    refusedBy: [],
  },
  {
    name: 'a screen importing another screen',
    file: 'src/pages/contacts/borrowed.tsx',
    code: "import { DocumentFormDialog } from '../documents/DocumentForm';\nexport const Form = DocumentFormDialog;\n",
    refusedBy: [ZONES],
  },
  {
    name: 'a screen loading another screen lazily',
    file: 'src/pages/products/later.ts',
    code: "export const load = () => import('../documents/DocumentForm');\n",
    refusedBy: [ZONES],
  },
  {
    name: 'a screen importing the wiring beside the screens',
    file: 'src/pages/cheques/wired.ts',
    code: "import { SCREENS } from '../screens';\nexport const all = SCREENS;\n",
    refusedBy: [ZONES],
  },
  {
    name: 'the ground importing a store',
    file: 'src/formatting/money.ts',
    code: "import { useSettingsStore } from '../stores/settingsStore';\nexport const read = useSettingsStore;\n",
    refusedBy: [ZONES],
  },
  {
    name: 'the ground importing a screen',
    file: 'src/output/report.ts',
    code: "import { ledgerRows } from '../pages/contacts/ledgerLogic';\nexport const rows = ledgerRows;\n",
    refusedBy: [ZONES],
  },
  {
    name: 'the ground importing the route table',
    file: 'src/components/MenuLink.tsx',
    code: "import { ROUTES } from '../routes';\nexport const first = ROUTES[0];\n",
    refusedBy: [ZONES],
  },
  {
    name: 'a store importing a widget',
    file: 'src/stores/wizardStore.ts',
    code: "import { useMoneyOpts } from '../widgets/money/moneyOpts';\nexport const opts = useMoneyOpts;\n",
    refusedBy: [ZONES],
  },
  {
    name: 'a store calling a command itself',
    file: 'src/stores/tagStore.ts',
    code: "import { invokeCommand } from '../transport/commandClient';\nexport const tags = () => invokeCommand('get_tags');\n",
    refusedBy: [INVOKE],
  },
  {
    name: 'a widget taking the whole command client',
    file: 'src/widgets/money/Picker.tsx',
    code: "import * as client from '../../transport/commandClient';\nexport const call = client;\n",
    refusedBy: [INVOKE],
  },
  {
    name: 'a screen calling the host bridge directly',
    file: 'src/pages/settings/raw.ts',
    code: "import { hostInvoke } from '../../transport/hostBridge';\nexport const raw = hostInvoke;\n",
    refusedBy: [INVOKE],
  },
  {
    name: 'the ground calling a command',
    file: 'src/output/upload.ts',
    code: "import { invokeCommand } from '../transport/commandClient';\nexport const send = invokeCommand;\n",
    refusedBy: [INVOKE],
  },
  {
    name: "a screen taking one of the kit's icons",
    file: 'src/pages/products/Toolbar.tsx',
    code: "import PlusOutlined from '@ant-design/icons/PlusOutlined';\nexport const add = <PlusOutlined />;\n",
    refusedBy: [INVOKE],
  },
  {
    name: "the shell taking the kit's icons from their package",
    file: 'src/shell/Menu.tsx',
    code: "import { BankOutlined } from '@ant-design/icons';\nexport const bank = <BankOutlined />;\n",
    refusedBy: [INVOKE],
  },
  {
    name: "a service taking one of the kit's icons",
    file: 'src/services/badges.tsx',
    code: "import BellOutlined from '@ant-design/icons/BellOutlined';\nexport const bell = <BellOutlined />;\n",
    refusedBy: [INVOKE],
  },
  {
    name: "the page's icon module wrapping the kit's",
    file: 'src/components/icons.tsx',
    code: "import KitPlusOutlined from '@ant-design/icons/PlusOutlined';\nexport const PlusOutlined = KitPlusOutlined;\n",
    refusedBy: [],
  },
  {
    name: "a screen taking its icons from the page's module",
    file: 'src/pages/products/Quiet.tsx',
    code: "import { PlusOutlined } from '../../components/icons';\nexport const add = <PlusOutlined />;\n",
    refusedBy: [],
  },
  {
    name: 'a screen using a widget, a store, a service and its own folder',
    file: 'src/pages/documents/Fine.tsx',
    code: [
      "import { ContactSelect } from '../../widgets/contacts/ContactSelect';",
      "import { useDocumentStore } from '../../stores/documentStore';",
      "import { getDocuments } from '../../services/documents';",
      "import { documentListRows } from './documentListLogic';",
      'export const parts = [ContactSelect, useDocumentStore, getDocuments, documentListRows];',
      '',
    ].join('\n'),
    refusedBy: [],
  },
  {
    name: 'a service calling a command',
    file: 'src/services/tags.ts',
    code: "import { invokeCommand } from '../transport/commandClient';\nexport const tags = () => invokeCommand('get_tags');\n",
    refusedBy: [],
  },
  {
    name: 'the shell reading the screens and the network mode',
    file: 'src/shell/Screens.tsx',
    code: "import { SCREENS } from '../pages/screens';\nimport { currentNetworkMode } from '../transport/commandClient';\nexport const parts = [SCREENS, currentNetworkMode];\n",
    refusedBy: [],
  },
];

describe('the import zones of the page', () => {
  let eslint: ESLint;
  // The first lint loads the configuration and the parsers, which on a busy
  // machine takes longer than one case may; it is paid here, once.
  beforeAll(async () => {
    eslint = new ESLint({ cwd: WEB });
    await eslint.lintText('', { filePath: `${WEB}/src/routes.ts` });
  }, 60_000);

  it.each(cases)('$name', async ({ file, code, refusedBy }) => {
    const [result] = await eslint.lintText(code, { filePath: `${WEB}/${file}` });
    const fatal = result.messages.filter((m) => m.fatal);
    expect(fatal).toEqual([]);
    expect(result.messages.map((m) => m.ruleId)).toEqual(refusedBy);
  });
});
