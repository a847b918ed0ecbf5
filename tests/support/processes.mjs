// What runs below a process, from /proc: for the tests that check a killed
// or finished session leaves nothing running and no port open.
import { existsSync, readFileSync, readdirSync, readlinkSync } from 'node:fs';

// Processes alive now (zombies are ended), with their parents.
export function processes() {
  const found = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const [state, parent] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (state !== 'Z') found.set(Number(entry), Number(parent));
    } catch { /* ended meanwhile */ }
  }
  return found;
}

// `pid` and every process below it.
export function withDescendants(/** @type {number} */ pid) {
  const all = processes();
  const below = new Set([pid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [candidate, parent] of all) {
      if (!below.has(candidate) && below.has(parent)) { below.add(candidate); grown = true; }
    }
  }
  return [...below];
}

// The listening TCP sockets the processes below `pid` (not `pid` itself)
// hold, as "pid:inode".
export function listeningSocketsBelow(/** @type {number} */ pid) {
  const listening = new Set();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    if (!existsSync(table)) continue;
    for (const line of readFileSync(table, 'utf8').split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields[3] === '0A') listening.add(fields[9]);
    }
  }
  const found = [];
  for (const candidate of withDescendants(pid)) {
    if (candidate === pid) continue;
    let fds = [];
    try { fds = readdirSync(`/proc/${candidate}/fd`); } catch { continue; }
    for (const fd of fds) {
      try {
        const inode = /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${candidate}/fd/${fd}`))?.[1];
        if (inode && listening.has(inode)) found.push(`${candidate}:${inode}`);
      } catch { /* closed meanwhile */ }
    }
  }
  return found;
}
