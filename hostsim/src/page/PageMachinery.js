// @ts-check
// The simulator's side of every document, run before any page script with
// the DevTools command-line API. The page keeps no way to reach it: the
// DevTools binding is taken off the globals, and the machinery object itself
// goes to the simulator only, through `inspect` (a Runtime.inspectRequested
// event carrying a handle the simulator calls methods on). What the page sees
// are the bridge objects the host defines, nothing else.
//
// The simulator runs this file as `(<this function>)(objects, inspect)` with
// the objects the host registered so far, one {name, functions} each; it
// ends without a semicolon for that.

(/**
  * @param {{name: string, functions: string[]}[]} objects
  * @param {(value: object) => void} handOver
  */
function tavroHostsimMachinery(objects, handOver) {
  'use strict';
  const bindingName = '__tavroHostsimCall';
  /** @type {(payload: string) => void} */
  // @ts-ignore: the binding DevTools adds to every document
  const binding = window[bindingName];
  // @ts-ignore
  delete window[bindingName];
  // The host's web view gives its bridge to the palette's document only.
  if (window !== window.top) return;
  // The page may replace these later; the bridge keeps working the same.
  const stringify = JSON.stringify;
  const PromiseOf = Promise;
  // Chromium holds a page's binding calls back until it next sends the
  // simulator something, which can take a frame; the simulator keeps one
  // call of its own waiting (awaitNextCall), and answering it sends the
  // page's call on at once.
  /** @type {(() => void) | null} */
  let wake = null;
  const send = (/** @type {unknown} */ request) => {
    binding(stringify(request, wellFormed));
    const waiting = wake;
    wake = null;
    if (waiting) waiting();
  };
  const evaluate = eval;
  const toWellFormed = String.prototype.toWellFormed;
  const fromEntries = Object.fromEntries;
  const entries = Object.entries;
  const isArray = Array.isArray;
  const apply = Reflect.apply;
  const pageFetch = window.fetch;
  const responseBody = /** @type {() => ReadableStream<Uint8Array> | null} */ (
    Object.getOwnPropertyDescriptor(Response.prototype, 'body')?.get);
  const responseHeaders = /** @type {() => Headers} */ (
    Object.getOwnPropertyDescriptor(Response.prototype, 'headers')?.get);
  const headerValue = Headers.prototype.get;
  const getReader = ReadableStream.prototype.getReader;
  const readInto = ReadableStreamBYOBReader.prototype.read;
  const ByteBuffer = ArrayBuffer;
  const Bytes = Uint8Array;
  const typedArray = Object.getPrototypeOf(Uint8Array.prototype);
  const viewBuffer = /** @type {() => ArrayBuffer} */ (Object.getOwnPropertyDescriptor(typedArray, 'buffer')?.get);
  const viewLength = /** @type {() => number} */ (Object.getOwnPropertyDescriptor(typedArray, 'byteLength')?.get);
  const setBytes = typedArray.set;
  const readStep = 1 << 20;
  const lengthHint = 'x-tavro-hostsim-length-at-least';
  const Decoder = TextDecoder;
  const decode = TextDecoder.prototype.decode;
  const join = Array.prototype.join;
  const locationOrigin = () => window.location.origin;
  // The document's own clock, the one its performance.now() reads, so that
  // a page can set its marks against the simulator's.
  const timing = performance;
  const now = Performance.prototype.now;

  // A browser hands a host strings as UTF-8, each lone surrogate becoming
  // U+FFFD; JSON.stringify would write it as an escape no UTF-8 holds.
  function wellFormed(/** @type {string} */ _key, /** @type {unknown} */ value) {
    if (typeof value === 'string') return toWellFormed.call(value);
    if (value !== null && typeof value === 'object' && !isArray(value)) {
      return fromEntries(entries(value).map(([k, v]) => [toWellFormed.call(k), v]));
    }
    return value;
  }

  /** @type {Map<number, {resolve: (value: unknown) => void, reject: (error: Error) => void}>} */
  const pending = new Map();
  /** @type {string[]} */
  const pieces = [];
  let fetched = '';
  let nextId = 0;

  // The body as text, read straight into one buffer of the length the
  // response declares (or, for a host string sent as it is converted, the
  // length it has at least) and decoded once, as Response.text decodes it:
  // no piece of a preview's hundreds of megabytes is decoded, kept and
  // joined apart, none is left behind for the page's next task to collect,
  // and the decoding runs at its native speed, not a chunk at a time behind
  // the transfer. A longer body grows the buffer.
  async function textOf(/** @type {Response} */ response) {
    const body = apply(responseBody, response, []);
    if (body === null) return '';
    const reader = apply(getReader, body, [{ mode: 'byob' }]);
    const headers = apply(responseHeaders, response, []);
    const header = apply(headerValue, headers, ['content-length']) ?? apply(headerValue, headers, [lengthHint]);
    const declared = header === null ? 0 : +header;
    let capacity = declared >= 1 && declared % 1 === 0 ? declared : readStep;
    let buffer = new ByteBuffer(capacity);
    let length = 0;
    for (;;) {
      if (length === capacity) {
        // Full: what more comes goes to a small spare first, so that a body
        // of just the declared length needs no larger buffer.
        const { done, value } = await apply(readInto, reader, [new Bytes(new ByteBuffer(readStep))]);
        if (done) break;
        const got = apply(viewLength, value, []);
        capacity += got + (capacity >> 1);
        const grown = new Bytes(new ByteBuffer(capacity));
        apply(setBytes, grown, [new Bytes(buffer, 0, length)]);
        apply(setBytes, grown, [value, length]);
        buffer = apply(viewBuffer, grown, []);
        length += got;
        continue;
      }
      const { done, value } = await apply(readInto, reader, [new Bytes(buffer, length, capacity - length)]);
      // The read hands the buffer back in `value` (it was transferred).
      buffer = apply(viewBuffer, value, []);
      if (done) break;
      length += apply(viewLength, value, []);
    }
    return apply(decode, new Decoder(), [new Bytes(buffer, 0, length)]);
  }

  /** @param {string} path */
  function ownerOf(path) {
    const parts = path.split('.');
    /** @type {any} */
    let owner = window;
    for (const part of parts.slice(0, -1)) {
      if (owner[part] === undefined || owner[part] === null) owner[part] = {};
      owner = owner[part];
    }
    return { owner, last: parts[parts.length - 1] };
  }

  const machinery = {
    /** A function at a dotted path that hands its arguments over as a list. */
    defineFunction(/** @type {string} */ fullName) {
      const { owner, last } = ownerOf(fullName);
      owner[last] = function (/** @type {unknown[]} */ ...args) {
        send({ name: fullName, args: args.map((a) => (a === undefined ? null : a)) });
      };
    },
    /** An object whose functions each take one value and return a promise. */
    defineObject(/** @type {string} */ objectName, /** @type {string[]} */ functionNames) {
      /** @type {Record<string, Function>} */
      const object = {};
      for (const name of functionNames) {
        object[name] = function (/** @type {unknown[]} */ ...args) {
          const id = ++nextId;
          /** @type {{id: number, object: string, name: string, value?: unknown}} */
          const request = { id, object: objectName, name };
          if (args.length === 1) request.value = args[0];
          else if (args.length > 1) request.value = args;
          // An argument that cannot be sent (a cycle, a BigInt) rejects here.
          return new Promise((resolve, reject) => {
            pending.set(id, { resolve, reject });
            try {
              send(request);
            } catch (error) {
              pending.delete(id);
              throw error;
            }
          });
        };
      }
      // @ts-ignore
      window[objectName] = object;
    },
    /** Settles when the page next calls the simulator. */
    awaitNextCall() {
      return new PromiseOf((/** @type {(value: undefined) => void} */ resolve) => {
        wake = () => resolve(undefined);
      });
    },
    appendPiece(/** @type {string} */ piece) {
      pieces.push(piece);
    },
    /**
     * Fetches a long script the simulator shelved on its own origin and
     * keeps its text for runFetched: 'fetched', or 'elsewhere' when the
     * document is not of that origin, 'unfetched' when the fetch failed (say,
     * the document's CSP leaves 'self' out of connect-src).
     */
    async fetchShelved(/** @type {string} */ origin, /** @type {string} */ path) {
      if (locationOrigin() !== origin) return 'elsewhere';
      try {
        const response = await apply(pageFetch, window, [origin + path, { cache: 'no-store', credentials: 'omit' }]);
        if (!response.ok) return 'unfetched';
        fetched = await textOf(response);
      } catch (error) {
        return 'unfetched';
      }
      return 'fetched';
    },
    /**
     * Runs the fetched script as runPieces runs its pieces: in the page's
     * global scope, within the simulator's own call, so that no policy of
     * the page about evaluating strings applies to it (nor does one to a
     * host's scripts). Answers when, on the document's clock, it began and
     * how long it ran (the page's handlers it called included).
     */
    runFetched() {
      const script = fetched;
      fetched = '';
      const began = apply(now, timing, []);
      evaluate(script);
      return [began, apply(now, timing, []) - began];
    },
    runPieces() {
      const script = apply(join, pieces, ['']);
      pieces.length = 0;
      evaluate(script);
    },
    settle(/** @type {number} */ id, /** @type {boolean} */ ok, /** @type {unknown} */ value) {
      const waiting = pending.get(id);
      pending.delete(id);
      if (waiting) (ok ? waiting.resolve(value) : waiting.reject(new Error(String(value))));
    },
  };

  for (const { name, functions } of objects) machinery.defineObject(name, functions);
  handOver(machinery);
})
