// The page side's text of a fetched long script: read into one buffer and
// decoded once, it must be exactly what Response.text gives for the whole
// body, however the body is cut on the way (a character split over chunks
// or where the buffer grows, a byte order mark, a sequence broken off at the
// very end), with its length declared, said to be at least some length, or
// neither. The machinery runs here in
// Node, whose fetch streams like Chromium's; its eval is a recorder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { loadMachinery } from '../support/machinery.mjs';

const { machinery, evaluated } = loadMachinery();

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Each case's body, in the pieces the server sends with a pause between.
const bytes = (...values) => Buffer.from(values);
const text = (value) => Buffer.from(value, 'utf8');
const cases = [
  { name: 'two-byte character split', parts: [text("x='"), bytes(0xc3), bytes(0xa9), text("';")] },
  { name: 'three-byte character split after one and two bytes', parts: [text("x='\u20ac"), bytes(0xe2), bytes(0x82, 0xac), bytes(0xe2, 0x82), bytes(0xac), text("';")] },
  { name: 'four-byte character a byte at a time', parts: [text("x='"), bytes(0xf0), bytes(0x9f), bytes(0x98), bytes(0x80), text("';")] },
  { name: 'byte order mark split', parts: [bytes(0xef, 0xbb), bytes(0xbf), text('x=1;')] },
  { name: 'sequence broken off at the end', parts: [text('x=1;//'), bytes(0xe2, 0x82)] },
  { name: 'malformed bytes between chunks', parts: [text('x=1;//'), bytes(0xc3), bytes(0x28, 0xff), text('.')] },
  { name: 'empty body', parts: [] },
  { name: 'declared length', declared: true, parts: [text("x='\u20ac"), bytes(0xe2), bytes(0x82, 0xac), text("';")] },
  { name: 'empty body of declared length', declared: true, parts: [] },
  // Longer than the host string's length said: the buffer grows, here with
  // a character split where that length ends.
  { name: 'longer than its least length', atLeast: 8, parts: [text("x='abc"), bytes(0xc3), bytes(0xa9), text("';//"), Buffer.alloc(3 << 20, 0x62)] },
  // No length at all: read a step at a time, and grown.
  { name: 'longer than a read step', parts: [Buffer.alloc((1 << 20) - 1, 0x61), bytes(0xc3), bytes(0xa9), Buffer.alloc(3 << 20, 0x62)] },
];

let current = { parts: [] };
const server = http.createServer(async (_request, response) => {
  const headers = { 'Content-Type': 'application/octet-stream', 'Cache-Control': 'no-store' };
  if (current.declared) headers['Content-Length'] = Buffer.concat(current.parts).length;
  if (current.atLeast) headers['X-Tavro-Hostsim-Length-At-Least'] = current.atLeast;
  response.writeHead(200, headers);
  for (const part of current.parts) {
    response.write(part);
    await sleep(30);  // each piece its own chunk at the reader
  }
  response.end();
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
globalThis.location = { origin };

test('a fetched script is the text Response.text would give', async (t) => {
  for (const testCase of cases) {
    const { name, parts } = testCase;
    await t.test(name, async () => {
      current = testCase;
      evaluated.length = 0;
      assert.equal(await machinery.fetchShelved(origin, '/.tavro-hostsim/scripts/case'), 'fetched');
      const [began, ms] = machinery.runFetched();
      assert.deepEqual(evaluated, [await new Response(Buffer.concat(parts)).text()]);
      assert.ok(began > 0 && began <= performance.now() && ms >= 0);
    });
  }
});

test('a document of another origin fetches nothing', async () => {
  assert.equal(await machinery.fetchShelved('http://elsewhere.example', '/.tavro-hostsim/scripts/x'), 'elsewhere');
});

test.after(() => server.close());
