// The session the shipped recordings come from: every bridge function with
// each outcome the simulator can bring about from the page and the dialogs
// file beside this one (success, failure, cancel, and the folder dialog's
// empty answer), one call at a time. A call is over when its scripts have
// arrived: Archicad's promise settles after them; Vectorworks runs them
// after the call returns, so each Vectorworks call is followed by a short
// wait, and where a later call's arguments depend on a storage write, the
// page waits for that write. The folder dialog is confirmed before the save
// dialog: a save dialog cannot confirm a file in a folder that does not
// exist.
'use strict';

// A tiny JPEG's base64 text: the file's bytes do not matter, only that the
// data decodes.
const kImage = '/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////' +
  '////////////////////////////////////////////wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAAA//EABQQAQAAAAAA' +
  'AAAAAAAAAAAAAAD/2gAIAQEAAD8AN//Z';

window.dispatchWebViewEvent = function () {};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitUntil(what, predicate) {
  for (let i = 0; i < 1000; i++) {
    if (predicate()) return;
    await sleep(10);
  }
  throw new Error(`timed out waiting for ${what}`);
}

async function waitForBridge() {
  for (let i = 0; i < 1500; i++) {
    if (window.ACAPI || window.tavroIntegrator?.registerAppRequest) return;
    await sleep(10);
  }
  throw new Error('no bridge object');
}

async function call(name, ...args) {
  if (window.ACAPI) {
    const value = args.length === 0 ? [] : name.startsWith('save') ? [args] : [args[0]];
    return window.ACAPI[name](...value);
  }
  window.tavroIntegrator[name](...args);
  // The simulator hands calls to the plug-in one at a time, in order; the
  // scripts of this call reach the page before those of a later one.
  await sleep(150);
}

const folder = () => localStorage.getItem('renderDirectory') ?? '';

async function session() {
  await waitForBridge();
  await call('registerAppRequest');
  await call('getPreviewImage');
  await call('saveRenderedImage', kImage, '', 'Recorded');        // the default folder, told to the page
  await waitUntil('the default folder', () => folder() !== '');
  await call('saveRenderedImage', kImage, folder(), 'Recorded');  // the page's folder
  await call('saveRenderedImage', 'not base64!', folder(), 'Broken');
  await call('setRenderingsFolder', folder());                     // confirmed
  await waitUntil('the chosen folder', () => folder() === 'C:/Renderings');
  await call('setRenderingsFolder', folder());                     // cancelled
  await call('setRenderingsFolder', folder());                     // the dialog fails
  await call('setRenderingsFolder', folder());                     // answered with nothing
  await call('saveRenderingAs', kImage, folder(), 'Recorded as');  // confirmed
  await call('saveRenderingAs', kImage, folder(), 'Recorded as');  // cancelled
  await call('saveRenderingAs', kImage, folder(), 'Recorded as');  // the dialog fails
  await call('openRenderingsFolder', folder());                    // a document opened
  await call('openRenderingsFolder', folder());                    // cancelled
  await call('openRenderingsFolder', folder());                    // the dialog fails
  await call('openUrlExternalBrowser', 'https://tavro.ai/');
  await call('openUrlExternalBrowser', 'file:///C:/Windows');      // refused
  if (window.tavroIntegrator) await call('updatePlantAssociations');
}

window.addEventListener('DOMContentLoaded', () => {
  session().then(
    () => console.log('hostsim:done ' + JSON.stringify({ ok: true })),
    (error) => console.log('hostsim:done ' + JSON.stringify({ ok: false, reason: String(error) })));
});
