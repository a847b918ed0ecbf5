// Starts tavro-hostsim with a DevTools port and hands back a Playwright page
// inside the palette, with the real plug-in answering every bridge call.
// One helper instead of steps in every test: the simulator's drive, dialogs
// file and transcript live in one temporary folder that the session owns.

import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// This folder lies in a checkout or in the unpacked simulator package.
const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const packaged = path.join(top, 'hostsim/tavro-hostsim');

/**
 * The simulator beside this helper: the unpacked package's, or the one this
 * checkout builds; TAVRO_HOSTSIM names another.
 */
export const defaultHostsim = process.env.TAVRO_HOSTSIM ||
  (existsSync(packaged) ? packaged : path.join(top, 'build/linux/hostsim/tavro-hostsim'));

// playwright-core is the web team's: found beside this helper in a checkout,
// in the project the test runs from when the helper is the unpacked package's.
/** @returns {Promise<typeof import('playwright-core').chromium>} */
async function loadChromium() {
  try {
    return (await import('playwright-core')).chromium;
  } catch (error) {
    const fromProject = createRequire(path.join(process.cwd(), 'package.json'));
    try {
      return fromProject('playwright-core').chromium;
    } catch {
      throw new Error(`playwright-core was found neither beside ${top} nor in ${process.cwd()}: ` +
        'npm install --save-dev playwright-core', { cause: error });
    }
  }
}

/**
 * @typedef {object} LaunchOptions
 * @property {'vectorworks' | 'archicad'} host
 * @property {string} [pageDir] the web app's folder (default: the simulator's demo page)
 * @property {object} [dialogs] answers for the host's dialogs, as for --dialogs FILE
 * @property {string} [hash] added to the page address, e.g. "#manual"
 * @property {(page: import('playwright-core').Page) => Promise<void>} [beforeLoad]
 *   runs before the page is loaded: routes, init scripts, listeners
 * @property {string[]} [args] more simulator options
 * @property {number} [timeoutSeconds] the simulator's --timeout (default 120)
 * @property {number} [debuggingPort] the DevTools port on 127.0.0.1 (default 0: any free one)
 * @property {string} [hostsim] the simulator (default: defaultHostsim)
 */

/**
 * @typedef {object} Finished
 * @property {number | null} exitCode
 * @property {{log: Array<{kind: string, [member: string]: any}>, [fact: string]: any}} transcript
 *   the simulator's JSON record of the session
 */

/**
 * @typedef {object} HostsimSession
 * @property {import('playwright-core').Browser} browser
 * @property {import('playwright-core').Page} page the palette's page, loaded
 * @property {string} address the page address the plug-in chose
 * @property {string} root the simulated drive C:
 * @property {number | undefined} pid the simulator's process
 * @property {(hostPath: string) => string} native where a C:/ path lies on this machine
 * @property {() => string} output what the simulator printed so far
 * @property {(ok?: boolean) => Promise<Finished>} finish ends the session with
 *   "hostsim:done" and waits for the simulator to exit
 * @property {() => Promise<void>} close stops whatever still runs and removes the folder
 */

/**
 * @param {LaunchOptions} options
 * @returns {Promise<HostsimSession>}
 */
export async function launchHostsim(options) {
  const folder = mkdtempSync(path.join(tmpdir(), `tavro-playwright-${options.host}-`));
  const root = path.join(folder, 'drive');
  const transcriptFile = path.join(folder, 'transcript.json');
  const args = [options.host, '--remote-debugging-port', String(options.debuggingPort ?? 0), '--root', root,
    '--transcript', transcriptFile,
    '--timeout', String(options.timeoutSeconds ?? 120)];
  if (options.pageDir) args.push('--page-dir', options.pageDir);
  if (options.dialogs) {
    const dialogsFile = path.join(folder, 'dialogs.json');
    writeFileSync(dialogsFile, JSON.stringify(options.dialogs));
    args.push('--dialogs', dialogsFile);
  }
  args.push(...(options.args ?? []));

  const child = spawn(options.hostsim ?? defaultHostsim, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let printed = '';
  child.stdout.setEncoding('utf8').on('data', (text) => { printed += text; });
  child.stderr.setEncoding('utf8').on('data', (text) => { printed += text; });
  let running = true;
  /** @type {Promise<number | null>} */
  const exited = new Promise((resolve) => child.on('close', (code) => { running = false; resolve(code); }));
  let browser = /** @type {import('playwright-core').Browser | undefined} */ (undefined);

  const close = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      await exited;
    }
    if (browser) await browser.close().catch(() => {});
    rmSync(folder, { recursive: true, force: true });
  };

  try {
    const started = await Promise.race([
      new Promise((resolve) => {
        const look = () => {
          const endpoint = /^tavro-hostsim: devtools (ws:\S+)$/m.exec(printed);
          const page = /^tavro-hostsim: page (\S+) in target (\S+)$/m.exec(printed);
          if (endpoint && page) resolve({ endpoint: endpoint[1], address: page[1], target: page[2] });
          else if (running) setTimeout(look, 20);
        };
        look();
      }),
      exited.then((code) => { throw new Error(`tavro-hostsim exited (${code}) before its page was ready:\n${printed}`); }),
    ]);
    const { endpoint, address, target } = /** @type {{endpoint: string, address: string, target: string}} */ (started);
    const chromium = await loadChromium();
    browser = await chromium.connectOverCDP(endpoint);
    const page = await findPage(browser, target);
    if (options.beforeLoad) await options.beforeLoad(page);
    await page.goto(address + (options.hash ?? ''));

    const finish = async (ok = true) => {
      await page.evaluate((value) => console.log('hostsim:done ' + JSON.stringify({ ok: value })), ok);
      const exitCode = await exited;
      return { exitCode, transcript: JSON.parse(readFileSync(transcriptFile, 'utf8')) };
    };
    const native = (/** @type {string} */ hostPath) =>
      /^[A-Za-z]:[\\/]/.test(hostPath) ? path.join(root, hostPath.slice(3)) : hostPath;
    return { browser, page, address, root, pid: child.pid, native, output: () => printed, finish, close };
  } catch (error) {
    await close();
    throw error;
  }
}

// The browser also has the tab it started with; the simulator names its own.
/**
 * @param {import('playwright-core').Browser} browser
 * @param {string} target
 */
async function findPage(browser, target) {
  for (const context of browser.contexts()) {
    for (const page of context.pages()) {
      const session = await context.newCDPSession(page);
      const { targetInfo } = await session.send('Target.getTargetInfo');
      await session.detach();
      if (targetInfo.targetId === target) return page;
    }
  }
  throw new Error(`the palette's page (target ${target}) is not among the browser's pages`);
}
