// Starts tavro-hostsim with a DevTools port and hands back a Playwright page
// inside the palette, with the real plug-in answering every bridge call.
// One helper instead of steps in every test: the simulator's drive, dialogs
// file and transcript live in one temporary folder that the session owns,
// and a watchdog removes it with the simulator when the test process dies.

import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import type { Socket } from 'node:net';
import { createInterface } from 'node:readline';
import type { Readable, Writable } from 'node:stream';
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

/** What became of a live dialog: the simulator's closing line for it. */
export interface DialogOutcome {
    id: number;
    /** answered: the test's answer was taken; otherwise the dialogs file or the automatic policy answered. */
    outcome: 'answered' | 'fallback' | 'timeout' | 'refused' | 'closed';
    /** What the dialog handed the plug-in, in the host's Windows form. */
    answer: { [member: string]: unknown };
    /** Why the test's answer was refused. */
    refused?: string;
}

/**
 * A host dialog that is open now; the plug-in waits until it is answered (or
 * the simulator's --dialog-timeout passes). Answer it once; a dialog no
 * listener answers gets the dialogs file's answer (or the automatic one).
 * Each answer resolves with the outcome, or rejects when the simulator
 * refused it (then the fallback answered).
 */
export interface LiveDialog {
    id: number;
    dialog: 'save' | 'folder' | 'open';
    title: string | null;
    /** The folder it opens in, the host's Windows form. */
    folder: string | null;
    /** The bare file name it presets. */
    fileName: string | null;
    confirm(place: DrivePath | DrivePath[]): Promise<DialogOutcome>;
    cancel(): Promise<DialogOutcome>;
    /** A folder or open dialog confirmed with nothing selected. */
    empty(): Promise<DialogOutcome>;
    /** The dialog itself fails. */
    fail(): Promise<DialogOutcome>;
    /** Leaves it to the dialogs file (or the automatic answer). */
    fallback(): Promise<DialogOutcome>;
}

/** Record kinds a test most often follows; every kind of the transcript arrives, and all of them as 'record'. */
export type RecordKind = 'bridgeCall' | 'bridgeResult' | 'script' | 'report' | 'fileWritten' | 'console' | 'pageError'
    | 'viewExport' | 'browserOpen' | 'shellOpen' | (string & {});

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
    /**
     * Ends the session with "hostsim:done" (ok unless told otherwise) and waits for the simulator to exit,
     * every record event delivered; rejects when a session.on(...) listener threw (finished() still answers).
     */
    finish(ok?: boolean): Promise<Finished>;
    /** The result of finish(), once it has been called and answered. */
    finished(): Finished | undefined;
    /** Stops whatever still runs and removes the folder. */
    close(): Promise<void>;
    /**
     * A host dialog as it opens, to be answered from the test
     * (`session.on('dialog', d => d.confirm('C:/Out/a.jpeg'))`); the dialog's
     * record with its answer follows as a 'record' event.
     */
    on(event: 'dialog', listener: (dialog: LiveDialog) => void | Promise<unknown>): HostsimSession;
    /**
     * Each transcript record of this kind as it is logged ('record': every one), in the transcript's order,
     * from the moment of on(): the records before it are in the transcript.
     */
    on(event: RecordKind | 'record', listener: (record: TranscriptEntry) => void): HostsimSession;
    off(event: string, listener: (...args: any[]) => unknown): HostsimSession;
}

type Listener = (value: any) => unknown;

// The simulator's live lines: records on descriptor 3, dialog requests and
// answers on descriptor 4 (a socket both ways).
class LiveLines {
    listeners = new Map<string, Set<Listener>>();
    errors: unknown[] = [];
    private closings = new Map<number, { resolve: (o: DialogOutcome) => void, reject: (e: Error) => void }>();

    constructor(records: Readable, private answers: Readable & Writable) {
        records.on('error', () => {});
        answers.on('error', () => {});
        createInterface({ input: records }).on('line', (line) => {
            const record = JSON.parse(line) as TranscriptEntry;
            // 'dialog' listeners get the open dialog; its record comes as 'record'.
            if (record.kind !== 'dialog') this.emit(record.kind, record);
            this.emit('record', record);
        });
        createInterface({ input: answers }).on('line', (line) => {
            const message = JSON.parse(line);
            if ('outcome' in message) this.closed(message as DialogOutcome);
            else void this.opened(message);
        });
    }

    private emit(event: string, value: unknown): Promise<unknown>[] {
        const results: Promise<unknown>[] = [];
        for (const listener of this.listeners.get(event) ?? []) {
            try {
                results.push(Promise.resolve(listener(value)).catch((error) => { this.errors.push(error); }));
            } catch (error) {
                this.errors.push(error);
            }
        }
        return results;
    }

    private closed(outcome: DialogOutcome) {
        const waiting = this.closings.get(outcome.id);
        this.closings.delete(outcome.id);
        if (!waiting) return;
        if (outcome.outcome === 'refused') waiting.reject(new Error(`the simulator refused the answer: ${outcome.refused}`));
        else waiting.resolve(outcome);
    }

    private async opened(request: { id: number, dialog: LiveDialog['dialog'], title: string | null,
        folder: string | null, fileName: string | null }) {
        let answered = false;
        const closing = new Promise<DialogOutcome>((resolve, reject) => this.closings.set(request.id, { resolve, reject }));
        closing.catch(() => {});  // an answer nobody awaits is still seen in the records
        const answer = (value: object) => {
            if (answered) return Promise.reject(new Error(`dialog ${request.id} is answered already`));
            answered = true;
            this.answers.write(JSON.stringify({ id: request.id, ...value }) + '\n');
            return closing;
        };
        const dialog: LiveDialog = {
            ...request,
            confirm: (place) => answer({ confirm: place }),
            cancel: () => answer({ cancel: true }),
            empty: () => answer({ empty: true }),
            fail: () => answer({ fail: true }),
            fallback: () => answer({ fallback: true }),
        };
        await Promise.all(this.emit('dialog', dialog));
        if (!answered) void dialog.fallback();
    }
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
    args.push('--records', '3', '--dialog-answers', '4');
    const child = spawn(options.hostsim ?? defaultHostsim, args, { stdio: ['ignore', 'pipe', 'pipe', 'pipe', 'pipe'] });
    const live = new LiveLines(child.stdio[3] as Readable, child.stdio[4] as Readable & Writable);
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
            // A listener that threw fails the test here, not somewhere in the event loop.
            if (live.errors.length) throw new AggregateError(live.errors, 'a session.on(...) listener failed');
            return result;
        };
        const native = (hostPath: string) =>
            /^[A-Za-z]:[\\/]/.test(hostPath) ? path.join(root, hostPath.slice(3)) : hostPath;
        const session: HostsimSession = {
            browser, page, address, root, folder, pid: child.pid, native, output: () => printed, finish,
            finished: () => result, close,
            on(event: string, listener: Listener) {
                if (!live.listeners.has(event)) live.listeners.set(event, new Set());
                live.listeners.get(event)!.add(listener);
                return session;
            },
            off(event: string, listener: Listener) {
                live.listeners.get(event)?.delete(listener);
                return session;
            },
        };
        return session;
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
