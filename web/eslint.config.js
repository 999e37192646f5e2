import { readdirSync } from 'node:fs';
import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

// The page's layers, lowest first: a folder may import the layers below its
// own, never one above. The ground holds what every screen needs and knows
// nothing of them; services are the only callers of the transport's invoke;
// the shell and main.tsx sit on top and wire everything together.
const GROUND = ['formatting', 'components', 'transport', 'output'];
const LAYERS = [GROUND, ['services'], ['registry'], ['stores'], ['widgets'], ['pages'], ['shell', 'main.tsx']];
const at = (name) => `./src/${name}`;
const layerZones = LAYERS.slice(0, -1).flatMap((layer, i) => {
  const above = LAYERS.slice(i + 1).flat();
  // The route table is read by the shell and the screens, so it stands above the ground.
  if (layer === GROUND) above.push('routes.ts');
  return layer.map((name) => ({
    target: at(name),
    from: above.map(at),
    message: `src/${name} may not import from a layer above it.`,
  }));
});

// A screen never imports another screen, nor the wiring beside them in pages/:
// what two screens share lives below them (widgets, stores, services), and a
// dialog one lends another goes through registry/lentDialogs.
const screens = readdirSync(new URL('./src/pages', import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);
const screenZones = screens.map((name) => ({
  target: at(`pages/${name}`),
  from: at('pages'),
  except: [`./${name}`],
  message: `A screen may not import another screen; share it from below the screens instead.`,
}));

const INVOKE_OUTSIDE_SERVICES = {
  patterns: [
    {
      group: ['**/transport/commandClient'],
      importNames: ['invokeCommand', 'invokeOutsideContract'],
      message: 'Commands are called through the service of their domain in src/services.',
    },
    {
      group: ['**/transport/hostBridge'],
      importNames: ['hostInvoke', 'callHost'],
      message: 'Commands are called through the service of their domain in src/services.',
    },
  ],
};

// The kit's icons name themselves in English for screen readers; the page
// takes them from components/icons, where they are quiet or named in Persian.
const ICONS_FROM_THE_KIT = {
  group: ['@ant-design/icons', '@ant-design/icons/*', '@ant-design/icons-svg', '@ant-design/icons-svg/*'],
  message: 'Icons come from src/components/icons: decorative there, or named in Persian with `label`.',
};

// The kit's pop-up confirmation reads its warning mark out in English; the page takes it quiet.
const POPCONFIRM_FROM_THE_KIT = {
  group: ['antd/es/popconfirm', 'antd/lib/popconfirm', 'antd/es/popconfirm/*', 'antd/lib/popconfirm/*'],
  message: 'Pop-up confirmations come from src/components/Popconfirm, their mark quiet.',
};
const POPCONFIRM_FROM_THE_KIT_ROOT = {
  name: 'antd',
  importNames: ['Popconfirm'],
  message: 'Pop-up confirmations come from src/components/Popconfirm, their mark quiet.',
};

export default defineConfig(
  // The contract is written by the native build and checked byte for byte against it.
  { ignores: ['dist/', 'src/**/commands.gen.ts'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // A leading underscore marks a parameter or a dropped field that is there on purpose.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', ignoreRestSiblings: true },
      ],
      // A refusal is rethrown as a fresh error carrying the whole text the user is shown,
      // the lower error's text included; nothing reads a cause.
      'preserve-caught-error': 'off',
    },
  },
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    plugins: { 'import-x': importX },
    settings: { 'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx'] })] },
    rules: {
      'import-x/no-restricted-paths': ['error', { zones: [...layerZones, ...screenZones] }],
    },
  },
  {
    // Widget folders build on one another (money on cheques); an import cycle
    // between two of them would make neither usable without the other.
    files: ['src/widgets/**/*.{ts,tsx}'],
    settings: {
      'import-x/extensions': ['.ts', '.tsx'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
    },
    rules: { 'import-x/no-cycle': ['error', { ignoreExternal: true }] },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['src/services/**', 'src/transport/**', 'src/components/icons.tsx', 'src/components/Popconfirm.tsx'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          paths: [POPCONFIRM_FROM_THE_KIT_ROOT],
          patterns: [...INVOKE_OUTSIDE_SERVICES.patterns, ICONS_FROM_THE_KIT, POPCONFIRM_FROM_THE_KIT],
        },
      ],
    },
  },
  {
    files: ['src/components/Popconfirm.tsx'],
    rules: {
      'no-restricted-imports': ['error', { patterns: [...INVOKE_OUTSIDE_SERVICES.patterns, ICONS_FROM_THE_KIT] }],
    },
  },
  {
    files: ['src/services/**/*.{ts,tsx}', 'src/transport/**/*.{ts,tsx}'],
    rules: { 'no-restricted-imports': ['error', { patterns: [ICONS_FROM_THE_KIT] }] },
  },
  {
    // The kit's boxes read their marks out in English; the page takes them quiet.
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['src/components/kitApp.tsx'],
    rules: {
      'no-restricted-syntax': [
        'error',
        {
          selector: "MemberExpression[object.name='App'][property.name='useApp']",
          message:
            'Message, notice and question boxes come from useKitApp in src/components/kitApp, their marks quiet.',
        },
      ],
    },
  },
  {
    // Browser tests are Node scripts whose callbacks run inside the page.
    files: ['**/*.{js,mjs}'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
