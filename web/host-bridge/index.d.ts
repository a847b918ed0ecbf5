// The bridge the Tavro palettes give the web application, as the page sees
// it: `tavroIntegrator` in Vectorworks 2025, `ACAPI` in Archicad 28, the
// events the plug-in sends to `window.dispatchWebViewEvent`, and the values
// it puts into the page's storage. Reference: docs/page-bridge.md.
//
// The plug-in answers only by running scripts in the page: an event call or
// a storage write. Nothing comes back through a function's result (Archicad's
// promise always resolves `true`). When the answers arrive differs: in
// Vectorworks after the call has returned, in Archicad before its promise
// resolves. Await them; never assume them.

// --- Events -----------------------------------------------------------------

/**
 * One byte of a file, 0 to 255.
 * @asType integer
 * @minimum 0
 * @maximum 255
 */
export type Byte = number;

/**
 * The current view of the drawing, captured by `getPreviewImage`: every byte
 * of a PNG file, in file order. Both hosts send it, exactly once per
 * successful capture: Vectorworks after the call has returned, Archicad
 * before its promise resolves. Vectorworks sends nothing at all when its
 * capture gate declines (no drawing to capture).
 */
export interface BaseImageChangedEvent {
    action: "BaseImageChanged";
    payload: {
        /** The PNG file's bytes; empty for an empty file. */
        image: Byte[];
    };
}

/**
 * A failed bridge call (Vectorworks only; Archicad writes the same text into
 * its report window with an alert and sends nothing). Sent once for the call
 * that failed, after it has returned. A cancelled dialog is no failure and
 * sends nothing.
 */
export interface DomainErrorEvent {
    action: "DomainError";
    /**
     * The error text: context, " error: ", message, ", location: ", then the
     * source line of the failure or "error location unknown", for example
     * "save rendered image error: attempt to decode a value not in base64
     * char set, location: error location unknown".
     */
    payload: string;
}

/** Every event a plug-in sends to the page. */
export type HostEvent = BaseImageChangedEvent | DomainErrorEvent;

/**
 * Defined by the page, before it calls any bridge function. The plug-in calls
 * it with each event of a call and ignores its result; a page that has not
 * defined it loses the event (the script throws in the page).
 */
export type DispatchWebViewEvent = (event: HostEvent) => void;

// --- Storage ------------------------------------------------------------------

/**
 * What `registerAppRequest` writes into `sessionStorage` in Vectorworks: three
 * writes in this order, after the call has returned, again at every call.
 */
export interface VectorworksSessionStorage {
    ParentAppVersion: "VW 2025";
    ParentAppOS: "Windows" | "Macintosh";
    /** The plug-in's version, for example "2.0.0.2". */
    TavroPluginClientVersion: string;
}

/** The same three `sessionStorage` values in Archicad. */
export interface ArchicadSessionStorage {
    ParentAppVersion: "Archicad 28";
    ParentAppOS: "Windows";
    /** The add-on's client version, for example "2.0.0.2"; empty for an add-on built without one. */
    TavroPluginClientVersion: string;
}

export type HostSessionStorage = VectorworksSessionStorage | ArchicadSessionStorage;

/**
 * What the plug-ins write into `localStorage` (both hosts). The page owns the
 * value: the plug-in never reads it, the page passes it back as the folder
 * argument of the calls that take one.
 */
export interface HostLocalStorage {
    /**
     * The renderings folder as a Windows path with "/" as its only separator,
     * for example "C:/Users/A/AppData/Roaming/GRAPHISOFT/Archicad 28/Tavro/cache/renderings"
     * (tavro-hostsim gives the same form on Linux). Written by `setRenderingsFolder` when
     * the user chooses a folder, and by `saveRenderedImage` when the folder
     * it was given does not exist and the default renderings folder is used.
     * @minLength 1
     * @pattern ^[^\\]*$
     */
    renderDirectory: string;
}

/** The `sessionStorage` keys the plug-ins write; a misspelt key does not compile. */
export type SessionStorageKey = "ParentAppVersion" | "ParentAppOS" | "TavroPluginClientVersion";
/** The `localStorage` key the plug-ins write. */
export type LocalStorageKey = "renderDirectory";

