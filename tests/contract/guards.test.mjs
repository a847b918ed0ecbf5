// The helpers of web/host-bridge against the declarations they stand for:
// every row's verdict must be the one the generated schema gives.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as bridge from '../../web/host-bridge/index.js';
import { loadDeclarations } from './declarations.mjs';

const declared = loadDeclarations();
const image = (bytes) => ({ action: 'BaseImageChanged', payload: { image: bytes } });

// [row, value, is a BaseImageChanged, is a DomainError]
const rows = [
  // as the plug-ins send them
  ['png bytes', image([137, 80, 78, 71, 0, 255]), true, false],
  ['empty image', image([]), true, false],
  ['error text', { action: 'DomainError', payload: 'save rendered image error: x, location: 48' }, false, true],
  ['empty error text', { action: 'DomainError', payload: '' }, false, true],
  // bytes out of range or of another type
  ['byte 256', image([256]), false, false],
  ['negative byte', image([-1]), false, false],
  ['fraction', image([1.5]), false, false],
  ['byte as text', image(['1']), false, false],
  ['image as text', image('iVBORw0KGgo'), false, false],
  // renamed or extra members
  ['renamed image key', { action: 'BaseImageChanged', payload: { imag: [1] } }, false, false],
  ['extra payload member', { action: 'BaseImageChanged', payload: { image: [1], width: 1 } }, false, false],
  ['extra event member', { ...image([1]), id: 1 }, false, false],
  ['no payload', { action: 'BaseImageChanged' }, false, false],
  ['error payload as object', { action: 'DomainError', payload: { text: 'x' } }, false, false],
  ['unknown action', { action: 'ImageChanged', payload: { image: [1] } }, false, false],
  ['action in other case', { action: 'domainerror', payload: 'x' }, false, false],
  // not events at all
  ['null', null, false, false],
  ['array', [image([1])], false, false],
  ['text', 'BaseImageChanged', false, false],
];

test('type guards agree with the declared event shapes', async (t) => {
  const isImageEvent = declared.validator('BaseImageChangedEvent');
  const isErrorEvent = declared.validator('DomainErrorEvent');
  for (const [row, value, imageEvent, errorEvent] of rows) {
    await t.test(row, () => {
      assert.equal(isImageEvent(value), imageEvent, 'declared BaseImageChangedEvent');
      assert.equal(isErrorEvent(value), errorEvent, 'declared DomainErrorEvent');
      assert.equal(bridge.isBaseImageChanged(value), imageEvent, 'isBaseImageChanged');
      assert.equal(bridge.isDomainError(value), errorEvent, 'isDomainError');
    });
  }
});

test('storage key lists are the declared keys', () => {
  assert.deepEqual([...bridge.sessionStorageKeys], declared.sessionStorageKeys);
  assert.deepEqual([...bridge.localStorageKeys], declared.localStorageKeys);
});

test('an image event becomes its bytes and a PNG blob', async () => {
  const event = image([137, 80, 78, 71, 0, 255]);
  const bytes = bridge.imageBytes(event);
  assert.ok(bytes instanceof Uint8Array);
  assert.deepEqual([...bytes], [137, 80, 78, 71, 0, 255]);
  const blob = bridge.imageBlob(event);
  assert.equal(blob.type, 'image/png');
  assert.deepEqual([...new Uint8Array(await blob.arrayBuffer())], [137, 80, 78, 71, 0, 255]);
});

// [row, value, the TypeError's message or null when the text passes]
const imageData = [
  ['bare base64', '/9j/4AAQSkZJRg==', null],
  ['empty text', '', null],
  ['text that only contains "data:"', 'abcdata:', null],
  ['data: address', 'data:image/jpeg;base64,/9j/4AAQ', /bare base64 text: pass what follows the "," of the data: address/],
  ['data: in capitals', 'DATA:image/png;base64,iVBOR', /bare base64 text/],
  ['a number', 42, /^The image data must be base64 text, not number\.$/],
  ['null', null, /^The image data must be base64 text, not null\.$/],
  ['undefined', undefined, /^The image data must be base64 text, not undefined\.$/],
];

test('bareBase64 passes bare text on and refuses what the plug-ins would fail on', async (t) => {
  for (const [row, value, refusal] of imageData) {
    await t.test(row, () => {
      if (refusal) assert.throws(() => bridge.bareBase64(value), (error) => error instanceof TypeError && refusal.test(error.message));
      else assert.equal(bridge.bareBase64(value), value);
    });
  }
});

test('the storage helpers read the declared keys', () => {
  const stores = { sessionStorage: new Map([['ParentAppVersion', 'VW 2025']]), localStorage: new Map() };
  for (const [name, map] of Object.entries(stores)) {
    globalThis[name] = { getItem: (key) => map.get(key) ?? null };
  }
  try {
    assert.equal(bridge.hostSessionValue('ParentAppVersion'), 'VW 2025');
    assert.equal(bridge.hostSessionValue('ParentAppOS'), null);
    assert.equal(bridge.renderDirectory(), '', 'none written');
    stores.localStorage.set('renderDirectory', 'C:/Renderings');
    assert.equal(bridge.renderDirectory(), 'C:/Renderings');
  } finally {
    delete globalThis.sessionStorage;
    delete globalThis.localStorage;
  }
});
