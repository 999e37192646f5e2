// A test reporter for one browser test file: each test is printed the moment
// it passes or fails, so that a long file shows that it is alive; a failure
// comes with its error. Used by run.mjs, which prefixes the file's name.
import { inspect } from 'node:util';

function seconds(ms) {
  return `${(ms / 1000).toFixed(1)} s`;
}

export default async function* progress(source) {
  for await (const event of source) {
    const { type, data } = event;
    if (type === 'test:pass') {
      const skipped = data.skip !== undefined && data.skip !== false;
      yield `${'  '.repeat(data.nesting)}${skipped ? '-' : 'ok'} ${data.name}${skipped ? ` (skipped: ${data.skip})` : ''} (${seconds(data.details.duration_ms)})\n`;
    } else if (type === 'test:fail') {
      const error = data.details.error;
      const cause = error?.cause ?? error;
      yield `${'  '.repeat(data.nesting)}FAILED ${data.name} (${seconds(data.details.duration_ms)})\n`;
      if (cause) yield `${inspect(cause, { depth: 4 })}\n`;
    } else if (type === 'test:stdout' || type === 'test:stderr') {
      yield data.message;
    } else if (
      type === 'test:diagnostic' &&
      data.nesting === 0 &&
      !/^(tests|suites|pass|fail|cancelled|skipped|todo|duration_ms) /.test(data.message)
    ) {
      yield `# ${data.message}\n`;
    }
  }
}
