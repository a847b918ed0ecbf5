// The page side's long scripts in pieces: each runPieces runs exactly the
// pieces handed over since the one before, once, so that no earlier script
// (a preview's event) reaches the page twice. The machinery runs here in
// Node; its eval is a recorder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadMachinery } from '../support/machinery.mjs';

const { machinery, evaluated } = loadMachinery();

test('each run takes only its own pieces', () => {
  const scripts = [['first(', '1', ');'], ['second();'], [], ['third(', ');']];
  for (const pieces of scripts) {
    for (const piece of pieces) machinery.appendPiece(piece);
    machinery.runPieces();
  }
  assert.deepEqual(evaluated, ['first(1);', 'second();', '', 'third();']);
});
