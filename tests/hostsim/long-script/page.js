// A page for the long-script tests: asks for a preview and, at once, for the
// host registration, and reports what arrived in which order. Its document
// may carry a Content Security Policy, and with "?replace" it replaces the
// fetching, reading, decoding and eval functions the simulator's page side
// must not depend on.
'use strict';

const log = [];
let image = null;
let imageArrivedAt = null;

window.dispatchWebViewEvent = function (event) {
  if (event.action !== 'BaseImageChanged') {
    log.push(event.action);
    return;
  }
  imageArrivedAt = performance.now();
  image = Uint8Array.from(event.payload.image);
  // The registration asked for after the preview must not have arrived yet.
  log.push('image, ParentAppOS ' + sessionStorage.getItem('ParentAppOS'));
};

if (document.documentElement.dataset.replace === 'yes') {
  window.fetch = () => Promise.reject(new Error('the page fetches nothing'));
  Response.prototype.text = () => Promise.resolve('throw new Error("not the script")');
  Object.defineProperty(Response.prototype, 'body', { get: () => null });
  ReadableStream.prototype.getReader = () => ({ read: () => Promise.resolve({ done: true }) });
  ReadableStreamDefaultReader.prototype.read = () => Promise.resolve({ done: true });
  TextDecoder.prototype.decode = () => 'throw new Error("not the script");';
  Array.prototype.join = () => 'throw new Error("not the script");';
  window.eval = () => {
    throw new Error('the page evaluates nothing');
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(predicate) {
  for (let waited = 0; !predicate(); waited += 10) {
    if (waited > 60000) throw new Error('timed out');
    await sleep(10);
  }
}

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).reduce((a, b) => a + b, '');

window.addEventListener('load', async () => {
  const report = { ok: false };
  try {
    await until(() => window.ACAPI || (window.tavroIntegrator && window.tavroIntegrator.registerAppRequest));
    const bridge = window.ACAPI || window.tavroIntegrator;
    bridge.getPreviewImage();
    bridge.registerAppRequest();
    await until(() => image !== null && sessionStorage.getItem('ParentAppOS') !== null);
    report.bytes = image.length;
    report.sha256 = hex(await crypto.subtle.digest('SHA-256', image));
    report.log = log;
    report.imageArrivedAt = imageArrivedAt;
    report.ok = true;
  } catch (error) {
    report.error = String(error);
  }
  console.log('hostsim:done ' + JSON.stringify(report));
});