// --- Image data -----------------------------------------------------------------

/**
 * A rendering as the saves take it: bare base64 text. A text known to begin
 * with "data:" (a literal, or a template such as `data:image/jpeg;base64,${b64}`)
 * does not compile; the plug-ins would fail on it with "attempt to decode a
 * value not in base64 char set". A plain `string` cannot be told apart
 * here: check it with `bareBase64` at run time.
 */
export type BareBase64<Text extends string = string> = Text extends `data:${string}` ? never : Text;

// --- Vectorworks: tavroIntegrator -------------------------------------------

/**
 * Vectorworks 2025. The object appears once the page has loaded (after the
 * `load` event), empty at first; its functions are then added one by one in
 * the order declared here. Wait until the function you call is there. Every
 * function returns `undefined` at once, before the plug-in has run: its
 * answers (events and storage writes) arrive after the call has returned, in
 * the order of the calls, one call at a time. Wait for the event or storage
 * value you expect; a call that sends nothing (a cancelled dialog,
 * `openRenderingsFolder`) gives no sign that it is over, but a later call's
 * answers come after it. Dialogs are modal. A failure sends one `DomainError`
 * event; a cancelled dialog sends nothing.
 */
export interface TavroIntegrator {
    /**
     * Captures the current view: one `BaseImageChanged` event. On failure a
     * `DomainError` ("attempt preview resync error: ..."); when the host has
     * nothing to capture, nothing at all.
     */
    getPreviewImage(): void;
    /**
     * Saves a rendering as "<YYYY-MM-DD HH-MM-SS> - <name, first 100 bytes>.jpeg"
     * in `renderDirectory`. If that folder does not exist (or is ""), saves
     * into the default renderings folder instead and first writes that
     * folder to `localStorage.renderDirectory`. On failure (data that is not
     * base64, a file that cannot be written) a `DomainError` ("save rendered
     * image error: ..."); the `renderDirectory` write stays. A file is written
     * whole or not at all; one of the same name is replaced.
     * @param imageData the image as bare base64 text (no "data:" prefix); a
     *   value that is no string fails with "The image data must be base64
     *   text., location: 1105"
     * @param renderDirectory the page's `localStorage.renderDirectory`, or "";
     *   a folder that does not exist or a path that is not absolute counts as none
     * @param name the rendering's name; "/", "\" and ".." cannot leave the folder
     */
    saveRenderedImage<Data extends string>(imageData: BareBase64<Data>, renderDirectory: string, name: string): void;
    /**
     * Opens the save dialog in `renderDirectory` (or the default renderings
     * folder) with "<timestamp> - <name>.jpeg" proposed (the whole name, the
     * proposal capped at 255 bytes), and writes the file
     * the user chooses, path and extension as typed. Writes no storage.
     * Cancel: nothing. Failure: a `DomainError` ("save selected render error: ...").
     */
    saveRenderingAs<Data extends string>(imageData: BareBase64<Data>, renderDirectory: string, name: string): void;
    /**
     * Opens the folder dialog, starting in `renderDirectory` when it exists,
     * and writes the chosen folder to `localStorage.renderDirectory`.
     * Cancel: nothing.
     * @param renderDirectory the current folder, or ""
     */
    setRenderingsFolder(renderDirectory: string): void;
    /**
     * Shows the renderings folder (`renderDirectory`, or the default one) in
     * the host's open dialog. Sends nothing, whatever the user does.
     */
    openRenderingsFolder(renderDirectory: string): void;
    /**
     * Opens an http, https or mailto address in the system's default browser.
     * Any other address: a `DomainError` ("open url external browser error:
     * Only http, https and mailto addresses can be opened., location: 1102").
     */
    openUrlExternalBrowser(address: string): void;
    /**
     * Writes `ParentAppVersion`, `ParentAppOS` and `TavroPluginClientVersion`
     * to `sessionStorage` (see `VectorworksSessionStorage`). Never fails.
     */
    registerAppRequest(): void;
    /** Registered by the plug-in, but does nothing. */
    updatePlantAssociations(...ignored: unknown[]): void;
}

// --- Archicad: ACAPI ---------------------------------------------------------

