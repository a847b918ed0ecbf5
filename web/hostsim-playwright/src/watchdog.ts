// Outlives the test process that started a session: when that process ends
// without closing the session (a crash, kill -9, an exit that skipped
// close()), its end of our stdin closes, and we end the simulator (whose own
// reaper ends its Chromium) and remove the session's folder.
//
//   node watchdog.js FOLDER      stdin: "simulator PID", "exited", "closed" lines

import { readFileSync, rmSync } from 'node:fs';

const folder = process.argv[2];
let simulator = 0;
let exited = false;
let closed = false;
let pending = '';

// A simulator pid can be reused once it has exited; only a process that
// still names our folder on its command line is ours.
function stillOurs(pid: number): boolean {
    try {
        process.kill(pid, 0);
    } catch {
        return false;
    }
    try {
        return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(folder);
    } catch {
        return true;  // no /proc: the pid alone
    }
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function endWithin(pid: number, signal: NodeJS.Signals, ms: number): Promise<boolean> {
    try {
        process.kill(pid, signal);
    } catch {
        return true;
    }
    for (let waited = 0; waited < ms; waited += 50) {
        if (!stillOurs(pid)) return true;
        await pause(50);
    }
    return !stillOurs(pid);
}

async function cleanUp() {
    if (closed) return;
    if (simulator > 0 && !exited && stillOurs(simulator)) {
        // SIGTERM lets the simulator stop Chromium itself; SIGKILL leaves
        // that to its reaper.
        if (!(await endWithin(simulator, 'SIGTERM', 5000))) await endWithin(simulator, 'SIGKILL', 5000);
    }
    for (let attempt = 0; attempt < 5; ++attempt) {
        try {
            rmSync(folder, { recursive: true, force: true });
            break;
        } catch {
            await pause(200);
        }
    }
}

if (!folder) process.exit(64);
for (const signal of ['SIGINT', 'SIGHUP'] as const) process.on(signal, () => {});
process.stdin.setEncoding('utf8');
process.stdin.on('data', (text: string) => {
    pending += text;
    let end: number;
    while ((end = pending.indexOf('\n')) >= 0) {
        const [word, value] = pending.slice(0, end).split(' ');
        pending = pending.slice(end + 1);
        if (word === 'simulator') simulator = Number(value);
        else if (word === 'exited') exited = true;
        else if (word === 'closed') closed = true;
    }
});
process.stdin.on('error', () => {});
process.stdin.on('close', () => { void cleanUp().then(() => process.exit(0)); });
