// The recorded bridge for unit tests: `tavroIntegrator` or `ACAPI` in a
// test's window (happy-dom, jsdom), answering each call with the scripts the
// real plug-in ran for that call and outcome, in the hosts' timing.

/** One host's recorded session, as `tavro-hostsim --record-bridge FILE` writes it. */
export interface BridgeRecording {
  format: 1;
  host: 'vectorworks' | 'archicad';
  /** The bridge as the plug-in set it up: scripts, page functions, objects. */
  setup: Array<{ script: string } | { defineFunction: string } | { defineObject: string; functions: string[] }>;
  /** Each call in order, with the whole scripts the plug-in ran for it and the host's records. */
  calls: Array<{
    name: string;
    object?: string;
    args?: unknown[];
    value?: unknown;
    scripts: string[];
    host: Array<{ kind: string; [member: string]: unknown }>;
    /** Archicad: what the promise settled with. */
    answer?: { result: unknown } | { error: string };
  }>;
}

/** A dialog answer, as in the simulator's --dialogs file. */
export type DialogAnswer = { confirm: string | string[] } | { cancel: true } | { empty: true } | { fail: true };

/** What a function without a dialog, or with a confirmed one, should answer. */
export type RecordedOutcome = 'success' | 'failure' | 'default-folder';

export interface RecordedCall {
  name: string;
  /** The page's text arguments as the plug-in reads them. */
  args: unknown[];
  /** "none success", "confirm success", "none default-folder", "cancel", "fail", ... */
  outcome: string;
  dialog?: { kind: 'save' | 'folder' | 'open'; answer: DialogAnswer & { automatic?: true } };
  /** The scripts run in the window for this call, in order. */
  scripts: string[];
}

export interface RecordedBridgeOptions {
  host: 'vectorworks' | 'archicad';
  /** Default: the recording shipped with this package for `host`. */
  recording?: BridgeRecording;
  /** Per kind, in the order dialogs open; when a list runs out: save confirms, folder picks C:/Renderings, open cancels. */
  dialogs?: { save?: DialogAnswer[]; folder?: DialogAnswer[]; open?: DialogAnswer[] };
  /**
   * Chooses the outcome of a call (without a dialog, or with a confirmed
   * one); undefined keeps the rule: save data with a character outside the
   * base64 alphabet fails, an address other than http, https or mailto
   * fails, saveRenderedImage into a folder not known to exist falls back to
   * the default renderings folder.
   */
  outcome?: (call: Omit<RecordedCall, 'scripts'>) => RecordedOutcome | undefined;
  /** Folders that exist at the start (the default folder and confirmed folders become known as the page is told them). */
  folders?: string[];
  /** How a script runs in the window; default `window.eval`. */
  evaluate?: (script: string) => void;
}

export interface RecordedBridge {
  host: 'vectorworks' | 'archicad';
  calls: RecordedCall[];
  /** Archicad's report-window texts (its failures), in order. */
  reports: string[];
  dialogs: NonNullable<RecordedCall['dialog']>[];
  /** Settles when every script of the calls so far has run. */
  idle(): Promise<void>;
  uninstall(): void;
}

/**
 * Installs the bridge object at once. A call with no recorded answer (also
 * a save with fewer than three texts or image data that is not text) throws
 * (Vectorworks) or rejects (Archicad) with an Error that names the function
 * and outcome. Vectorworks runs a call's scripts after the call returns,
 * Archicad before its promise settles, each script a task of its own.
 */
export function installRecordedBridge(window: object, options: RecordedBridgeOptions): RecordedBridge;

/** The recording shipped with this package. */
export function shippedRecording(host: 'vectorworks' | 'archicad'): BridgeRecording;
