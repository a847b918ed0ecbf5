// Every failure the plug-ins raise (a TavroException's message and line, in
// the sources of core/, vectorworks/ and archicad/) has its row in the
// reference (docs/page-bridge.md) with its location for that host, and the
// reference lists no location that no raise site has.

import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const top = fileURLToPath(new URL('../..', import.meta.url));
const hostColumns = { vectorworks: 1, archicad: 2 };

function sources(folder) {
  return readdirSync(path.join(top, folder), { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && /\.(h|cpp)$/.test(entry.name))
    .map((entry) => path.join(entry.parentPath ?? entry.path, entry.name));
}

// Named constants of one file: texts and numbers.
function constants(text) {
  const found = new Map();
  for (const [, name, value] of text.matchAll(/constexpr\s+const\s+char\s*\*\s*(k\w+)\s*=\s*"((?:[^"\\]|\\.)*)"/g)) found.set(name, value);
  for (const [, name, value] of text.matchAll(/constexpr\s+(?:std::)?[Ii]nt32(?:_t)?\s+(k\w+)\s*=\s*(-?\d+)/g)) found.set(name, Number(value));
  return found;
}

// The raise sites: [host or null (core, either), message, line].
function raiseSites() {
  const files = ['core', 'vectorworks/src', 'archicad/src'].flatMap(sources)
    .map((file) => ({ file, text: readFileSync(file, 'utf8') }));
  const shared = new Map();
  const perHost = { core: new Map(), vectorworks: new Map(), archicad: new Map() };
  const hostOf = (file) => path.relative(top, file).split(path.sep)[0];
  for (const { file, text } of files) {
    for (const [name, value] of constants(text)) {
      perHost[hostOf(file)].set(name, value);
      if (hostOf(file) === 'core') shared.set(name, value);
    }
  }
  // WriteImageFile raises with the line its host passes in.
  const passedIn = { failureLine: { vectorworks: 'kVectorworksWriteImageLine', archicad: 'kArchicadWriteImageLine' } };
  const sites = [];
  for (const { file, text } of files) {
    const own = constants(text);
    const host = hostOf(file);
    const look = (name) => own.get(name) ?? perHost[host].get(name) ?? shared.get(name);
    for (const [, rawMessage, rawLine] of text.matchAll(/throw\s+TavroException\(\s*([\w:]+)\s*,\s*([\w:]+)\s*\)/g)) {
      const message = look(rawMessage.split('::').pop());
      const lineName = rawLine.split('::').pop();
      assert.equal(typeof message, 'string', `${file}: the message ${rawMessage}`);
      if (passedIn[lineName]) {
        for (const [target, constant] of Object.entries(passedIn[lineName])) sites.push([target, message, shared.get(constant)]);
        continue;
      }
      const line = look(lineName);
      assert.equal(typeof line, 'number', `${file}: the line ${rawLine}`);
      sites.push([host === 'core' ? null : host, message, line]);
    }
  }
  return sites;
}

// The reference's rows: message -> [message, Vectorworks, Archicad, raised by].
function referenceRows() {
  const text = readFileSync(path.join(top, 'docs/page-bridge.md'), 'utf8');
  const table = text.slice(text.indexOf('| Message | Vectorworks | Archicad | Raised by |'));
  const rows = new Map();
  for (const line of table.split('\n').slice(2)) {
    if (!line.startsWith('|')) break;
    const cells = line.split('|').slice(1, -1).map((cell) => cell.trim());
    rows.set(cells[0].replace(/^"|"$/g, ''), cells);
  }
  return rows;
}

test('every raise site has its row and location in the reference', () => {
  const sites = raiseSites();
  const rows = referenceRows();
  assert.ok(sites.length >= 20, `found only ${sites.length} raise sites: the source reader is broken`);
  for (const [host, message, line] of sites) {
    const row = rows.get(message);
    assert.ok(row, `no row for "${message}" (location ${line})`);
    const columns = host ? [hostColumns[host]] : [1, 2];
    assert.ok(columns.some((column) => row[column] === String(line)),
      `"${message}": ${host ?? 'core'} raises it at ${line}, the reference says ${row[1]} / ${row[2]}`);
  }
});

test('the reference lists no location that no raise site has', () => {
  const sites = raiseSites();
  for (const [message, row] of referenceRows()) {
    for (const [host, column] of Object.entries(hostColumns)) {
      if (!/^-?\d+$/.test(row[column])) {
        assert.ok(['unknown', '–'].includes(row[column]), `"${message}" in ${host}: ${row[column]}`);
        continue;
      }
      const line = Number(row[column]);
      assert.ok(sites.some(([site, text, at]) => text === message && at === line && (site === host || site === null)),
        `"${message}" at ${line} in ${host}: no such raise site`);
    }
  }
});
