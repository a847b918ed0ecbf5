// A page for the end-to-end tests: runs the calls listed in steps.json beside
// it through whichever bridge the host offers, and reports what the page then
// holds (events, storage, call results) in its "hostsim:done" message.
'use strict';

const seen = { events: [], images: [] };

window.dispatchWebViewEvent = function (event) {
  seen.events.push(event);
  if (event.action === 'BaseImageChanged') {
    const image = event.payload.image;
    const bytes = Uint8Array.from(image);
    seen.images.push({
      // The array must be usable as bytes as it is.
      uint8Equal: Array.isArray(image) && bytes.length === image.length && image.every((v, i) => bytes[i] === v),
      hex: Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join(''),
      json: JSON.stringify(event),
    });
  }
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(what, predicate) {
  for (let waited = 0; !predicate(); waited += 10) {
    if (waited > 15000) throw new Error('timed out waiting for ' + what);
    await sleep(10);
  }
}

function storage(area) {
  const values = {};
  for (let i = 0; i < area.length; ++i) values[area.key(i)] = area.getItem(area.key(i));
  return values;
}

async function run() {
  const report = { ok: false, results: [] };
  try {
    await until('a bridge', () => (window.ACAPI && window.ACAPI.getPreviewImage) ||
      (window.tavroIntegrator && window.tavroIntegrator.registerAppRequest));
    const bridge = window.ACAPI || window.tavroIntegrator;
    report.host = window.ACAPI ? 'archicad' : 'vectorworks';
    report.bridgeFunctions = Object.keys(bridge);
    const steps = await (await fetch('steps.json')).json();
    for (const step of steps) {
      const before = { events: seen.events.length, dir: localStorage.getItem('renderDirectory') };
      const args = (step.args || []).map((a) => (a === '$renderDirectory' ? localStorage.getItem('renderDirectory') ?? '' : a));
      let result;
      try {
        result = { value: await bridge[step.call](...args) ?? null };
      } catch (error) {
        result = { rejected: String(error.message || error) };
      }
      report.results.push(result);
      if (step.await === 'event') await until('an event', () => seen.events.length > before.events);
      if (step.await === 'renderDirectory') {
        await until('renderDirectory', () => localStorage.getItem('renderDirectory') !== before.dir);
      }
    }
    report.ok = true;
  } catch (error) {
    report.error = String(error);
  }
  report.events = seen.events.map((e) => (e.action === 'BaseImageChanged' ? { action: e.action } : e));
  report.images = seen.images;
  // The page sees only the bridge its host defines, nothing of the simulator.
  report.simulatorGlobals = Object.getOwnPropertyNames(window).filter((name) => /hostsim/i.test(name));
  report.sessionStorage = storage(sessionStorage);
  report.localStorage = storage(localStorage);
  document.getElementById('out').textContent = JSON.stringify(report, null, 1).slice(0, 4000);
  console.log('hostsim:done ' + JSON.stringify(report));
}

document.addEventListener('DOMContentLoaded', run);
