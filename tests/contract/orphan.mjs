// A test process that leaves its session behind: it starts one, prints the
// session's folder and simulator, then ends the way it is told without
// closing it. Run by helper.test.mjs.
//   node orphan.mjs wait|exit|throw

import { launchHostsim } from '../../web/hostsim-playwright/dist/launch.js';

const how = process.argv[2];
const session = await launchHostsim({ host: 'vectorworks', hash: '#manual' });
process.stdout.write(JSON.stringify({ folder: session.folder, pid: session.pid }) + '\n');
if (how === 'exit') process.exit(0);
if (how === 'throw') setTimeout(() => { throw new Error('a test process that crashes'); }, 100);
// "wait": until the test kills us.
setInterval(() => {}, 1000);
