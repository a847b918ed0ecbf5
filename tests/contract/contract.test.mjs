// The page contract against the real plug-ins: one session per host that
// calls every declared function on its success, failure and cancel paths,
// records every event and storage write the page receives, and checks each
// against the shapes declared in web/host-bridge/index.d.ts. The calls are
// built from the declared parameter names, so declarations whose arguments
// differ from the plug-in's fail here too.
//
// TAVRO_HOST=vectorworks|archicad picks one host (default: both).

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import Ajv2020 from 'ajv/dist/2020.js';

import { launchHostsim } from '../../web/hostsim-playwright/dist/launch.js';
import { loadDeclarations } from './declarations.mjs';

const declared = loadDeclarations();
const transcriptSchema = JSON.parse(readFileSync(new URL('../../hostsim/transcript.schema.json', import.meta.url), 'utf8'));
const pageDir = path.join(path.dirname(fileURLToPath(import.meta.url)), 'page');
const hosts = process.env.TAVRO_HOST ? [process.env.TAVRO_HOST] : ['vectorworks', 'archicad'];

const exportPath = 'C:/contract export.jpeg';
// Its folder is there, as a save dialog needs it; the name is too long for
// the disk, so the plug-in's own write fails.
const unwritablePath = `C:/contract ${'n'.repeat(300)}.jpeg`;
const chosenFolder = 'C:/Chosen Renderings';
const dialogs = {
  save: [{ confirm: exportPath }, { cancel: true }, { confirm: unwritablePath }],
  folder: [{ confirm: chosenFolder }, { cancel: true }],
  open: [{ cancel: true }, { confirm: [exportPath] }],
};

const badData = 'this is not base64!';
const refusedAddress = 'file:///C:/Windows/notepad.exe';
const decodeFailure = 'attempt to decode a value not in base64 char set, location: error location unknown';
const writeFailure = (line) => `save selected render error: Error writing image file to disk., location: ${line}`;
const refusedText = (line) => `open url external browser error: Only http, https and mailto addresses can be opened., location: ${line}`;

const timestamped = (name) => new RegExp(`^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d - ${name}\\.jpeg$`);
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// A bridge call as the declarations describe it: each declared parameter
// takes the value of that name; a tuple parameter becomes one array.
function argumentsFor(host, name, values) {
  const declaration = declared.functions[host].find((fn) => fn.name === name);
  assert.ok(declaration, `index.d.ts declares no ${name} for ${host}`);
  return declaration.parameters.map((parameter) =>
    Array.isArray(parameter) ? parameter.map((member) => values[member]) : values[parameter]);
}

