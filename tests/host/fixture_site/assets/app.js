// A minimal page for the host's window tests: the window side of the bridge
// protocol (src/host/BRIDGE.md) and a few probes the tests read back.
const pending = new Map();
let nextId = 1;

window.holdClose = false;
window.events = [];
window.__orvandimaxHost = {
  resolve(id, ok, payload) {
    const p = pending.get(id);
    if (!p) return;
    pending.delete(id);
    if (ok) p.resolve(payload);
    else p.reject(payload);
  },
  emit(name) {
    window.events.push(name);
    return name === 'close-requested' && window.holdClose;
  },
};

window.bridge = (op, args = {}) =>
  new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    window.webkit.messageHandlers.orvandimax.postMessage(JSON.stringify({ id, op, ...args }));
  });

// Resolves to {ok, value} or {ok, error}, so a test can await either.
window.call = async (op, args) => {
  try {
    return { ok: true, value: await window.bridge(op, args) };
  } catch (e) {
    return { ok: false, error: String(e) };
  }
};

try {
  // eslint-disable-next-line no-eval
  window.evalAllowed = eval('true');
} catch {
  window.evalAllowed = false;
}

document.getElementById('root').textContent = 'OrvandiMax — صفحهٔ آزمایشی';
window.fixtureReady = true;
