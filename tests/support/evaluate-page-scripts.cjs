// Runs the scripts a plug-in sent to its page, in order, in a page-like
// context, and prints what the page then holds: the events its
// dispatchWebViewEvent received and its two storages.
'use strict';
const fs = require('fs');
const vm = require('vm');

function makeStorage() {
  const items = new Map();
  return {
    setItem(key, value) { items.set(String(key), String(value)); },
    getItem(key) { return items.has(String(key)) ? items.get(String(key)) : null; },
    entries() { return Object.fromEntries(items); },
  };
}

const scripts = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const events = [];
const localStorage = makeStorage();
const sessionStorage = makeStorage();
const page = vm.createContext({
  window: { dispatchWebViewEvent(event) { events.push(event); } },
  localStorage,
  sessionStorage,
});
const errors = [];
for (const script of scripts) {
  try {
    vm.runInContext(script, page);
  } catch (error) {
    errors.push(String(error));
  }
}
process.stdout.write(JSON.stringify({
  events,
  localStorage: localStorage.entries(),
  sessionStorage: sessionStorage.entries(),
  errors,
  globals: Object.keys(page).filter((name) => !['window', 'localStorage', 'sessionStorage'].includes(name)),
}));
