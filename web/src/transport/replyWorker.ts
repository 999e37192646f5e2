// The browser mode's reply worker. Reading a long reply (the documents, the
// receivables) into values is the heaviest work of a screen's start, and on the
// page's thread it held every click and paint for up to seconds. Here the text
// is read and parsed off that thread; the page receives long lists in slices,
// each copied in by a short task of its own, and other values whole.
import { failureMessage, postBridgeCall, replyMessages, type WorkerCall, type WorkerReply } from './bridgeCall';

const post = (reply: WorkerReply) => (self as unknown as Worker).postMessage(reply);

self.onmessage = async (event: MessageEvent<WorkerCall>) => {
  const { id, op, body, token } = event.data;
  let messages: WorkerReply[];
  try {
    messages = replyMessages(id, await postBridgeCall(op, body, token));
  } catch (error) {
    messages = [failureMessage(id, error)];
  }
  for (const message of messages) post(message);
};

post({ ready: true });
