// Demo web application for the Tavro palettes. It talks to whichever bridge
// object its host offers (tavroIntegrator in Vectorworks, ACAPI in Archicad),
// shows what the host tells it, and by default runs a scripted session
// through every bridge function, ending with one "hostsim:done" message.
// Type-checked against web/host-bridge/index.d.ts (tsconfig.json).
'use strict';

/**
 * @type {{host: 'vectorworks' | 'archicad' | null, events: string[], lastImage: Uint8Array<ArrayBuffer> | null,
 *         imageCount: number, domainErrors: string[], errors: string[]}}
 */
const demo = {
  host: null,
  events: [],
  lastImage: null,     // the last BaseImageChanged
  imageCount: 0,
  domainErrors: [],
  errors: [],
};

// The plug-in answers only through scripts that call this function.
window.dispatchWebViewEvent = function (event) {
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
    // Not in the contract: shown, not trusted.
    logLine(`event ${/** @type {{action?: unknown}} */ (event).action}`);
  }
};

/** @param {string} id @returns {any} the demo's own elements, all present */
function $(id) { return document.getElementById(id); }

/** @param {string} text */
function logLine(text) {
  const list = $('log');
  if (!list) return;
  const item = document.createElement('li');
  item.textContent = `${new Date().toISOString().slice(11, 23)}  ${text}`;
  list.appendChild(item);
  list.scrollTop = list.scrollHeight;
}

// Long arguments (image data, deep folders) are shortened visibly.
/** @param {unknown} value */
function shortArgument(value) {
  const text = JSON.stringify(value) ?? String(value);
  return text.length <= 60 ? text : `${text.slice(0, 57)}…"`;
}

/** @param {string} text */
function showError(text) {
  demo.errors.push(text);
  $('error').textContent = text;
}

/** @param {string} text @param {string} [kind] */
function setStatus(text, kind) {
  const badge = $('status');
  badge.textContent = text;
  badge.className = 'badge' + (kind ? ' ' + kind : '');
}

/** @param {Uint8Array<ArrayBuffer>} bytes */
function showImage(bytes) {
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

/** @param {string} what @param {() => boolean} predicate */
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
  await waitFor('a bridge object', () =>
    typeof window.ACAPI?.getPreviewImage === 'function' ||
    typeof window.tavroIntegrator?.registerAppRequest === 'function', 15000);
  demo.host = window.ACAPI ? 'archicad' : 'vectorworks';
  $('host').textContent = demo.host === 'archicad' ? 'Archicad (ACAPI)' : 'Vectorworks (tavroIntegrator)';
}

// Archicad answers with a promise of true, Vectorworks with nothing; a
// failure in the page itself (no bridge, a throw) is shown.
/** @param {string} name @param {unknown[]} args @param {() => unknown} invoke */
async function call(name, args, invoke) {
  logLine(`call ${name}(${args.map(shortArgument).join(', ')})`);
  try {
    return await invoke();
  } catch (error) {
    showError(String(error));
    throw error;
  }
}

const vectorworks = () => {
  if (!window.tavroIntegrator) throw new Error('tavroIntegrator is not there');
  return window.tavroIntegrator;
};

/** @param {'getPreviewImage' | 'registerAppRequest'} name */
const callPlain = (name) =>
  call(name, [], () => (window.ACAPI ? window.ACAPI[name]() : vectorworks()[name]()));

/** @param {'setRenderingsFolder' | 'openRenderingsFolder' | 'openUrlExternalBrowser'} name @param {string} text */
const callWithText = (name, text) =>
  call(name, [text], () => (window.ACAPI ? window.ACAPI[name](text) : vectorworks()[name](text)));

// Archicad takes one value, so its save functions take the three texts as one array.
/** @param {'saveRenderedImage' | 'saveRenderingAs'} name @param {string} data @param {string} folder @param {string} renderingName */
const callSave = (name, data, folder, renderingName) =>
  call(name, [data, folder, renderingName], () => (window.ACAPI
    ? window.ACAPI[name]([data, folder, renderingName])
    : vectorworks()[name](data, folder, renderingName)));