/**
 * The three arguments of Archicad's two save functions, passed as one array.
 * Image data that is no string fails with "The image data must be base64
 * text., location: 403".
 */
export type SaveArguments<Data extends string = string> =
    [imageData: BareBase64<Data>, renderDirectory: string, name: string];

/**
 * Archicad 28. The object exists before any of the page's scripts run.
 * Each function takes at most one value (the save functions take their three
 * texts as one array of strings) and returns a promise that resolves `true`
 * once the call is over, so its events and storage writes have happened by
 * then; it resolves `true` also when the call failed or a dialog was
 * cancelled. A failure sends nothing to the page: the host shows the error
 * text in its report window with an alert. A value of another shape (an
 * array where a text is expected, or the reverse) is outside the contract.
 */
export interface ACAPI {
    /** Captures the current view: one `BaseImageChanged` event; on failure, a report. */
    getPreviewImage(): Promise<boolean>;
    /**
     * As Vectorworks' `saveRenderedImage`, with the three texts in one array:
     * the `renderDirectory` write when the default folder is used, a report
     * on failure ("save rendered image error: ...").
     */
    saveRenderedImage<Data extends string>(args: SaveArguments<Data>): Promise<boolean>;
    /**
     * As Vectorworks' `saveRenderingAs`: the save dialog titled "Save
     * Selected Rendering As...". Cancel: nothing. Failure: a report.
     */
    saveRenderingAs<Data extends string>(args: SaveArguments<Data>): Promise<boolean>;
    /**
     * The folder dialog; the chosen folder is written to
     * `localStorage.renderDirectory`. Cancel: nothing.
     */
    setRenderingsFolder(renderDirectory: string): Promise<boolean>;
    /**
     * The open dialog in the renderings folder; every file the user picks
     * is opened in the application associated with it. Sends nothing.
     */
    openRenderingsFolder(renderDirectory: string): Promise<boolean>;
    /**
     * Opens an http, https or mailto address in the default browser; any
     * other address gives a report and opens nothing.
     */
    openUrlExternalBrowser(address: string): Promise<boolean>;
    /** Writes the three `sessionStorage` values (see `ArchicadSessionStorage`). */
    registerAppRequest(): Promise<boolean>;
}

// --- The page's globals -------------------------------------------------------

declare global {
    /** Vectorworks only; undefined until the page has loaded, then filled function by function. */
    var tavroIntegrator: TavroIntegrator | undefined;
    /** Archicad only; there from the first script on. */
    var ACAPI: ACAPI | undefined;
    /** The page's receiver of every `HostEvent`; define it before calling. */
    var dispatchWebViewEvent: DispatchWebViewEvent | undefined;
}

// --- Helpers (index.js) --------------------------------------------------------

/** True for a well-formed `BaseImageChanged` event. */
export function isBaseImageChanged(value: unknown): value is BaseImageChangedEvent;
/** True for a well-formed `DomainError` event. */
export function isDomainError(value: unknown): value is DomainErrorEvent;
/** The event's PNG bytes. */
export function imageBytes(event: BaseImageChangedEvent): Uint8Array;
/** The event's PNG as a `Blob` of type "image/png" (for `URL.createObjectURL`). */
export function imageBlob(event: BaseImageChangedEvent): Blob;
/** The `sessionStorage` keys `registerAppRequest` writes, in its order. */
export const sessionStorageKeys: readonly SessionStorageKey[];
/** The `localStorage` keys the plug-ins write. */
export const localStorageKeys: readonly LocalStorageKey[];
/** A value the plug-in wrote to `sessionStorage`, or null before `registerAppRequest`'s answers are in. */
export function hostSessionValue<Key extends SessionStorageKey>(key: Key): HostSessionStorage[Key] | null;
/** The page's renderings folder (`localStorage.renderDirectory`), or "" when none was written. */
export function renderDirectory(): string;
/**
 * The text itself when it is bare base64 text for the saves; throws a
 * TypeError for a "data:" address (pass what follows its ",") and for a value
 * that is no string, before the plug-in would fail on it. Checks nothing else.
 */
export function bareBase64<Text extends string>(text: Text): BareBase64<Text>;
