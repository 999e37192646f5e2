// Where a page's first paint spends its time, from Chromium's performance
// trace: with ORV_TRACE set to a folder, the page benchmarks trace each round
// from its navigation to its painted row, write the trace there (it opens in
// Chromium's performance panel), and print the page's main-thread work from
// the start of the page's share (the last awaited answer, or a click after
// it) to the paint: the time of each kind of work without what it called,
// and the script functions the sampling profiler found most often.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

export const traceFolder = process.env.ORV_TRACE || null;

const CATEGORIES = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
  "blink.user_timing",
  "v8.execute",
  "disabled-by-default-v8.cpu_profiler",
  "loading",
];

// Marks, in the page, each answer noted by watchFirstPaint, a click, and the
// paint, so that the trace can be cut where the benchmark measures.
export function markForTrace(context) {
  return context.addInitScript(() => {
    const answers = window.__answers;
    const push = answers.push.bind(answers);
    answers.push = (a) => {
      performance.mark(`answer ${a.cmd}`);
      return push(a);
    };
    let first = window.__firstRow;
    Object.defineProperty(window, "__firstRow", {
      configurable: true,
      get: () => first,
      set: (value) => {
        if (value) performance.mark("painted");
        first = value;
      },
    });
    document.addEventListener("click", () => performance.mark("click"), {
      capture: true,
    });
  });
}

/** Starts tracing the page; the answer's `stop(name)` ends it, writes the trace and prints its summary. */
export async function startTrace(context, page) {
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", (e) => events.push(...e.value));
  await cdp.send("Tracing.start", {
    transferMode: "ReportEvents",
    traceConfig: { includedCategories: CATEGORIES },
  });
  return async (name) => {
    const done = new Promise((resolve) =>
      cdp.once("Tracing.tracingComplete", resolve),
    );
    await cdp.send("Tracing.end");
    await done;
    await cdp.detach();
    mkdirSync(traceFolder, { recursive: true });
    const file = join(traceFolder, `${name}.json`);
    writeFileSync(file, JSON.stringify({ traceEvents: events }));
    console.log(`${name} (${file}):\n${summary(events)}`);
  };
}

const ms = (us) => (us / 1000).toFixed(1);

function summary(events) {
  const painted = events.find((e) => e.name === "painted");
  if (!painted) return "  no painted row in the trace";
  const { pid, tid } = painted;
  const marks = events.filter(
    (e) =>
      e.pid === pid &&
      e.ts <= painted.ts &&
      (e.name.startsWith("answer ") || e.name === "click"),
  );
  const start = Math.max(...marks.map((m) => m.ts));
  const end = painted.ts;
  const lines = [
    `  ${ms(end - start)} ms from ${marks.find((m) => m.ts === start)?.name} to the paint; ` +
      marks.map((m) => `${m.name} at ${ms(m.ts - start)}`).join(", "),
  ];
  // each complete event's own time (less its children's), cut to the window
  const own = new Map();
  const open = [];
  const inWindow = (a, b) => Math.max(0, Math.min(b, end) - Math.max(a, start));
  const spans = events
    .filter(
      (e) =>
        e.pid === pid &&
        e.tid === tid &&
        e.ph === "X" &&
        e.ts < end &&
        e.ts + e.dur > start,
    )
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  for (const e of spans) {
    while (
      open.length &&
      open[open.length - 1].ts + open[open.length - 1].dur <= e.ts
    )
      open.pop();
    const d = inWindow(e.ts, e.ts + e.dur);
    own.set(e.name, (own.get(e.name) ?? 0) + d);
    const parent = open[open.length - 1];
    if (parent) own.set(parent.name, own.get(parent.name) - d);
    open.push(e);
  }
  lines.push("  main thread, own time (ms):");
  for (const [name, t] of [...own]
    .filter(([, t]) => t >= 500)
    .sort((a, b) => b[1] - a[1]))
    lines.push(`    ${ms(t).padStart(6)} ${name}`);
  // the main thread's profile: its samples in the window, by function
  const profiles = new Set(
    events
      .filter((e) => e.name === "Profile" && e.pid === pid && e.tid === tid)
      .map((e) => e.id),
  );
  const nodes = new Map();
  const clock = new Map();
  const hits = new Map();
  let samples = 0;
  for (const e of events
    .filter((e) => profiles.has(e.id))
    .sort((a, b) => a.ts - b.ts)) {
    if (e.name === "Profile") {
      clock.set(e.id, e.args.data.startTime);
      continue;
    }
    if (e.name !== "ProfileChunk") continue;
    let t = clock.get(e.id);
    const profile = e.args.data.cpuProfile ?? {};
    for (const n of profile.nodes ?? []) nodes.set(`${e.id}/${n.id}`, n);
    const deltas = e.args.data.timeDeltas ?? [];
    (profile.samples ?? []).forEach((s, i) => {
      t += deltas[i] ?? 0;
      if (t < start || t > end) return;
      samples += 1;
      const f = nodes.get(`${e.id}/${s}`)?.callFrame;
      if (!f) return;
      const where = `${f.functionName || "(anonymous)"} ${(f.url || "").split("/").pop()}:${f.lineNumber}:${f.columnNumber}`;
      hits.set(where, (hits.get(where) ?? 0) + 1);
    });
    clock.set(e.id, t);
  }
  lines.push(`  script samples (${samples} in the window), most found:`);
  for (const [where, n] of [...hits].sort((a, b) => b[1] - a[1]).slice(0, 12))
    lines.push(`    ${String(n).padStart(5)} ${where}`);
  return lines.join("\n");
}
