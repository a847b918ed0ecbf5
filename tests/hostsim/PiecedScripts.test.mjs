// The page side's long scripts in pieces: each runPieces runs exactly the
// pieces handed over since the one before, once, so that no earlier script
// (a preview's event) reaches the page twice. The machinery runs here in
// Node; its eval is a recorder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = readFileSync(process.env.TAVRO_PAGE_MACHINERY, 'utf8');

/** @type {string[]} */
const evaluated = [];
globalThis.window = globalThis;
globalThis.top = globalThis;
globalThis.eval = (text) => {
  evaluated.push(text);
};
vm.runInThisContext(`${source}([], (m) => { globalThis.hostsimMachinery = m; })`);
const machinery = globalThis.hostsimMachinery;
delete globalThis.hostsimMachinery;

test('each run takes only its own pieces', () => {
  const scripts = [['first(', '1', ');'], ['second();'], [], ['third(', ');']];
  for (const pieces of scripts) {
    for (const piece of pieces) machinery.appendPiece(piece);
    machinery.runPieces();
  }
  assert.deepEqual(evaluated, ['first(1);', 'second();', '', 'third();']);
});
