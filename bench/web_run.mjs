// The bench's web case: runs the module under node on one file, lodrin-convert ARGS there,
// with the outputs in the current folder. As the page's worker runs it (the default): the file
// put as a lazy file (Module.putLazyFile), its bytes read from the disk as lodrin-convert asks for
// them (the page reads its File's slices so), and the outputs written out from the module's
// in-memory files.
// With --disk: on node's own files (NODEFS), the input read and the outputs written where they
// are, as the native program does. The exit status is lodrin-convert's; the time of the
// conversion call alone goes to stderr.
//   node bench/web_run.mjs [--disk] MODULE.js FILE ARGS...
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const disk = process.argv[2] === '--disk';
const [modulePath, file, ...args] = process.argv.slice(disk ? 3 : 2);
const LodrinModule = createRequire(import.meta.url)(path.resolve(modulePath));
const m = await LodrinModule({ print: (s) => console.log(s), printErr: (s) => console.error(s) });
m.FS.mkdirTree('/work');
let input = `/work/${path.basename(file)}`;
if (disk) {
  m.FS.mount(m.FS.filesystems.NODEFS, { root: process.cwd() }, '/work');
  m.FS.mkdirTree('/input');
  m.FS.mount(m.FS.filesystems.NODEFS, { root: path.dirname(path.resolve(file)) }, '/input');
  input = `/input/${path.basename(file)}`;
} else {
  // Read where it is: each read of the module a read of the file at that position. The file
  // stays open until the process ends.
  const fd = fs.openSync(file, 'r');
  m.putLazyFile(input, fs.fstatSync(fd).size, (position, view) => fs.readSync(fd, view, 0, view.length, position));
}
m.FS.chdir('/work');
const before = new Set(m.FS.readdir('/work'));
const t0 = performance.now();
// On node's files the input stays in its own folder: the outputs go to the current one.
const status = m.lodrinConvert([...args, ...(disk ? ['-o', '/work'] : []), input]);
const seconds = (performance.now() - t0) / 1000;
for (const name of disk ? [] : m.FS.readdir('/work')) {
  if (!before.has(name)) fs.writeFileSync(name, m.fileBytes(`/work/${name}`));
}
console.error(`conversion call ${seconds.toFixed(3)} s`);
process.exit(status);
