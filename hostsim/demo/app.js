// Demo web application for the Tavro palettes. It talks to whichever bridge
// object its host offers (tavroIntegrator in Vectorworks, ACAPI in Archicad),
// shows what the host tells it, and by default runs a scripted session
// through every bridge function, ending with one "hostsim:done" message.
// @ts-check
'use strict';

/**
 * The bridge functions the demo calls, by name; Archicad's return promises.
 * @typedef {Record<string, (...args: unknown[]) => unknown>} Bridge
 */

/**
 * @type {{host: 'vectorworks' | 'archicad' | null, bridge: Bridge | null, events: string[],
 *         lastImage: Uint8Array | null, imageCount: number, domainErrors: string[], errors: string[]}}
 */
const demo = {
  host: null,
  bridge: null,
  events: [],
  lastImage: null,     // the last BaseImageChanged
  imageCount: 0,
  domainErrors: [],
  errors: [],
};

// The plug-in answers only through scripts that call this function.
window.dispatchWebViewEvent = function (/** @type {{action: string, payload: any}} */ event) {
  demo.events.push(event.action);
  if (event.action === 'BaseImageChanged') {
    const bytes = Uint8Array.from(event.payload.image);
    demo.lastImage = bytes;
    demo.imageCount += 1;
    showImage(bytes);
    logLine(`BaseImageChanged: ${bytes.length} bytes`);
  } else if (event.action === 'DomainError') {
    demo.domainErrors.push(event.payload);
    showError(event.payload);
    logLine(`DomainError: ${event.payload}`);
  } else {
    logLine(`event ${event.action}`);
  }
};

/**
 * The page's element of this id; the demo's own page has every one it asks for.
 * @param {string} id
 * @returns {any}
 */
function $(id) { return document.getElementById(id); }

function logLine(/** @type {string} */ text) {
  const list = $('log');
  if (!list) return;
  const item = document.createElement('li');
  item.textContent = `${new Date().toISOString().slice(11, 23)}  ${text}`;
  list.appendChild(item);
  list.scrollTop = list.scrollHeight;
}

// Long arguments (image data, deep folders) are shortened visibly.
function shortArgument(/** @type {unknown} */ value) {
  const text = JSON.stringify(value) ?? String(value);
  return text.length <= 60 ? text : `${text.slice(0, 57)}…"`;
}

function showError(/** @type {string} */ text) {
  demo.errors.push(text);
  $('error').textContent = text;
}

function setStatus(/** @type {string} */ text, /** @type {string} */ kind = '') {
  const badge = $('status');
  badge.textContent = text;
  badge.className = 'badge' + (kind ? ' ' + kind : '');
}

function showImage(/** @type {Uint8Array} */ bytes) {
  const image = $('previewImage');
  if (!image) return;
  if (image.src) URL.revokeObjectURL(image.src);
  image.src = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
  $('previewSize').textContent = `${bytes.length} bytes`;
}

function refreshStorage() {
  for (const key of ['ParentAppVersion', 'ParentAppOS', 'TavroPluginClientVersion']) {
    $(key).textContent = sessionStorage.getItem(key) ?? '–';
  }
  $('renderDirectory').textContent = localStorage.getItem('renderDirectory') ?? '–';
}

