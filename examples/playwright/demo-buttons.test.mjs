// A web team's browser test against the real plug-ins: the demo page inside
// each palette, driven by Playwright through the simulator's DevTools port.
// It clicks the demo's buttons and checks what the user sees, what lands on
// the simulated drive and what the host reported.
//
//   node --test examples/playwright/          (TAVRO_HOST=archicad for one host)

import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { launchHostsim } from '../../web/hostsim-playwright/dist/launch.js';

/** @type {Array<'vectorworks' | 'archicad'>} */
const hosts = process.env.TAVRO_HOST === 'vectorworks' || process.env.TAVRO_HOST === 'archicad'
  ? [process.env.TAVRO_HOST] : ['vectorworks', 'archicad'];
const decodeFailure = 'save rendered image error: attempt to decode a value not in base64 char set, ' +
  'location: error location unknown';

for (const host of hosts) {
  test(`the demo's buttons in ${host}`, { timeout: 120_000 }, async (t) => {
    // "#manual": the demo leaves its buttons to us instead of running its own session.
    const session = await launchHostsim({ host, hash: '#manual' });
    t.after(() => session.close());
    const { page } = session;
    await page.locator('#host').filter({ hasText: host === 'archicad' ? 'ACAPI' : 'tavroIntegrator' }).waitFor();

    await t.test('Register shows the host', async () => {
      await page.click('button[data-action=registerAppRequest]');
      const version = page.locator('#ParentAppVersion');
      await version.filter({ hasNotText: '–' }).waitFor();
      assert.equal(await version.textContent(), host === 'archicad' ? 'Archicad 28' : 'VW 2025');
      assert.equal(await page.locator('#ParentAppOS').textContent(), 'Windows');
    });

    await t.test('Preview shows the captured view', async () => {
      await page.click('button[data-action=getPreviewImage]');
      await page.waitForFunction(() => {
        const image = /** @type {HTMLImageElement} */ (document.getElementById('previewImage'));
        return image.complete && image.naturalWidth > 0;
      });
      const size = await page.$eval('#previewImage', (image) =>
        [/** @type {HTMLImageElement} */ (image).naturalWidth, /** @type {HTMLImageElement} */ (image).naturalHeight]);
      assert.deepEqual(size, [640, 400], 'the simulator draws a 640 x 400 view');
    });

    let folder = '';
    await t.test('Save writes a rendering and tells the page its folder', async () => {
      await page.click('button[data-action=saveRenderedImage]');
      const shown = page.locator('#renderDirectory');
      await shown.filter({ hasNotText: '–' }).waitFor();
      folder = await page.evaluate(() => localStorage.getItem('renderDirectory') ?? '');
      assert.equal(await shown.textContent(), folder);
      assert.doesNotMatch(folder, /\\/, 'only "/" separators');
      const saved = readdirSync(session.native(folder)).filter((file) => file.endsWith(' - Demo rendering.jpeg'));
      assert.equal(saved.length, 1);
      const bytes = readFileSync(path.join(session.native(folder), saved[0]));
      assert.deepEqual([...bytes.subarray(0, 3)], [0xff, 0xd8, 0xff], 'a JPEG, as the demo renders it');
    });

    await t.test('Save bad data fails visibly', async () => {
      await page.click('button[data-action=badSave]');
      if (host === 'vectorworks') {
        // Vectorworks sends a DomainError, which the demo shows.
        await page.locator('#error').filter({ hasText: 'save rendered image error' }).waitFor();
        assert.equal(await page.locator('#error').textContent(), decodeFailure);
      } else {
        // Archicad reports it in its own window; the transcript has it.
        await page.locator('#log li').filter({ hasText: 'call saveRenderedImage("this is not base64!"' }).waitFor();
      }
    });

    await t.test('the session ends cleanly with the failure reported by the host', async () => {
      const { exitCode, transcript } = await session.finish(true);
      assert.equal(exitCode, 0, session.output());
      const reports = transcript.log.filter((entry) => entry.kind === 'report').map((entry) => entry.text);
      assert.deepEqual(reports, host === 'archicad' ? [decodeFailure] : []);
      const files = transcript.log.filter((entry) => entry.kind === 'fileWritten' && entry.path.endsWith(' - Demo rendering.jpeg'));
      assert.equal(files.length, 1);
      assert.equal(path.dirname(session.native(files[0].path)), session.native(folder));
    });
  });
}
