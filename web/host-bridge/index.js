// Runtime helpers beside index.d.ts: type guards for the events the plug-ins
// send, the preview image as bytes or a Blob, the storage values by their
// declared keys, and the check of image data the declarations cannot make.
// No dependencies.

const own = (object, keys) =>
  typeof object === 'object' && object !== null && !Array.isArray(object) &&
  Object.keys(object).length === keys.length && keys.every((key) => Object.hasOwn(object, key));

const isByte = (value) => Number.isInteger(value) && value >= 0 && value <= 255;

export function isBaseImageChanged(value) {
  return own(value, ['action', 'payload']) && value.action === 'BaseImageChanged' &&
    own(value.payload, ['image']) && Array.isArray(value.payload.image) && value.payload.image.every(isByte);
}

export function isDomainError(value) {
  return own(value, ['action', 'payload']) && value.action === 'DomainError' && typeof value.payload === 'string';
}

export function imageBytes(event) {
  return Uint8Array.from(event.payload.image);
}

export function imageBlob(event) {
  return new Blob([imageBytes(event)], { type: 'image/png' });
}

export const sessionStorageKeys = Object.freeze(['ParentAppVersion', 'ParentAppOS', 'TavroPluginClientVersion']);
export const localStorageKeys = Object.freeze(['renderDirectory']);

export function hostSessionValue(key) {
  return sessionStorage.getItem(key);
}

export function renderDirectory() {
  return localStorage.getItem('renderDirectory') ?? '';
}

// The plug-ins' base64 decoder stops at the first character outside the
// alphabet; a "data:" prefix would reach the page only as a decode failure.
export function bareBase64(text) {
  if (typeof text !== 'string') throw new TypeError(`The image data must be base64 text, not ${text === null ? 'null' : typeof text}.`);
  if (/^data:/i.test(text)) {
    throw new TypeError('The image data must be bare base64 text: pass what follows the "," of the data: address.');
  }
  return text;
}
