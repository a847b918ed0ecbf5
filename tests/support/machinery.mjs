// The simulator's page machinery run in Node for the tests of its page side:
// this process's global object stands in for the window, and its eval
// records each text it is given instead of running it.
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

/** @returns {{ machinery: any, evaluated: string[] }} */
export function loadMachinery() {
  const source = readFileSync(process.env.TAVRO_PAGE_MACHINERY, 'utf8');
  /** @type {string[]} */
  const evaluated = [];
  globalThis.window = globalThis;
  globalThis.top = globalThis;
  globalThis.eval = (text) => {
    evaluated.push(text);
  };
  vm.runInThisContext(`${source}([], (m) => { globalThis.hostsimMachinery = m; })`);
  const machinery = globalThis.hostsimMachinery;
  delete globalThis.hostsimMachinery;
  return { machinery, evaluated };
}
