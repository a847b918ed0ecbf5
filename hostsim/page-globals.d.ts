// What the page-side scripts (src/PageMachinery.js, demo/app.js) use beyond
// the type checker's own library.

// Chromium has it since version 111.
interface String {
    toWellFormed(): string;
}

interface Window {
    // Called by the plug-ins' scripts with each event of the host.
    dispatchWebViewEvent(event: { action: string; payload: any }): void;
}
