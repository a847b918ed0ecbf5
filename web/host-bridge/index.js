// Runtime helpers beside index.d.ts: type guards for the events the plug-ins
// send, and the preview image as bytes or a Blob. No dependencies.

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
