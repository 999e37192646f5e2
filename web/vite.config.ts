import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { readFileSync } from 'node:fs';

// One version for the whole program: the native build's project version.
function programVersion(): string {
  const cmake = readFileSync(new URL('../CMakeLists.txt', import.meta.url), 'utf8');
  const match = /project\(\s*orvandimax\s+VERSION\s+([0-9.]+)/i.exec(cmake);
  if (!match) throw new Error('CMakeLists.txt names no project version');
  return match[1];
}

// The program embeds dist/ and serves it under a strict content-security policy,
// so the build holds module scripts and one style sheet, with no inline code.
// The entry carries the shell; each screen is a chunk of its own, fetched from
// the same origin the first time it is opened.
// A chunk's import asks for every chunk under it at once (module preload
// links, added by a helper in the entry, so still no inline code): otherwise
// the browser finds a screen's imports one level per round trip to the host.
// No polyfill: a web view that ignores the links still has the imports.
// Files under web/assets keep their own names: the host's table and the print
// module address the fonts and logos by those names.
export default defineConfig({
  plugins: [react()],
  define: { __APP_VERSION__: JSON.stringify(programVersion()) },
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
    chunkSizeWarningLimit: 4096,
    rolldownOptions: {
      output: {
        entryFileNames: 'assets/index-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: (info) => {
          const original = info.originalFileNames?.[0] ?? '';
          if (original.startsWith('assets/')) return original;
          if (info.names?.[0]?.endsWith('.css')) return 'assets/index-[hash][extname]';
          return 'assets/[name]-[hash][extname]';
        },
      },
    },
  },
  server: { port: 5173, strictPort: true },
  test: {
    environment: 'jsdom',
    include: ['tests/unit/**/*.test.{ts,tsx}'],
    setupFiles: ['tests/unit/setup.ts'],
    restoreMocks: true,
    // A screen's test renders the whole screen in jsdom; on a small or busy
    // machine that alone can take several seconds, so the limit is for a
    // test that hangs, not for one that is slow.
    testTimeout: 30_000,
  },
});
