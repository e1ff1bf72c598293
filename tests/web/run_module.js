// Runs the page's module under node with the given arguments: files named
// on the command line are node's own, seen by the game under /host; the
// exit code is the game's.
'use strict';
const fs = require('fs');
const path = require('path');

const [modulePath, ...args] = process.argv.slice(2);
const createEscadrille = require(path.resolve(modulePath));

const hostArgs = args.map(arg =>
  !arg.startsWith('-') && fs.existsSync(arg) ? '/host' + path.resolve(arg) : arg
);

// A run that stops without the game's own exit (a file that could not be
// loaded) fails.
process.on('beforeExit', () => {
  console.error('escadrille: the module ended without an exit code');
  process.exit(70);
});

createEscadrille({
  locateFile: name => path.join(path.dirname(path.resolve(modulePath)), name),
  arguments: ['--data-dir', '/data', ...hostArgs],
  preRun: [
    module => {
      module.FS.mkdir('/host');
      module.FS.mount(module.NODEFS, { root: '/' }, '/host');
    },
  ],
  onExit: code => process.exit(code),
  onAbort: what => {
    console.error('escadrille: aborted:', what);
    process.exit(70);
  },
});
