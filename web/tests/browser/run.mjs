// Runs the browser test files in parallel workers, each file in a process of
// its own (every file starts its own program instances on free ports and its
// own browser, so files do not share state), longest files first. Each line a
// file prints is prefixed with its name as it comes, so a long file's tests
// show as they pass. Workers: ORV_BROWSER_JOBS, or the cores there are (at
// most 4: each worker drives a browser and a program of its own).
// Usage: node tests/browser/run.mjs [file...]
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const given = process.argv.slice(2);
const files = given.length
  ? given
  : readdirSync(here)
      .filter((f) => f.endsWith('.test.mjs'))
      .map((f) => join(here, f));
// A file whose first line says `// browser shards: N` runs as N processes
// side by side, each given ORV_BROWSER_SHARD=i/N (see shardedTest).
const runs = files
  .flatMap((file) => {
    const count = Number(/^\/\/ browser shards: (\d+)/.exec(readFileSync(file, 'utf8'))?.[1] ?? 1);
    return Array.from({ length: count }, (_, index) => ({ file, shard: count > 1 ? `${index}/${count}` : null }));
  })
  // the size of a file is a fair guess at its running time
  .sort((a, b) => statSync(b.file).size - statSync(a.file).size);
const jobs = Math.max(1, Number(process.env.ORV_BROWSER_JOBS) || Math.min(4, availableParallelism()));

function runFile({ file, shard }) {
  const name = basename(file, '.test.mjs') + (shard ? ` ${shard}` : '');
  const started = Date.now();
  const lines = [];
  return new Promise((resolveRun) => {
    const child = spawn(
      process.execPath,
      ['--test', `--test-reporter=${join(here, 'progress.mjs')}`, '--test-reporter-destination=stdout', file],
      { stdio: ['ignore', 'pipe', 'pipe'], env: shard ? { ...process.env, ORV_BROWSER_SHARD: shard } : process.env },
    );
    for (const stream of [child.stdout, child.stderr]) {
      createInterface({ input: stream }).on('line', (line) => {
        lines.push(line);
        process.stdout.write(`[${name}] ${line}\n`);
      });
    }
    child.once('exit', (code, signal) => {
      const secs = ((Date.now() - started) / 1000).toFixed(0);
      const ok = code === 0;
      process.stdout.write(`[${name}] ${ok ? 'passed' : `FAILED (code ${code}, signal ${signal})`} in ${secs} s\n`);
      resolveRun({ name, ok, lines });
    });
  });
}

const queue = [...runs];
const results = [];
await Promise.all(
  Array.from({ length: Math.min(jobs, queue.length) }, async () => {
    while (queue.length) results.push(await runFile(queue.shift()));
  }),
);
// A failure's error is printed again at the end, where a log's tail shows it
// instead of among the other files' lines.
for (const r of results.filter((x) => !x.ok)) {
  const first = r.lines.findIndex((l) => /^\s*FAILED /.test(l));
  const shown = (first < 0 ? r.lines : r.lines.slice(first)).slice(-200);
  process.stdout.write(`\n--- ${r.name}: what failed ---\n${shown.join('\n')}\n`);
}
const failed = results.filter((r) => !r.ok).map((r) => r.name);
process.stdout.write(
  failed.length
    ? `browser tests: ${failed.length} of ${results.length} files failed: ${failed.join(', ')}\n`
    : `browser tests: ${results.length} files passed (${Math.min(jobs, results.length)} workers)\n`,
);
process.exitCode = failed.length ? 1 : 0;
