// The smallest page that uses the bridge in both palettes: it asks which host
// it is in, shows the current view, saves it once and ends the simulator's
// session. Type-checked against web/host-bridge/index.d.ts.
'use strict';

/** @type {HTMLImageElement | null} */
let preview = null;
let saved = false;

// Defined first: an event sent to a page without it is lost.
window.dispatchWebViewEvent = (event) => {
  if (event.action === 'BaseImageChanged') {
    const png = new Blob([Uint8Array.from(event.payload.image)], { type: 'image/png' });
    if (preview) preview.src = URL.createObjectURL(png);
  } else if (event.action === 'DomainError') {
    // Vectorworks only; Archicad reports failures in its own window.
    const error = document.getElementById('error');
    if (error) error.textContent = event.payload;
  }
};

/** @param {() => boolean} condition */
async function until(condition) {
  while (!condition()) await new Promise((resolve) => setTimeout(resolve, 20));
}

const folder = () => localStorage.getItem('renderDirectory') ?? '';

/** @param {string} base64Jpeg */
async function saveOnce(base64Jpeg) {
  if (window.ACAPI) {
    // The promise resolves once the call's events and storage writes are in.
    await window.ACAPI.saveRenderedImage([base64Jpeg, folder(), 'Minimal page']);
  } else {
    window.tavroIntegrator?.saveRenderedImage(base64Jpeg, folder(), 'Minimal page');
  }
  saved = true;
}

window.addEventListener('load', async () => {
  preview = /** @type {HTMLImageElement} */ (document.getElementById('preview'));
  // Archicad's object is there before any script. Vectorworks' comes after
  // load, empty at first, its functions added one by one in declared order:
  // registerAppRequest comes after the two others used here.
  await until(() => typeof (window.ACAPI ?? window.tavroIntegrator)?.registerAppRequest === 'function');
  const bridge = window.ACAPI ?? window.tavroIntegrator;
  await bridge?.registerAppRequest();
  await bridge?.getPreviewImage();
  // Vectorworks answers after its call has returned: wait for the results.
  await until(() => Boolean(preview?.complete && preview.naturalWidth) &&
    sessionStorage.getItem('ParentAppVersion') !== null);

  const canvas = document.createElement('canvas');
  canvas.width = preview.naturalWidth;
  canvas.height = preview.naturalHeight;
  canvas.getContext('2d')?.drawImage(preview, 0, 0);
  await saveOnce(canvas.toDataURL('image/jpeg').split(',')[1]);
  // With no folder yet, the plug-in names the default one.
  await until(() => saved && folder() !== '');

  console.log('hostsim:done ' + JSON.stringify({
    ok: true, host: sessionStorage.getItem('ParentAppVersion'), renderDirectory: folder(),
  }));
});