for (const host of hosts) {
  test(`page contract in ${host}`, { timeout: 180_000 }, async (t) => {
    const session = await launchHostsim({ host, pageDir, dialogs });
    t.after(() => session.close());
    const { page } = session;
    const objectName = host === 'vectorworks' ? 'tavroIntegrator' : 'ACAPI';
    const all = [];

    // Runs one call and hands back what the page received during it.
    // Vectorworks returns before the plug-in has run; calls are handled in
    // order, so the three sessionStorage writes of a registerAppRequest sent
    // after it mark its end. They are counted whatever their keys, so that a
    // renamed key fails on the key, not on a wait.
    async function call(name, values = {}) {
      const args = argumentsFor(host, name, values);
      const before = await page.evaluate(() => window.contractRecords.length);
      const result = await page.evaluate(([object, fn, list]) => window[object][fn](...list), [objectName, name, args]);
      let records;
      if (host === 'vectorworks') {
        assert.equal(result, undefined, `${name} returns nothing`);
        const marks = name === 'registerAppRequest' ? 2 : 1;
        await page.evaluate(() => window.tavroIntegrator.registerAppRequest());
        await page.waitForFunction(([start, count]) => window.contractRecords.slice(start)
          .filter((r) => r.kind === 'storage' && r.storage === 'sessionStorage').length >= count,
        [before, 3 * marks], { timeout: 20_000 }).catch(async (error) => {
          const seen = await page.evaluate((start) => window.contractRecords.slice(start), before);
          assert.fail(`registerAppRequest after ${name} wrote no three sessionStorage values: ` +
            `${JSON.stringify(seen).slice(0, 500)} (${error.message})`);
        });
        records = await page.evaluate((start) => window.contractRecords.slice(start), before);
        all.push(...records);
        records = records.slice(0, -3);
      } else {
        assert.equal(result, true, `${name} resolves true`);
        records = await page.evaluate((start) => window.contractRecords.slice(start), before);
        all.push(...records);
      }
      return records;
    }
    const events = (records) => records.filter((r) => r.kind === 'event').map((r) => r.event);
    const writes = (records) => records.filter((r) => r.kind === 'storage').map((r) => [r.storage, r.key, r.value]);
    const renderingsIn = (folder, name) => {
      const native = session.native(folder);
      return existsSync(native) ? readdirSync(native).filter((file) => timestamped(name).test(file)) : [];
    };

    await page.waitForFunction((object) => {
      const bridge = window[object];
      return bridge && typeof bridge.registerAppRequest === 'function';
    }, objectName, { timeout: 30_000 });

    await t.test('the bridge object has exactly the declared functions, in declared order', async () => {
      // The host adds them in the plug-in's order, which a page waiting for one of them relies on.
      await page.waitForFunction(([object, count]) => Object.keys(window[object]).length >= count,
        [objectName, declared.functions[host].length], { timeout: 10_000 }).catch(() => {});
      const names = await page.evaluate((object) => Object.keys(window[object]), objectName);
      assert.deepEqual(names, declared.functions[host].map((fn) => fn.name));
    });

    await t.test('registerAppRequest writes the three sessionStorage values in order', async () => {
      const records = await call('registerAppRequest');
      assert.deepEqual(writes(records).map(([storage, key]) => [storage, key]),
        declared.sessionStorageKeys.map((key) => ['sessionStorage', key]));
      assert.deepEqual(events(records), []);
    });

    await t.test('a call\'s answers come when the declarations say: Vectorworks after the call returns, Archicad before its promise resolves', async () => {
      const seen = await page.evaluate(async (object) => {
        const records = /** @type {any} */ (window).contractRecords;
        const start = records.length;
        const result = window[object].registerAppRequest();
        const atReturn = records.length - start;
        await result;
        return { start, atReturn, atResolve: records.length - start };
      }, objectName);
      if (host === 'vectorworks') {
        // A page that reads storage right after the call reads nothing yet.
        assert.equal(seen.atReturn, 0, 'answers already in when the call returned');
        await page.waitForFunction((start) => window.contractRecords.length - start >= 3, seen.start, { timeout: 20_000 });
      } else {
        assert.equal(seen.atResolve, 3, 'the three storage writes are in when the promise resolves');
      }
      all.push(...await page.evaluate((start) => window.contractRecords.slice(start, start + 3), seen.start));
    });

    await t.test('getPreviewImage sends one BaseImageChanged with a PNG', async () => {
      const records = await call('getPreviewImage');
      const sent = events(records);
      assert.equal(sent.length, 1);
      assert.equal(sent[0].action, 'BaseImageChanged');
      assert.deepEqual(sent[0].payload.image.slice(0, 8), [137, 80, 78, 71, 13, 10, 26, 10]);
      assert.deepEqual(writes(records), []);
    });

    const data = Buffer.from(`contract rendering for ${host}`);
    let renderDirectory = '';
    await t.test('saveRenderedImage without a folder uses the default one and says so first', async () => {
      const records = await call('saveRenderedImage',
        { imageData: data.toString('base64'), renderDirectory: '', name: 'Contract default' });
      assert.deepEqual(events(records), []);
      const sent = writes(records);
      assert.equal(sent.length, 1);
      assert.deepEqual(sent[0].slice(0, 2), ['localStorage', 'renderDirectory']);
      renderDirectory = sent[0][2];
      const saved = renderingsIn(renderDirectory, 'Contract default');
      assert.equal(saved.length, 1, `one rendering in ${renderDirectory}`);
      assert.deepEqual(readFileSync(path.join(session.native(renderDirectory), saved[0])), data);
    });

    await t.test('saveRenderedImage into the page folder writes no storage', async () => {
      const records = await call('saveRenderedImage',
        { imageData: data.toString('base64'), renderDirectory, name: 'Contract again' });
      assert.deepEqual(records, []);
      assert.equal(renderingsIn(renderDirectory, 'Contract again').length, 1);
    });

    await t.test('saveRenderedImage with bad data fails: DomainError in Vectorworks, nothing in Archicad', async () => {
      const records = await call('saveRenderedImage', { imageData: badData, renderDirectory, name: 'Contract bad' });
      assert.deepEqual(writes(records), []);
      assert.deepEqual(events(records), host === 'vectorworks'
        ? [{ action: 'DomainError', payload: `save rendered image error: ${decodeFailure}` }] : []);
      assert.equal(renderingsIn(renderDirectory, 'Contract bad').length, 0);
    });

    await t.test('saveRenderingAs writes the chosen file and sends nothing', async () => {
      const records = await call('saveRenderingAs',
        { imageData: data.toString('base64'), renderDirectory, name: 'Contract saved as' });
      assert.deepEqual(records, []);
      assert.deepEqual(readFileSync(session.native(exportPath)), data);
    });

    await t.test('saveRenderingAs cancelled sends and writes nothing', async () => {
      const records = await call('saveRenderingAs',
        { imageData: data.toString('base64'), renderDirectory, name: 'Contract cancelled' });
      assert.deepEqual(records, []);
      assert.equal(renderingsIn(renderDirectory, 'Contract cancelled').length, 0);
    });

    await t.test('saveRenderingAs to a file that cannot be written fails', async () => {
      const records = await call('saveRenderingAs',
        { imageData: data.toString('base64'), renderDirectory, name: 'Contract missing' });
      assert.deepEqual(events(records), host === 'vectorworks'
        ? [{ action: 'DomainError', payload: writeFailure(48) }] : []);
      assert.deepEqual(writes(records), []);
      assert.equal(existsSync(session.native(unwritablePath)), false);
    });

    await t.test('setRenderingsFolder writes the chosen folder', async () => {
      const records = await call('setRenderingsFolder', { renderDirectory });
      assert.deepEqual(events(records), []);
      const sent = writes(records);
      assert.equal(sent.length, 1);
      assert.deepEqual(sent[0].slice(0, 2), ['localStorage', 'renderDirectory']);
      assert.match(sent[0][2], /\/Chosen Renderings$/);
      renderDirectory = sent[0][2];
    });

    await t.test('setRenderingsFolder cancelled sends nothing', async () => {
      assert.deepEqual(await call('setRenderingsFolder', { renderDirectory }), []);
    });

    await t.test('openRenderingsFolder sends nothing, cancelled or confirmed', async () => {
      assert.deepEqual(await call('openRenderingsFolder', { renderDirectory }), []);
      assert.deepEqual(await call('openRenderingsFolder', { renderDirectory }), []);
    });

    await t.test('openUrlExternalBrowser sends nothing for a web address', async () => {
      assert.deepEqual(await call('openUrlExternalBrowser', { address: 'https://tavro.ai/' }), []);
    });

    await t.test('openUrlExternalBrowser refuses other addresses', async () => {
      const records = await call('openUrlExternalBrowser', { address: refusedAddress });
      assert.deepEqual(records, host === 'vectorworks'
        ? [{ kind: 'event', type: 'object', event: { action: 'DomainError', payload: refusedText(1102) } }] : []);
    });

    if (host === 'vectorworks') {
      await t.test('updatePlantAssociations does nothing', async () => {
        assert.deepEqual(await call('updatePlantAssociations', {}), []);
      });
    }

    await t.test('every event has a declared shape', () => {
      const isEvent = declared.validator('HostEvent');
      for (const record of all.filter((r) => r.kind === 'event')) {
        assert.equal(record.type, 'object');
        assert.ok(isEvent(record.event), `${JSON.stringify(record.event).slice(0, 200)}: ${JSON.stringify(isEvent.errors)}`);
      }
      const actions = [...new Set(events(all).map((event) => event.action))].sort();
      // DomainError is Vectorworks' alone; every declared action occurs there.
      assert.deepEqual(actions, host === 'vectorworks' ? [...declared.eventActions].sort() : ['BaseImageChanged']);
    });

    await t.test('every storage write has a declared key and a text value', async () => {
      const keys = { sessionStorage: declared.sessionStorageKeys, localStorage: declared.localStorageKeys };
      for (const record of all.filter((r) => r.kind === 'storage')) {
        assert.ok(keys[record.storage]?.includes(record.key), `undeclared ${record.storage}.${record.key}`);
        assert.equal(record.valueType, 'string', `${record.storage}.${record.key}`);
      }
      const written = (storage) => [...new Set(all.filter((r) => r.storage === storage).map((r) => r.key))].sort();
      assert.deepEqual(written('sessionStorage'), [...declared.sessionStorageKeys].sort());
      assert.deepEqual(written('localStorage'), [...declared.localStorageKeys].sort());

      const stored = await page.evaluate(() => ({ session: { ...sessionStorage }, local: { ...localStorage } }));
      const isSession = declared.validator(host === 'vectorworks' ? 'VectorworksSessionStorage' : 'ArchicadSessionStorage');
      assert.ok(isSession(stored.session), `${JSON.stringify(stored.session)}: ${JSON.stringify(isSession.errors)}`);
      const isLocal = declared.validator('HostLocalStorage');
      assert.ok(isLocal(stored.local), `${JSON.stringify(stored.local)}: ${JSON.stringify(isLocal.errors)}`);
    });

    await t.test('the transcript holds the reports, opened addresses and saved files', async () => {
      const { exitCode, transcript } = await session.finish(true);
      assert.equal(exitCode, 0, session.output());
      // The DevTools session's record is one the simulator's schema describes.
      const isTranscript = new Ajv2020({ allErrors: true, strict: false }).compile(transcriptSchema);
      assert.ok(isTranscript(transcript), JSON.stringify(isTranscript.errors).slice(0, 1000));
      assert.match(transcript.devtools, /^ws:\/\/127\.0\.0\.1:\d+\/devtools\/browser\//);
      const log = transcript.log;
      const reports = log.filter((entry) => entry.kind === 'report').map((entry) => [entry.text, entry.alert]);
      assert.deepEqual(reports, host === 'vectorworks' ? [] : [
        [`save rendered image error: ${decodeFailure}`, true],
        [writeFailure(84), true],
        [refusedText(402), true],
      ]);
      assert.deepEqual(log.filter((entry) => entry.kind === 'browserOpen').map((entry) => entry.address),
        ['https://tavro.ai/']);
      const shellOpens = log.filter((entry) => entry.kind === 'shellOpen').map((entry) => session.native(entry.path));
      assert.deepEqual(shellOpens, host === 'vectorworks' ? [] : [session.native(exportPath)]);
      const written = log.filter((entry) => entry.kind === 'fileWritten' && entry.sha256 === sha256(data));
      assert.equal(written.length, 3, 'two saves and one save-as carry the data');
    });
  });
}
