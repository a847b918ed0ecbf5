// The demo page in a minimal DOM (happy-dom) under node, with the recorded
// bridge instead of a host: its scripted session passes on both hosts, with
// the hosts' timing, and the mock's own choices (dialog answers, outcomes,
// refusals) behave as the simulator's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { Window } from 'happy-dom';
import { installRecordedBridge, shippedRecording } from '@tavro/host-bridge/mock';

const demoDir = new URL('../../hostsim/demo/', import.meta.url);

// A window with the demo's document; canvas and image loading are the only
// things happy-dom lacks that the demo uses.
function demoWindow() {
  const window = new Window({ url: 'http://localhost:8080/' });
  const html = readFileSync(new URL('index.html', demoDir), 'utf8').replace(/<script src="app.js"><\/script>/, '');
  window.document.write(html);
  window.HTMLCanvasElement.prototype.getContext = () => new Proxy({}, { get: () => () => {} });
  window.HTMLCanvasElement.prototype.toDataURL = () => 'data:image/jpeg;base64,/9j/2wBDAAMCAgICAgMC';
  window.URL.createObjectURL = () => 'blob:preview';
  window.URL.revokeObjectURL = () => {};
  Object.defineProperty(window.HTMLImageElement.prototype, 'naturalWidth', { get() { return this.src ? 320 : 0; } });
  Object.defineProperty(window.HTMLImageElement.prototype, 'complete', { get() { return true; } });
  return window;
}

async function runDemo(host) {
  const window = demoWindow();
  const done = new Promise((resolve) => {
    window.console.log = (line) => { if (String(line).startsWith('hostsim:done ')) resolve(JSON.parse(line.slice(13))); };
  });
  const bridge = installRecordedBridge(window, { host });
  window.eval(readFileSync(new URL('app.js', demoDir), 'utf8'));
  window.document.dispatchEvent(new window.Event('DOMContentLoaded'));
  const summary = await done;
  await bridge.idle();
  await window.happyDOM.close();
  return { summary, bridge };
}

for (const host of ['vectorworks', 'archicad']) {
  test(`the demo's scripted session passes on the recorded ${host} bridge`, async () => {
    const { summary, bridge } = await runDemo(host);
    assert.equal(summary.error, undefined);
    assert.equal(summary.ok, true);
    assert.equal(summary.host, host);
    assert.equal(summary.previewIsPng, true);
    assert.deepEqual(summary.sessionStorage, {
      ParentAppVersion: host === 'archicad' ? 'Archicad 28' : 'VW 2025',
      ParentAppOS: 'Windows',
      TavroPluginClientVersion: '2.0.0.2',
    });
    // The automatic folder answer, as the simulator gives it.
    assert.equal(summary.renderDirectory, 'C:/Renderings');
    assert.deepEqual(bridge.calls.map((call) => `${call.name}: ${call.outcome}`), [
      'registerAppRequest: none success',
      'getPreviewImage: none success',
      'saveRenderedImage: none default-folder',
      'saveRenderingAs: confirm success',
      'setRenderingsFolder: confirm success',
      'saveRenderedImage: none success',
      'openRenderingsFolder: cancel',
      'openUrlExternalBrowser: none success',
      ...(host === 'vectorworks' ? ['updatePlantAssociations: none success'] : []),
      'saveRenderedImage: none failure',
    ]);
    if (host === 'archicad') {
      assert.deepEqual(bridge.reports, [
        'save rendered image error: attempt to decode a value not in base64 char set, location: error location unknown']);
    } else {
      assert.equal(summary.domainErrors.length, 1);
      assert.match(summary.domainErrors[0], /^save rendered image error: /);
    }
  });
}

// The hosts' timing: Vectorworks runs a call's scripts after the call has
// returned; Archicad before its promise settles.
test('Vectorworks storage is written after the call returns, Archicad before the promise settles', async () => {
  const vw = new Window();
  const vwBridge = installRecordedBridge(vw, { host: 'vectorworks' });
  assert.equal(vw.tavroIntegrator.registerAppRequest(), undefined);
  assert.equal(vw.sessionStorage.getItem('ParentAppVersion'), null);
  await vwBridge.idle();
  assert.equal(vw.sessionStorage.getItem('ParentAppVersion'), 'VW 2025');

  const ac = new Window();
  installRecordedBridge(ac, { host: 'archicad' });
  const promise = ac.ACAPI.registerAppRequest();
  assert.equal(ac.sessionStorage.getItem('ParentAppVersion'), null);
  assert.equal(await promise, true);
  assert.equal(ac.sessionStorage.getItem('ParentAppVersion'), 'Archicad 28');
  await vw.happyDOM.close();
  await ac.happyDOM.close();
});

