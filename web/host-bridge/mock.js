// The recorded bridge: installs `tavroIntegrator` (Vectorworks) or `ACAPI`
// (Archicad) into a test's window and answers each call with the scripts the
// real plug-in ran for that call and outcome, taken from a session recorded
// with `tavro-hostsim --record-bridge`. The recordings beside this file are
// made from the real plug-ins and checked against them by the project's own
// tests. No dependencies beyond node's fs (to read them).

import { readFileSync } from 'node:fs';

const kName = '@tavro/host-bridge/mock';

// Which dialog each function opens, the same on both hosts.
const kDialogOf = { saveRenderingAs: 'save', setRenderingsFolder: 'folder', openRenderingsFolder: 'open' };
// The simulator's automatic answers once a dialog kind's list runs out.
const kAutomaticFolder = 'C:/Renderings';
const kRenderDirectory = /^localStorage\.setItem\('renderDirectory', '((?:[^'\\]|\\.)*)'\);$/;

export function shippedRecording(host) {
  if (host !== 'vectorworks' && host !== 'archicad') throw new TypeError(`${kName}: host is 'vectorworks' or 'archicad', not ${JSON.stringify(host)}`);
  return JSON.parse(readFileSync(new URL(`./recordings/${host}.json`, import.meta.url), 'utf8'));
}

