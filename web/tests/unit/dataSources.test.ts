import { describe, expect, it, vi } from 'vitest';
import { endStartupLoads, registerStartupLoad, runStartupLoads } from '../../src/registry/dataSources';

describe('the loads of a signed-in session', () => {
  it('runs a store that registers after the session began, and none once it ended', async () => {
    const early = vi.fn();
    registerStartupLoad('products', early);
    await runStartupLoads();
    expect(early).toHaveBeenCalledTimes(1);

    // A screen's chunk arriving later brings its store: it loads as it registers.
    const late = vi.fn();
    registerStartupLoad('documents', late);
    expect(late).toHaveBeenCalledTimes(1);

    // A named refresh does not count as the session's start, and after the
    // session ended a newcomer waits for the next sign-in.
    endStartupLoads();
    await runStartupLoads(['products']);
    const afterEnd = vi.fn();
    registerStartupLoad('cashflow', afterEnd);
    expect(afterEnd).not.toHaveBeenCalled();
    await runStartupLoads();
    expect(afterEnd).toHaveBeenCalledTimes(1);
    expect(early).toHaveBeenCalledTimes(3);
  });
});
