// The bench's web case: runs the module under node as the page's worker would on one file:
// the file read into the module's memory, lodrin-convert ARGS there, the outputs written out
// to the current folder. The exit status is lodrin-convert's; the time of the conversion call
// alone goes to stderr.
//   node bench/web_run.mjs MODULE.js FILE ARGS...
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [modulePath, file, ...args] = process.argv.slice(2);
const LodrinModule = createRequire(import.meta.url)(path.resolve(modulePath));
const m = await LodrinModule({ print: (s) => console.log(s), printErr: (s) => console.error(s) });
m.FS.mkdirTree('/work');
m.FS.chdir('/work');
// As the page has it from File.arrayBuffer(): a plain Uint8Array, which the in-memory file
// takes over instead of copying it (canOwn).
const bytes = fs.readFileSync(file);
m.FS.writeFile(`/work/${path.basename(file)}`, new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.length),
  { canOwn: true });
const before = new Set(m.FS.readdir('/work'));
const t0 = performance.now();
const status = m.lodrinConvert([...args, path.basename(file)]);
const seconds = (performance.now() - t0) / 1000;
for (const name of m.FS.readdir('/work')) {
  if (!before.has(name)) fs.writeFileSync(name, m.FS.readFile(`/work/${name}`));
}
console.error(`conversion call ${seconds.toFixed(3)} s`);
process.exit(status);