// A storage script's value as the plug-ins escape it.
const escapeValue = (text) => text.replace(/[\\'\n\r]/g, (c) => ({ '\\': '\\\\', "'": "\\'", '\n': '\\n', '\r': '\\r' })[c]);
const unescapeValue = (text) => text.replace(/\\(.)/g, (_, c) => ({ n: '\n', r: '\r' })[c] ?? c);
const folderKey = (text) => String(text).replace(/\\/g, '/').replace(/\/+$/, '').toLowerCase();

function answerKind(answer) {
  for (const kind of ['confirm', 'cancel', 'empty', 'fail']) if (answer && Object.hasOwn(answer, kind)) return kind;
  return 'none';
}

// What a recorded call was: its function, its dialog's answer, and (when the
// dialog was confirmed or there was none) whether it failed or had to fall
// back to the default renderings folder.
// Vectorworks records the full dotted name it registered.
const functionName = (name) => name.slice(name.indexOf('.') + 1);

function recordedKey(call) {
  const name = functionName(call.name);
  const dialog = call.host.find((record) => record.kind === 'dialog');
  const kind = dialog ? answerKind(dialog.answer) : 'none';
  if (kind !== 'confirm' && kind !== 'none') return `${name}|${kind}`;
  const failed = call.host.some((record) => record.kind === 'report') ||
    call.scripts.some((script) => script.startsWith('window.dispatchWebViewEvent({"action":"DomainError"'));
  const fellBack = !failed && name === 'saveRenderedImage' && call.scripts.some((s) => kRenderDirectory.test(s));
  return `${name}|${kind}|${failed ? 'failure' : fellBack ? 'default-folder' : 'success'}`;
}

function checkDialogs(dialogs) {
  const queues = { save: [], folder: [], open: [] };
  if (dialogs === undefined) return queues;
  if (typeof dialogs !== 'object' || dialogs === null) throw new TypeError(`${kName}: dialogs is an object of answer lists`);
  for (const [kind, list] of Object.entries(dialogs)) {
    if (!Object.hasOwn(queues, kind)) throw new TypeError(`${kName}: unknown dialog kind ${JSON.stringify(kind)} (save, folder, open)`);
    if (!Array.isArray(list)) throw new TypeError(`${kName}: dialogs.${kind} holds a list of answers`);
    list.forEach((answer, i) => {
      const keys = answer && typeof answer === 'object' ? Object.keys(answer) : [];
      const ok = keys.length === 1 && (keys[0] === 'confirm'
        ? (typeof answer.confirm === 'string' || (kind === 'open' && Array.isArray(answer.confirm)))
        : ['cancel', 'empty', 'fail'].includes(keys[0]) && answer[keys[0]] === true);
      if (!ok) throw new TypeError(`${kName}: dialogs.${kind}[${i}] is not an answer: {"confirm": ...}, {"cancel": true}, {"empty": true} or {"fail": true}`);
      queues[kind].push(answer);
    });
  }
  return queues;
}

// The page's text arguments as the plug-in reads them.
function argumentsOf(host, name, values) {
  if (host === 'vectorworks') return values;
  const value = values[0];
  if (name.startsWith('save')) return Array.isArray(value) ? value : [];
  return [typeof value === 'string' ? value : ''];
}

function defaultEvaluate(window) {
  if (typeof window.eval === 'function' && window !== globalThis) return (script) => window.eval(script);
  throw new TypeError(`${kName}: this window cannot run scripts; pass options.evaluate`);
}

/**
 * Installs the recorded bridge into `window`. Options: host, recording (a
 * recording's object; default the shipped one of the host), dialogs (as
 * the simulator's --dialogs file), outcome (call => 'success' | 'failure' |
 * 'default-folder' | undefined, to choose an outcome), folders (folders
 * that exist at the start), evaluate (how a script runs in the window).
 */
export function installRecordedBridge(window, options = {}) {
  const host = options.host;
  const recording = options.recording ?? shippedRecording(host);
  if (recording.host !== host) throw new TypeError(`${kName}: the recording is of ${recording.host}, not ${host}`);
  const evaluate = options.evaluate ?? defaultEvaluate(window);
  const dialogs = checkDialogs(options.dialogs);
  const answers = new Map();
  for (const call of recording.calls) if (!answers.has(recordedKey(call))) answers.set(recordedKey(call), call);
  const folders = new Set((options.folders ?? []).map(folderKey));

  const calls = [];
  const reports = [];
  const dialogRecords = [];
  let chain = Promise.resolve();
  // Each script is a task of its own, after the call and after the scripts
  // of the calls before it, as a host's web view delivers them.
  const deliver = (scripts) => {
    for (const script of scripts) {
      chain = chain.then(() => new Promise((resolve) => setTimeout(() => {
        try {
          evaluate(script);
          const stored = kRenderDirectory.exec(script);
          if (stored) folders.add(folderKey(unescapeValue(stored[1])));
        } finally {
          resolve();
        }
      }, 0)));
    }
    return chain;
  };

  function nextDialog(kind, recorded) {
    const answer = dialogs[kind].shift();
    if (answer) return answer;
    if (kind === 'save') return { confirm: recorded?.answer?.confirm ?? '', automatic: true };
    if (kind === 'folder') return { confirm: kAutomaticFolder, automatic: true };
    return { cancel: true, automatic: true };
  }

  function plan(name, values) {
    const args = argumentsOf(host, name, values);
    const entry = { name, args, outcome: 'success' };
    const dialogKind = kDialogOf[name];
    let answer;
    let kind = 'none';
    if (dialogKind) {
      const recorded = recording.calls.find((call) => functionName(call.name) === name)?.host.find((r) => r.kind === 'dialog');
      answer = nextDialog(dialogKind, recorded);
      kind = answerKind(answer);
      entry.dialog = { kind: dialogKind, answer };
    }
    // Fewer texts, or image data that is not text, fail in the plug-ins
    // with texts of their own that no recording holds.
    if (name.startsWith('save') && (args.length < 3 || typeof args[0] !== 'string')) {
      throw new Error(`${kName}: ${name} takes three texts (image data, folder, name); the recordings hold no answer for ${JSON.stringify(values)}`);
    }
    let key = `${name}|${kind}`;
    if (kind === 'confirm' || kind === 'none') {
      let outcome = options.outcome?.(entry);
      if (outcome === undefined) {
        const data = args[0];
        if (name.startsWith('save') && /[^A-Za-z0-9+/=]/.test(data)) outcome = 'failure';
        else if (name === 'openUrlExternalBrowser' && !/^(https?|mailto):/i.test(args[0] ?? '')) outcome = 'failure';
        else if (name === 'saveRenderedImage' && !folders.has(folderKey(args[1] ?? ''))) outcome = 'default-folder';
        else outcome = 'success';
      }
      key += `|${outcome}`;
    }
    const recorded = answers.get(key);
    if (!recorded) {
      throw new Error(`${kName}: the ${host} recording has no answer for ${key.replace(/\|/g, ', ')}; record one with tavro-hostsim --record-bridge`);
    }
    entry.outcome = key.split('|').slice(1).join(' ');
    let scripts = recorded.scripts;
    const recordedDialog = recorded.host.find((r) => r.kind === 'dialog');
    // A confirmed folder other than the recorded one: the page is told the
    // test's folder, with "/" separators as both plug-ins write it.
    if (dialogKind === 'folder' && kind === 'confirm' && recordedDialog) {
      const from = `'renderDirectory', '${escapeValue(String(recordedDialog.answer.confirm).replace(/\\/g, '/'))}'`;
      const to = `'renderDirectory', '${escapeValue(String(answer.confirm).replace(/\\/g, '/'))}'`;
      scripts = scripts.map((script) => script.split(from).join(to));
    }
    entry.scripts = scripts;
    for (const record of recorded.host) if (record.kind === 'report') reports.push(record.text);
    if (entry.dialog) dialogRecords.push(entry.dialog);
    calls.push(entry);
    return { scripts, answer: recorded.answer };
  }

  const installed = [];
  if (host === 'archicad') {
    for (const setup of recording.setup) {
      if (setup.defineObject === undefined) continue;
      const object = {};
      for (const name of setup.functions) {
        object[name] = (...values) => {
          let planned;
          try {
            planned = plan(name, values.length <= 1 ? values : [values]);
          } catch (error) {
            return Promise.reject(error);
          }
          // Archicad runs the call's scripts before its promise settles.
          return deliver(planned.scripts).then(() => {
            if (planned.answer && Object.hasOwn(planned.answer, 'error')) throw new Error(String(planned.answer.error));
            return planned.answer?.result;
          });
        };
      }
      window[setup.defineObject] = object;
      installed.push(setup.defineObject);
    }
  } else {
    for (const setup of recording.setup) {
      if (setup.script !== undefined) evaluate(setup.script);
      if (setup.defineFunction === undefined) continue;
      const parts = setup.defineFunction.split('.');
      let owner = window;
      for (const part of parts.slice(0, -1)) owner = owner[part] ??= {};
      const name = parts[parts.length - 1];
      // Vectorworks returns nothing; the call's scripts run after it returns.
      owner[name] = (...values) => {
        deliver(plan(name, values.map((v) => (v === undefined ? null : v))).scripts);
      };
      if (!installed.includes(parts[0])) installed.push(parts[0]);
    }
  }

  return {
    host,
    calls,
    reports,
    dialogs: dialogRecords,
    // Settles when every script of the calls so far has run.
    idle: () => chain,
    uninstall() {
      for (const name of installed) delete window[name];
    },
  };
}