const sleep = (/** @type {number} */ ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * @param {string} what
 * @param {() => boolean} predicate
 */
async function waitFor(what, predicate, timeoutMs = 10000) {
  const start = performance.now();
  while (!predicate()) {
    if (performance.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await sleep(10);
  }
}

// Vectorworks defines its functions only after the page has loaded;
// Archicad's object exists before any page script.
async function findBridge() {
  /** @type {{ACAPI?: Bridge, tavroIntegrator?: Bridge}} */
  const host = /** @type {any} */ (window);
  await waitFor('a bridge object', () =>
    (host.ACAPI !== undefined && typeof host.ACAPI.getPreviewImage === 'function') ||
    (host.tavroIntegrator !== undefined && typeof host.tavroIntegrator.registerAppRequest === 'function'), 15000);
  if (host.ACAPI) {
    demo.host = 'archicad';
    demo.bridge = host.ACAPI;
  } else {
    demo.host = 'vectorworks';
    demo.bridge = host.tavroIntegrator ?? null;
  }
  $('host').textContent = demo.host === 'archicad' ? 'Archicad (ACAPI)' : 'Vectorworks (tavroIntegrator)';
}

// Both bridges take the page's arguments as they are; Archicad answers with
// a promise of true, Vectorworks with nothing.
async function call(/** @type {string} */ name, /** @type {unknown[]} */ ...args) {
  logLine(`call ${name}(${args.map(shortArgument).join(', ')})`);
  try {
    if (!demo.bridge) throw new Error('no bridge object');
    return await demo.bridge[name](...args);
  } catch (error) {
    showError(String(error));
    throw error;
  }
}

function renderingData() {
  const canvas = document.createElement('canvas');
  const image = $('previewImage');
  canvas.width = image.naturalWidth || 320;
  canvas.height = image.naturalHeight || 200;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no 2D canvas');
  context.fillStyle = '#2d5bd7';
  context.fillRect(0, 0, canvas.width, canvas.height);
  if (image.naturalWidth) context.drawImage(image, 0, 0);
  context.fillStyle = '#fff';
  context.font = '20px sans-serif';
  context.fillText('rendered by Tavro', 12, 32);
  return canvas.toDataURL('image/jpeg', 0.9).split(',')[1];
}

const renderDirectory = () => localStorage.getItem('renderDirectory') ?? '';

/** @type {Record<string, (...args: any[]) => Promise<void>>} */
const actions = {
  async registerAppRequest() {
    await call('registerAppRequest');
    await waitFor('the host registration', () => sessionStorage.getItem('TavroPluginClientVersion') !== null);
  },
  async getPreviewImage() {
    const before = demo.imageCount;
    await call('getPreviewImage');
    await waitFor('the preview image', () => demo.imageCount > before);
    await new Promise((/** @type {(value?: unknown) => void} */ resolve) => {
      const image = $('previewImage');
      if (image.complete && image.naturalWidth) resolve();
      else { image.onload = resolve; image.onerror = resolve; }
    });
  },
  async saveRenderedImage(name = 'Demo rendering') {
    await call('saveRenderedImage', renderingData(), renderDirectory(), name);
  },
  async saveRenderingAs() {
    // A name of its own, so that it cannot replace the first save's file.
    await call('saveRenderingAs', renderingData(), renderDirectory(), 'Demo rendering saved as');
  },
  async setRenderingsFolder() {
    const before = renderDirectory();
    await call('setRenderingsFolder', before);
    await waitFor('the chosen folder', () => renderDirectory() !== before).catch(() => {});
  },
  async openRenderingsFolder() { await call('openRenderingsFolder', renderDirectory()); },
  async openUrlExternalBrowser() { await call('openUrlExternalBrowser', 'https://tavro.ai/'); },
  async badSave() {
    const before = demo.domainErrors.length;
    await call('saveRenderedImage', 'this is not base64!', renderDirectory(), 'Broken');
    if (demo.host === 'vectorworks') await waitFor('the DomainError', () => demo.domainErrors.length > before);
  },
};

async function runAction(/** @type {string} */ name) {
  try {
    await actions[name]();
  } catch (error) {
    showError(String(error));
  }
  refreshStorage();
}

async function scriptedSession() {
  /**
   * @type {{ok: boolean, host: string | null, steps: string[], previewBytes?: number, previewIsPng?: boolean,
   *         sessionStorage?: Record<string, string | null>, renderDirectory?: string, domainErrors?: string[],
   *         error?: string}}
   */
  const summary = { ok: false, host: demo.host, steps: [] };
  const step = async (/** @type {string} */ label, /** @type {() => Promise<unknown>} */ action) => {
    setStatus(label);
    await action();
    refreshStorage();
    summary.steps.push(label);
  };
  try {
    await step('register', actions.registerAppRequest);
    await step('preview', actions.getPreviewImage);
    await step('save', async () => {
      await actions.saveRenderedImage();
      // A page with no folder yet is told the default renderings folder.
      await waitFor('the default renderings folder', () => renderDirectory() !== '');
    });
    await step('save as', actions.saveRenderingAs);
    await step('set folder', async () => {
      const before = renderDirectory();
      await call('setRenderingsFolder', before);
      await waitFor('the chosen folder', () => renderDirectory() !== before);
    });
    await step('save again', () => actions.saveRenderedImage('Demo rendering 2'));
    await step('open folder', actions.openRenderingsFolder);
    await step('open address', actions.openUrlExternalBrowser);
    if (demo.host === 'vectorworks') {
      await step('plant associations', () => call('updatePlantAssociations'));
    }
    await step('failing save', actions.badSave);

    const last = demo.lastImage;
    const png = last !== null && [137, 80, 78, 71].every((b, i) => last[i] === b);
    summary.previewBytes = last ? last.length : 0;
    summary.previewIsPng = Boolean(png);
    summary.sessionStorage = Object.fromEntries(
      ['ParentAppVersion', 'ParentAppOS', 'TavroPluginClientVersion'].map((k) => [k, sessionStorage.getItem(k)]));
    summary.renderDirectory = renderDirectory();
    summary.domainErrors = demo.domainErrors;
    summary.ok = summary.previewIsPng &&
      Object.values(summary.sessionStorage).every((v) => v !== null) &&
      summary.renderDirectory !== '' &&
      (demo.host !== 'vectorworks' || demo.domainErrors.length === 1);
  } catch (error) {
    summary.error = String(error);
    showError(summary.error);
  }
  setStatus(summary.ok ? 'session passed' : 'session failed', summary.ok ? 'ok' : 'failed');
  logLine(summary.ok ? 'scripted session passed' : 'scripted session failed');
  console.log('hostsim:done ' + JSON.stringify(summary));
}

document.addEventListener('DOMContentLoaded', async () => {
  refreshStorage();
  for (const button of document.querySelectorAll('button[data-action]')) {
    const name = /** @type {HTMLButtonElement} */ (button).dataset.action ?? '';
    button.addEventListener('click', () => (name === 'session' ? scriptedSession() : runAction(name)));
  }
  try {
    await findBridge();
  } catch (error) {
    showError(String(error));
    console.log('hostsim:done ' + JSON.stringify({ ok: false, error: String(error) }));
    return;
  }
  // "#manual" in the address leaves the buttons to a person.
  if (location.hash !== '#manual') scriptedSession();
});
