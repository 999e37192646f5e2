// The document list's rows against the real program, over more documents
// than one page holds: the rows follow the header's sorting and the pager in
// both directions, the sorted column's cells take the sorted tint, and a page
// turn rewrites the rows already drawn in place, with each row's buttons then
// serving the document the row now shows.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { binaryMissingReason, invoiceInput, signedInPage } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

const COUNT = 45;
// Payables that are all different and in no order of the documents' ids.
const payableOf = (i) => (((i * 37) % COUNT) + 1) * 1000;

describe('the document list over several pages', { skip: missing ?? false, timeout: 300_000 }, () => {
  let session;
  let page;
  const byPayable = [];

  before(async () => {
    session = await signedInPage({ label: 'document list rows instance' });
    const { app } = session;
    page = session.page;
    const contact = await app.invoke('add_contact', { contact: { name: 'مشتری فهرست' } });
    const product = await app.invoke('add_product', {
      product: {
        code: '21',
        name: 'کالای فهرست',
        item_type: 'service',
        sale_price: 1000,
        purchase_price: 0,
        initial_stock: 0,
        reorder_point: 0,
      },
    });
    const made = [];
    for (let i = 1; i <= COUNT; i++) {
      const total = payableOf(i);
      const { id } = await app.invoke('create_document', {
        document: invoiceInput('sale', total, { contact_id: contact, invoice_number: `L-${i}` }),
        items: [{ product_id: product, quantity: 1, unit_price: total, line_total: total }],
      });
      made.push({ id: String(id), number: `L-${i}`, total });
    }
    byPayable.push(...made.sort((a, b) => a.total - b.total));
    // the stores read at sign-in: a reload shows the documents made since
    await page.goto(`${session.app.origin}/documents${new URL(session.app.url).hash}`);
    await page.reload();
    await page.locator('.document-list .ant-table-tbody tr.ant-table-row').first().waitFor();
  });

  after(async () => {
    await session?.close();
  });

  const rows = () => page.locator('.document-list .ant-table-tbody tr.ant-table-row');
  const shownKeys = () => rows().evaluateAll((trs) => trs.map((tr) => tr.getAttribute('data-row-key')));
  const header = (name) => page.locator('.document-list .ant-table-thead th', { hasText: name });
  const payableHeader = () => header('قابل پرداخت');
  const keysOf = (from, to) => byPayable.slice(from, to).map((d) => d.id);

  test('the rows follow the sorting and the pager, and a page turn keeps the drawn rows', async () => {
    await payableHeader().click();
    await page.waitForFunction(
      (first) =>
        document.querySelector('.document-list .ant-table-tbody tr.ant-table-row')?.getAttribute('data-row-key') ===
        first,
      byPayable[0].id,
    );
    assert.deepEqual(await shownKeys(), keysOf(0, 20), 'the first page, cheapest first');
    // every row has a cell under each header, the sorted one tinted and no other
    const cells = await rows().evaluateAll((trs) =>
      trs.map((tr) => [...tr.children].map((td) => td.classList.contains('ant-table-column-sort'))),
    );
    const headers = await page
      .locator('.document-list .ant-table-thead th')
      .evaluateAll((ths) => ths.map((th) => th.classList.contains('ant-table-column-sort')));
    assert.ok(headers.filter(Boolean).length === 1, 'one sorted header');
    for (const row of cells) assert.deepEqual(row, headers);

    // the rows drawn are marked; the next page must reuse them
    await rows().evaluateAll((trs) => trs.forEach((tr, i) => (tr.dataset.drawnAs = String(i))));
    await page.locator('.document-list .ant-pagination-next').click();
    await page.waitForFunction(
      (first) =>
        document.querySelector('.document-list .ant-table-tbody tr.ant-table-row')?.getAttribute('data-row-key') ===
        first,
      byPayable[20].id,
    );
    assert.deepEqual(await shownKeys(), keysOf(20, 40), 'the second page');
    assert.deepEqual(
      await rows().evaluateAll((trs) => trs.map((tr) => tr.dataset.drawnAs ?? null)),
      Array.from({ length: 20 }, (_, i) => String(i)),
      'the second page is drawn into the rows of the first',
    );
    // the rewritten row shows its new document and its buttons serve it
    const first = rows().first();
    assert.ok((await first.innerText()).includes(byPayable[20].number));
    await first.getByRole('button', { name: 'جزئیات' }).click();
    const detail = page.locator('.ant-modal:visible');
    await detail.locator('.ant-modal-title', { hasText: byPayable[20].number }).waitFor();
    await detail
      .getByRole('button', { name: /بستن|Close/ })
      .first()
      .click();
    await detail.waitFor({ state: 'hidden' });

    // the last page holds the rest; the other direction of the sorting keeps the page
    await page.locator('.document-list .ant-pagination-next').click();
    await page.waitForFunction(
      () => document.querySelectorAll('.document-list .ant-table-tbody tr.ant-table-row').length === 5,
    );
    assert.deepEqual(await shownKeys(), keysOf(40, 45), 'the last page');
    await payableHeader().click();
    await page.waitForFunction(
      (first) =>
        document.querySelector('.document-list .ant-table-tbody tr.ant-table-row')?.getAttribute('data-row-key') ===
        first,
      byPayable[4].id,
    );
    assert.deepEqual(await shownKeys(), keysOf(0, 5).reverse(), 'the cheapest five, dearest first');
  });
});
