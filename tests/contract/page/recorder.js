// Keeps everything the plug-in sends to the page, in order, as the page
// received it: each dispatchWebViewEvent call and each storage write.
'use strict';

window.contractRecords = [];

window.dispatchWebViewEvent = function (event) {
  // A copy: the test reads exactly what arrived, whatever the page does later.
  window.contractRecords.push({ kind: 'event', event: JSON.parse(JSON.stringify(event)), type: typeof event });
};

const setItem = Storage.prototype.setItem;
Storage.prototype.setItem = function (key, value) {
  const storage = this === window.sessionStorage ? 'sessionStorage' : this === window.localStorage ? 'localStorage' : 'other';
  window.contractRecords.push({ kind: 'storage', storage, key, value, valueType: typeof value });
  return setItem.call(this, key, value);
};
