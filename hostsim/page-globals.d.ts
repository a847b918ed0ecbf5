// What the simulator's page-side script (src/page/PageMachinery.js) uses beyond
// the type checker's own library.

// Chromium has it since version 111.
interface String {
    toWellFormed(): string;
}
