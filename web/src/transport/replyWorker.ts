// The browser mode's reply worker. Reading a long reply (the documents, the
// receivables) into values is the heaviest work of a screen's start, and on the
// page's thread it held every click and paint for up to seconds. Here the text
// is read off that thread; the page receives long lists in slices while they
// arrive, each parsed by a short task of its own, and other values whole.
import { runWorkerCall, type WorkerCall, type WorkerReply } from './bridgeCall';

const post = (reply: WorkerReply, transfer: Transferable[] = []) =>
  (self as unknown as Worker).postMessage(reply, transfer);

self.onmessage = (event: MessageEvent<WorkerCall>) => void runWorkerCall(event.data, post);

post({ ready: true });
