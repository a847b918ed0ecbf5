// Playwright belongs to the web team's project. Loaded through this package's
// own folder (a `file:` install is a link into the simulator package) it
// would be another copy than the one running the tests, or none at all;
// through the current folder, whatever project the shell happens to be in.

import { realpathSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

/**
 * The places a package is looked up from, in order: the script node runs
 * (the project's Playwright runner, or the test file itself under
 * `node --test`), then this package's own folder (in a checkout, its
 * node_modules).
 */
export function lookupOrigins(script: string | undefined = process.argv[1]): string[] {
    const origins: string[] = [];
    if (script) {
        const absolute = path.resolve(script);
        origins.push(absolute);
        try {
            const real = realpathSync(absolute);
            if (real !== absolute) origins.push(real);
        } catch {
            // A script that is gone leaves its given path to try.
        }
    }
    origins.push(__filename);
    return origins;
}

/** Loads `name` as the test's project has it; the error says where it looked. */
export function fromTestProject<T>(name: string, origins: string[] = lookupOrigins()): T {
    const failures: unknown[] = [];
    for (const origin of origins) {
        try {
            return createRequire(origin)(name) as T;
        } catch (error) {
            if ((error as NodeJS.ErrnoException).code !== 'MODULE_NOT_FOUND') throw error;
            failures.push(error);
        }
    }
    throw new Error(`${name} was found neither from ${origins.join(' nor from ')}: ` +
        `npm install --save-dev ${name} in the project of your tests (PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1)`,
        { cause: failures[0] });
}
