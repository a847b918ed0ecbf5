// Starts tavro-hostsim with a DevTools port and hands back a Playwright page
// inside the palette, with the real plug-in answering every bridge call.
// One helper instead of steps in every test: the simulator's drive, dialogs
// file and transcript live in one temporary folder that the session owns,
// and a watchdog removes it with the simulator when the test process dies.

import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import type { Socket } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';

import type { Browser, BrowserType, Page } from 'playwright-core';

import { fromTestProject } from './fromTestProject';

// Compiled into dist/ of a folder that lies in a checkout or in the unpacked
// simulator package.
const top = path.resolve(__dirname, '../../..');
const packaged = path.join(top, 'hostsim/tavro-hostsim');

/**
 * The simulator beside this helper: the unpacked package's, or the one this
 * checkout builds; TAVRO_HOSTSIM names another.
 */
export const defaultHostsim: string = process.env.TAVRO_HOSTSIM ||
    (existsSync(packaged) ? packaged : path.join(top, 'build/linux/hostsim/tavro-hostsim'));

export type Host = 'vectorworks' | 'archicad';

/** A place on the simulated drive: "C:/..." or "C:\...". */
export type DrivePath = `C:/${string}` | `C:\\${string}`;

/** One answer to a host dialog, as in the simulator's --dialogs file. */
export type DialogAnswer<Place> =
    | { confirm: Place }
    | { cancel: true }
    | { empty: true }
    | { fail: true };

/**
 * Answers for the host's dialogs, per kind in the order the dialogs open.
 * When a list runs out, a save confirms its proposed file, a folder dialog
 * picks C:/Renderings and an open dialog cancels.
 */
export interface Dialogs {
    save?: DialogAnswer<DrivePath>[];
    folder?: DialogAnswer<DrivePath>[];
    open?: DialogAnswer<DrivePath | DrivePath[]>[];
}

export interface LaunchOptions {
    host: Host;
    /** The web app's folder (default: the simulator's demo page). */
    pageDir?: string;
    /** Answers for the host's dialogs, as for --dialogs FILE. */
    dialogs?: Dialogs;
    /** Added to the page address, e.g. "#manual". */
    hash?: string;
    /** Runs before the page's first load: routes, init scripts, listeners. */
    beforeLoad?: (page: Page) => Promise<void>;
    /** More simulator options. */
    args?: string[];
    /** The simulator's --timeout (default 120). */
    timeoutSeconds?: number;
    /** The DevTools port on 127.0.0.1 (default 0: any free one). */
    debuggingPort?: number;
    /** The simulator (default: defaultHostsim). */
    hostsim?: string;
    /**
     * The Playwright browser type to connect with (the fixture passes its own);
     * by default playwright-core from the test's project.
     */
    chromium?: BrowserType;
}

/** One record of the session; its members per kind: hostsim/transcript.schema.json. */
export interface TranscriptEntry {
    kind: string;
    [member: string]: any;
}

export interface Transcript {
    log: TranscriptEntry[];
    [fact: string]: any;
}

export interface Finished {
    exitCode: number | null;
    /** The simulator's JSON record of the session. */
    transcript: Transcript;
}

export interface HostsimSession {
    browser: Browser;
    /** The palette's page, loaded. */
    page: Page;
    /** The page address the plug-in chose. */
    address: string;
    /** The simulated drive C:. */
    root: string;
    /** The session's folder: the drive, the dialogs file, the transcript. */
    folder: string;
    /** The simulator's process. */
    pid: number | undefined;
    /** Where a C:/ path lies on this machine. */
    native(hostPath: string): string;
    /** What the simulator printed so far. */
    output(): string;
    /** Ends the session with "hostsim:done" (ok unless told otherwise) and waits for the simulator to exit. */
    finish(ok?: boolean): Promise<Finished>;
    /** The result of finish(), once it has been called and answered. */
    finished(): Finished | undefined;
    /** Stops whatever still runs and removes the folder. */
    close(): Promise<void>;
}