// Dialog answers as in the simulator's dialogs file, in the order dialogs
// open; the page is told the folder the test confirmed.
test('scripted dialogs choose the recorded outcome and the confirmed folder reaches the page', async () => {
  for (const host of ['vectorworks', 'archicad']) {
    const window = new Window();
    const bridge = installRecordedBridge(window, {
      host,
      dialogs: { folder: [{ confirm: "C:\\Work\\Bob's renderings" }, { cancel: true }, { fail: true }] },
    });
    const object = host === 'archicad' ? window.ACAPI : window.tavroIntegrator;
    for (let i = 0; i < 3; i++) await object.setRenderingsFolder('');
    await bridge.idle();
    assert.equal(window.localStorage.getItem('renderDirectory'), "C:/Work/Bob's renderings", host);
    assert.deepEqual(bridge.calls.map((call) => call.outcome), ['confirm success', 'cancel', 'fail'], host);
    assert.equal(bridge.reports.length, 0, host);
    await window.happyDOM.close();
  }
});

test('a call with no recorded answer, and a malformed dialog answer, are refused clearly', async () => {
  const recording = shippedRecording('archicad');
  recording.calls = recording.calls.filter((call) => call.name !== 'openUrlExternalBrowser');
  const window = new Window();
  installRecordedBridge(window, { host: 'archicad', recording });
  await assert.rejects(window.ACAPI.openUrlExternalBrowser('https://tavro.ai/'),
    /the archicad recording has no answer for openUrlExternalBrowser, none, success; record one with tavro-hostsim --record-bridge/);
  // Save arguments the plug-ins refuse with texts no recording holds.
  await assert.rejects(window.ACAPI.saveRenderedImage('AAAA'), /saveRenderedImage takes three texts/);
  const vw = new Window();
  installRecordedBridge(vw, { host: 'vectorworks' });
  assert.throws(() => vw.tavroIntegrator.saveRenderingAs(42, 'C:/R', 'n'), /saveRenderingAs takes three texts/);
  await vw.happyDOM.close();
  for (const dialogs of [{ folder: [{ cancel: false }] }, { save: [{ confirm: ['C:/a', 'C:/b'] }] }, { print: [] }]) {
    assert.throws(() => installRecordedBridge(window, { host: 'vectorworks', dialogs }), TypeError);
  }
  assert.throws(() => installRecordedBridge(window, { host: 'archicad', recording: shippedRecording('vectorworks') }),
    /the recording is of vectorworks, not archicad/);
  await window.happyDOM.close();
});

// A test chooses the outcome of a call; the recorded failure of each host
// reaches the page the host's way.
test('a chosen outcome plays the recorded failure the host\'s way', async () => {
  for (const host of ['vectorworks', 'archicad']) {
    const window = new Window();
    /** @type {string[]} */
    const errors = [];
    window.dispatchWebViewEvent = (event) => errors.push(event.payload);
    const bridge = installRecordedBridge(window, {
      host,
      outcome: (call) => (call.name === 'openUrlExternalBrowser' ? 'failure' : undefined),
    });
    const object = host === 'archicad' ? window.ACAPI : window.tavroIntegrator;
    await object.openUrlExternalBrowser('https://tavro.ai/');
    await bridge.idle();
    const text = 'open url external browser error: Only http, https and mailto addresses can be opened., location: ';
    if (host === 'archicad') {
      assert.equal(errors.length, 0);
      assert.equal(bridge.reports.length, 1);
      assert.ok(bridge.reports[0].startsWith(text), bridge.reports[0]);
    } else {
      assert.equal(errors.length, 1);
      assert.ok(errors[0].startsWith(text), errors[0]);
    }
    assert.equal(bridge.calls[0].outcome, 'none failure');
    await window.happyDOM.close();
  }
});
