// A fake SMS gateway on loopback: it keeps every send it receives, answers the
// credit it is given, and answers with the status it is told to.
import { createServer } from 'node:http';

export function fakeGateway() {
  const received = [];
  const creditAsks = [];
  let answer = 200;
  let credit = 0;
  const server = createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => (body += chunk));
    req.on('end', () => {
      if (req.url === '/v1/send/bulk') received.push({ key: req.headers['x-api-key'], ...JSON.parse(body) });
      if (req.url === '/v1/credit') creditAsks.push({ key: req.headers['x-api-key'] });
      const ok = req.url === '/v1/credit' ? { status: 1, data: credit } : { status: 1, data: { packId: 'p1' } };
      res.writeHead(answer, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(answer === 200 ? ok : { message: 'خطای درگاه' }));
    });
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        received,
        creditAsks,
        answerWith: (status) => (answer = status),
        creditOf: (amount) => (credit = amount),
        close: () => new Promise((r) => server.close(r)),
      }),
    ),
  );
}