const watchdogScript = path.join(__dirname, 'watchdog.js');

// Started before the simulator, so that no moment exists in which a dying
// test would leave it behind. Detached: a signal to the test's process group
// must not take the watchdog with it.
function startWatchdog(folder: string): ChildProcess {
    const watchdog = spawn(process.execPath, [watchdogScript, folder], {
        detached: true, stdio: ['pipe', 'ignore', 'ignore'],
    });
    watchdog.on('error', () => {});
    watchdog.stdin?.on('error', () => {});
    watchdog.unref();
    (watchdog.stdin as Socket | null)?.unref();
    return watchdog;
}

function tell(watchdog: ChildProcess, line: string) {
    if (watchdog.stdin?.writable) watchdog.stdin.write(line + '\n');
}

export async function launchHostsim(options: LaunchOptions): Promise<HostsimSession> {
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

    const watchdog = startWatchdog(folder);
    const child = spawn(options.hostsim ?? defaultHostsim, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    if (child.pid) tell(watchdog, `simulator ${child.pid}`);
    let printed = '';
    child.stdout!.setEncoding('utf8').on('data', (text: string) => { printed += text; });
    child.stderr!.setEncoding('utf8').on('data', (text: string) => { printed += text; });
    let running = true;
    const exited = new Promise<number | null>((resolve) => {
        child.on('error', (error) => { printed += `${error.message}\n`; });
        child.on('close', (code) => {
            running = false;
            tell(watchdog, 'exited');
            resolve(code);
        });
    });
    let browser: Browser | undefined;
    let closing: Promise<void> | undefined;

    const close = () => closing ??= (async () => {
        if (child.exitCode === null && child.signalCode === null && child.pid) {
            child.kill('SIGTERM');
            await exited;
        }
        if (browser) await browser.close().catch(() => {});
        rmSync(folder, { recursive: true, force: true });
        tell(watchdog, 'closed');
        watchdog.stdin?.end();
    })();

    try {
        const started = await Promise.race([
            new Promise<{ endpoint: string, address: string, target: string }>((resolve) => {
                const look = () => {
                    const endpoint = /^tavro-hostsim: devtools (ws:\S+)$/m.exec(printed);
                    const page = /^tavro-hostsim: page (\S+) in target (\S+)$/m.exec(printed);
                    if (endpoint && page) resolve({ endpoint: endpoint[1], address: page[1], target: page[2] });
                    else if (running) setTimeout(look, 20);
                };
                look();
            }),
            exited.then((code): never => {
                throw new Error(`tavro-hostsim exited (${code}) before its page was ready:\n${printed}`);
            }),
        ]);
        const { endpoint, address, target } = started;
        const chromium = options.chromium ?? fromTestProject<typeof import('playwright-core')>('playwright-core').chromium;
        browser = await chromium.connectOverCDP(endpoint);
        const page = await findPage(browser, target);
        if (options.beforeLoad) await options.beforeLoad(page);
        await page.goto(address + (options.hash ?? ''));

        let result: Finished | undefined;
        const finish = async (ok = true): Promise<Finished> => {
            await page.evaluate((value) => console.log('hostsim:done ' + JSON.stringify({ ok: value })), ok);
            const exitCode = await exited;
            result = { exitCode, transcript: JSON.parse(readFileSync(transcriptFile, 'utf8')) as Transcript };
            return result;
        };
        const native = (hostPath: string) =>
            /^[A-Za-z]:[\\/]/.test(hostPath) ? path.join(root, hostPath.slice(3)) : hostPath;
        return {
            browser, page, address, root, folder, pid: child.pid, native, output: () => printed, finish,
            finished: () => result, close,
        };
    } catch (error) {
        await close();
        throw error;
    }
}

// The browser also has the tab it started with; the simulator names its own.
async function findPage(browser: Browser, target: string): Promise<Page> {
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