function renderingData() {
  const canvas = document.createElement('canvas');
  const image = $('previewImage');
  canvas.width = image.naturalWidth || 320;
  canvas.height = image.naturalHeight || 200;
  const context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
  context.fillStyle = '#2d5bd7';
  context.fillRect(0, 0, canvas.width, canvas.height);
  if (image.naturalWidth) context.drawImage(image, 0, 0);
  context.fillStyle = '#fff';
  context.font = '20px sans-serif';
  context.fillText('rendered by Tavro', 12, 32);
  return canvas.toDataURL('image/jpeg', 0.9).split(',')[1];
}

const renderDirectory = () => localStorage.getItem('renderDirectory') ?? '';

const actions = {
  async registerAppRequest() {
    await callPlain('registerAppRequest');
    await waitFor('the host registration', () => sessionStorage.getItem('TavroPluginClientVersion') !== null);
  },
  async getPreviewImage() {
    const before = demo.imageCount;
    await callPlain('getPreviewImage');
    await waitFor('the preview image', () => demo.imageCount > before);
    await /** @type {Promise<void>} */ (new Promise((resolve) => {
      const image = $('previewImage');
      if (image.complete && image.naturalWidth) resolve();
      else { image.onload = resolve; image.onerror = resolve; }
    }));
  },
  async saveRenderedImage(name = 'Demo rendering') {
    await callSave('saveRenderedImage', renderingData(), renderDirectory(), name);
  },
  async saveRenderingAs() {
    // A name of its own, so that it cannot replace the first save's file.
    await callSave('saveRenderingAs', renderingData(), renderDirectory(), 'Demo rendering saved as');
  },
  async setRenderingsFolder() {
    const before = renderDirectory();
    await callWithText('setRenderingsFolder', before);
    await waitFor('the chosen folder', () => renderDirectory() !== before).catch(() => {});
  },
  async openRenderingsFolder() { await callWithText('openRenderingsFolder', renderDirectory()); },
  async openUrlExternalBrowser() { await callWithText('openUrlExternalBrowser', 'https://tavro.ai/'); },
  async badSave() {
    const before = demo.domainErrors.length;
    await callSave('saveRenderedImage', 'this is not base64!', renderDirectory(), 'Broken');
    if (demo.host === 'vectorworks') await waitFor('the DomainError', () => demo.domainErrors.length > before);
  },
};

/** @param {keyof typeof actions} name */
async function runAction(name) {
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
  /** @param {string} label @param {() => Promise<unknown>} action */
  const step = async (label, action) => {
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
      await callWithText('setRenderingsFolder', before);
      await waitFor('the chosen folder', () => renderDirectory() !== before);
    });
    await step('save again', () => actions.saveRenderedImage('Demo rendering 2'));
    await step('open folder', actions.openRenderingsFolder);
    await step('open address', actions.openUrlExternalBrowser);
    if (demo.host === 'vectorworks') {
      await step('plant associations', () =>
        call('updatePlantAssociations', [], () => vectorworks().updatePlantAssociations()));
    }
    await step('failing save', actions.badSave);

    const image = demo.lastImage;
    const png = image !== null && [137, 80, 78, 71].every((b, i) => image[i] === b);
    const stored = Object.fromEntries(
      ['ParentAppVersion', 'ParentAppOS', 'TavroPluginClientVersion'].map((k) => [k, sessionStorage.getItem(k)]));
    summary.previewBytes = image ? image.length : 0;
    summary.previewIsPng = png;
    summary.sessionStorage = stored;
    summary.renderDirectory = renderDirectory();
    summary.domainErrors = demo.domainErrors;
    summary.ok = png &&
      Object.values(stored).every((v) => v !== null) &&
      summary.renderDirectory !== '' &&
      (demo.host !== 'vectorworks' || demo.domainErrors.length === 1);
  } catch (error) {
    summary.error = String(error);
    showError(String(error));
  }
  setStatus(summary.ok ? 'session passed' : 'session failed', summary.ok ? 'ok' : 'failed');
  logLine(summary.ok ? 'scripted session passed' : 'scripted session failed');
  console.log('hostsim:done ' + JSON.stringify(summary));
}

document.addEventListener('DOMContentLoaded', async () => {
  refreshStorage();
  // Vectorworks writes storage after its call has returned, with no event.
  setInterval(refreshStorage, 250);
  for (const button of document.querySelectorAll('button[data-action]')) {
    const name = /** @type {HTMLElement} */ (button).dataset.action ?? '';
    button.addEventListener('click', () =>
      (name === 'session' ? scriptedSession() : runAction(/** @type {keyof typeof actions} */ (name))));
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
