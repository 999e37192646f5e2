// A fake SMS gateway on loopback: it keeps every send it receives and answers
// with the status it is told to.
import { createServer } from 'node:http';

export function fakeGateway() {
  const received = [];
  let answer = 200;
  const server = createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => (body += chunk));
    req.on('end', () => {
      if (req.url === '/v1/send/bulk') received.push({ key: req.headers['x-api-key'], ...JSON.parse(body) });
      res.writeHead(answer, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(answer === 200 ? { status: 1, data: { packId: 'p1' } } : { message: 'خطای درگاه' }));
    });
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        received,
        answerWith: (status) => (answer = status),
        close: () => new Promise((r) => server.close(r)),
      }),
    ),
  );
}
