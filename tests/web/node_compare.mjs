// The web module against the native lodrin-convert: every case runs both on the same files
// (the native program in a temporary folder, the module in its in-memory /work folder) and
// compares the exit status, the stdout and stderr lines and every file that appeared or
// changed, byte for byte; of a dBase table the date of its last update (bytes 1-3) aside.
//   node tests/web/node_compare.mjs build-web/lodrin.js build/lodrin-convert
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const [modulePath, nativePath] = process.argv.slice(2);
if (!modulePath || !nativePath) {
  console.error('usage: node node_compare.mjs MODULE.js NATIVE-lodrin-convert');
  process.exit(2);
}
const here = path.dirname(new URL(import.meta.url).pathname);
const source = path.resolve(here, '../..');
const LodrinModule = createRequire(import.meta.url)(path.resolve(modulePath));
const native = path.resolve(nativePath);
const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';

let out = [];
let err = [];
const m = await LodrinModule({ print: (s) => out.push(s), printErr: (s) => err.push(s) });

const failures = [];
const counts = {};
let fileCount = 0;
let byteCount = 0;

// Files of a folder and its subfolders by relative name.
function listNative(dir, prefix = '') {
  const files = new Map();
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const rel = prefix + entry.name;
    if (entry.isDirectory()) for (const [k, v] of listNative(path.join(dir, entry.name), rel + '/')) files.set(k, v);
    else files.set(rel, fs.readFileSync(path.join(dir, entry.name)));
  }
  return files;
}

function listModule(dir, prefix = '') {
  const files = new Map();
  for (const name of m.FS.readdir(dir)) {
    if (name === '.' || name === '..') continue;
    const full = dir + '/' + name;
    if (m.FS.isDir(m.FS.stat(full).mode)) for (const [k, v] of listModule(full, prefix + name + '/')) files.set(k, v);
    else files.set(prefix + name, Buffer.from(m.fileBytes(full)));
  }
  return files;
}

function lines(text) {
  const all = text.split('\n');
  if (all.length > 0 && all[all.length - 1] === '') all.pop();
  return all;
}

// A dBase table's header holds the day it was written: the two runs may straddle midnight.
function comparable(name, bytes) {
  if (!/\.dbf$/i.test(name) || bytes.length < 4) return bytes;
  const copy = Buffer.from(bytes);
  copy.fill(0, 1, 4);
  return copy;
}

// A lazy file over a Buffer; calls, when given, counts the calls of readAt and the bytes read;
// fail(position), when given, is called first and may throw as a failing read does.
function putLazy(file, bytes, calls, fail) {
  m.putLazyFile(file, bytes.length, (position, view) => {
    if (fail) fail(position);
    const n = bytes.copy(view, 0, position, position + view.length);
    if (calls) {
      ++calls.count;
      calls.bytes += n;
    }
    return n;
  });
}

let caseNumber = 0;
// files: {relative name: Buffer}; dirs: folders to create; args: lodrin-convert's arguments.
// way: how the inputs are put ('memory', 'lazy' or 'plain'); by turns when not given.
function compare(group, name, files, args, { dirs = [], expectStatus, way } = {}) {
  const id = ++caseNumber;
  const nativeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'lodrin-web-'));
  const moduleDir = `/work/case${id}`;
  m.FS.mkdirTree(moduleDir);
  for (const dir of dirs) {
    fs.mkdirSync(path.join(nativeDir, dir), { recursive: true });
    m.FS.mkdirTree(`${moduleDir}/${dir}`);
  }
  // The inputs go in one of three ways by turns: into the module's memory (putFile), read where
  // they are (putLazyFile, as the page puts its Files), or as ordinary in-memory files. Each way
  // of reading and viewing a file is compared.
  const put = way ?? ['memory', 'lazy', 'plain'][id % 3];
  for (const [file, bytes] of Object.entries(files)) {
    fs.writeFileSync(path.join(nativeDir, file), bytes);
    if (put === 'memory') m.putFile(`${moduleDir}/${file}`, bytes);
    else if (put === 'lazy') putLazy(`${moduleDir}/${file}`, bytes);
    else m.FS.writeFile(`${moduleDir}/${file}`, bytes);
  }
  const run = spawnSync(native, args, { cwd: nativeDir, maxBuffer: 1 << 30 });
  out = [];
  err = [];
  m.FS.chdir(moduleDir);
  const status = m.lodrinConvert(args);
  m.FS.chdir('/');
  const problems = [];
  if (status !== run.status) problems.push(`exit status ${status}, native ${run.status}`);
  if (expectStatus !== undefined && run.status !== expectStatus)
    problems.push(`native exit status ${run.status}, expected ${expectStatus}`);
  const nativeOut = lines(run.stdout.toString('utf8'));
  const nativeErr = lines(run.stderr.toString('utf8'));
  if (JSON.stringify(out) !== JSON.stringify(nativeOut))
    problems.push(`stdout differs:\n  module: ${JSON.stringify(out)}\n  native: ${JSON.stringify(nativeOut)}`);
  if (JSON.stringify(err) !== JSON.stringify(nativeErr))
    problems.push(`stderr differs:\n  module: ${JSON.stringify(err)}\n  native: ${JSON.stringify(nativeErr)}`);
  const nativeFiles = listNative(nativeDir);
  const moduleFiles = listModule(moduleDir);
  const names = [...new Set([...nativeFiles.keys(), ...moduleFiles.keys()])].sort();
  for (const file of names) {
    const a = moduleFiles.get(file);
    const b = nativeFiles.get(file);
    if (!a || !b) {
      problems.push(`${file}: only ${a ? 'the module' : 'native'} has it`);
      continue;
    }
    if (Object.hasOwn(files, file) && a.equals(files[file]) && b.equals(files[file])) continue;  // an input
    if (!comparable(file, a).equals(comparable(file, b))) {
      let at = 0;
      while (at < a.length && at < b.length && a[at] === b[at]) ++at;
      problems.push(`${file}: differs at byte ${at} (module ${a.length} bytes, native ${b.length})`);
    } else {
      ++fileCount;
      byteCount += a.length;
    }
  }
  fs.rmSync(nativeDir, { recursive: true, force: true });
  for (const file of names) if (moduleFiles.has(file)) m.FS.unlink(`${moduleDir}/${file}`);
  counts[group] = (counts[group] ?? 0) + 1;
  if (problems.length > 0) failures.push(`${group}: ${name} (lodrin-convert ${args.join(' ')})\n  ${problems.join('\n  ')}`);
  return run.status;
}

const read = (file) => fs.readFileSync(path.join(source, file));
const shapeSet = (dir, stem, exts = ['shp', 'shx', 'dbf']) =>
  Object.fromEntries(exts.filter((e) => fs.existsSync(path.join(dir, `${stem}.${e}`)))
    .map((e) => [`${stem}.${e}`, fs.readFileSync(path.join(dir, `${stem}.${e}`))]));
const targets = ['gcp', 'shp', 'points', 'gdal', 'odm', 'csv'];
const odmArgs = (to) => (to === 'odm' ? ['--image', 'photo.jpg', '--crs', 'EPSG:32633'] : []);

// The examples: the default target, every target, and the options that shape the output.
const examples = path.join(source, 'examples');
const gcpExample = { 'control_points.gcp': read('examples/control_points.gcp') };
for (const stem of ['roads', 'levels']) {
  const set = shapeSet(examples, stem);
  compare('examples', `${stem} default`, set, [`${stem}.shp`]);
  compare('examples', `${stem} -v`, set, ['-v', `${stem}.shp`]);
  for (const to of targets) compare('examples', `${stem} to ${to}`, set, ['--to', to, ...odmArgs(to), `${stem}.shp`]);
  compare('examples', `${stem} name field`, set, ['--all-columns', '--decimals', '6', `${stem}.shp`]);
}
compare('examples', 'gcp default', gcpExample, ['control_points.gcp']);
for (const to of targets)
  compare('examples', `gcp to ${to}`, gcpExample, ['-v', '--to', to, ...odmArgs(to), 'control_points.gcp']);
for (const opts of [['--z'], ['--keep-names', '--all-columns'], ['--z', '--keep-names', '--all-columns']])
  compare('examples', `gcp ${opts.join(' ')}`, gcpExample, [...opts, 'control_points.gcp']);
compare('examples', 'all three into a folder', { ...gcpExample, ...shapeSet(examples, 'roads') },
  ['-v', '-o', 'out', 'control_points.gcp', 'roads.shp'], { dirs: ['out'] });
// Round trips: the outputs of one call are the inputs of the next.
for (const to of ['points', 'gdal', 'csv', 'odm']) {
  const names = { points: 'control_points.points', gdal: 'control_points.gcps.txt', csv: 'control_points.csv',
    odm: 'control_points.gcp_list.txt' };
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lodrin-web-'));
  fs.writeFileSync(path.join(dir, 'control_points.gcp'), gcpExample['control_points.gcp']);
  spawnSync(native, ['--to', to, ...odmArgs(to), 'control_points.gcp'], { cwd: dir });
  const file = names[to];
  if (fs.existsSync(path.join(dir, file))) {
    const from = to === 'points' || to === 'csv' ? [] : ['--from', to];
    const image = to === 'odm' ? ['--image', 'photo.jpg'] : [];
    compare('round trips', `${to} back to gcp`, { [file]: fs.readFileSync(path.join(dir, file)) },
      ['-v', ...from, ...image, '--to', 'gcp', file]);
  } else {
    failures.push(`round trips: native wrote no ${file}`);
  }
  fs.rmSync(dir, { recursive: true, force: true });
}

// Every shape type, as pyshp writes it: with and without --all-types, to GCP and CSV.
const typesDir = fs.mkdtempSync(path.join(os.tmpdir(), 'lodrin-web-types-'));
const made = spawnSync(python, [path.join(here, 'write_shape_types.py'), typesDir]);
if (made.status !== 0) {
  failures.push(`shape types: write_shape_types.py failed: ${made.stderr}`);
} else {
  for (const file of fs.readdirSync(typesDir).filter((f) => f.endsWith('.shp')).sort()) {
    const stem = file.slice(0, -4);
    const set = shapeSet(typesDir, stem);
    compare('shape types', `${stem}`, set, ['-v', file]);
    compare('shape types', `${stem} --all-types`, set, ['-v', '--all-types', '--name-field', 'NAME', file]);
    compare('shape types', `${stem} --all-types to csv`, set, ['--all-types', '--decimals', '9', '--to', 'csv', file]);
  }
}
fs.rmSync(typesDir, { recursive: true, force: true });

// GCP files with decimal commas, with and without --strict, in both line ends.
const commaLines = [
  ';S=comma survey',
  'A1\tYes\t12,5\t-3,25\t512345,678\t6123456,789\t101,250',
  'A2\tNo\t0,0\t0,0\t-0,001\t99999999,999999\t-1,5',
  'A3\tYes\t1024\t768\t512402,75\t6123491,333\t0',
  'A4\tYes\t1,5e2\t2,25\t1,000000001\t2\t3,4',
  'A5\tYes\t7.5\t8,25\t9.125\t10,0625\t11',
];
for (const [eol, label] of [['\r\n', 'CRLF'], ['\n', 'LF']]) {
  const text = Buffer.from(commaLines.join(eol) + eol, 'latin1');
  compare('decimal comma', `${label} default`, { 'comma.gcp': text }, ['-v', 'comma.gcp']);
  compare('decimal comma', `${label} strict`, { 'comma.gcp': text }, ['--strict', 'comma.gcp']);
  for (const to of ['csv', 'points', 'gcp'])
    compare('decimal comma', `${label} to ${to}`, { 'comma.gcp': text }, ['--to', to, '--decimals', '5', 'comma.gcp']);
}

// Failures: the same status and the same words.
const cut = (bytes, n) => bytes.subarray(0, n);
const roads = shapeSet(examples, 'roads');
compare('failures', 'no such file', {}, ['missing.gcp'], { expectStatus: 1 });
compare('failures', 'unknown option', {}, ['--frobnicate', 'x.gcp'], { expectStatus: 2 });
compare('failures', 'bad --to', {}, ['--to', 'kml', 'x.gcp'], { expectStatus: 2 });
compare('failures', 'no files', {}, [], { expectStatus: 2 });
compare('failures', 'missing output folder', gcpExample, ['-o', 'nowhere', 'control_points.gcp'], { expectStatus: 2 });
compare('failures', 'own format', gcpExample, ['--to', 'gcp', 'control_points.gcp'], { expectStatus: 1 });
compare('failures', 'empty gcp', { 'empty.gcp': Buffer.alloc(0) }, ['empty.gcp'], { expectStatus: 1 });
compare('failures', 'binary gcp strict', { 'bin.gcp': Buffer.from([0, 1, 2, 255, 10, 80, 9, 89]) },
  ['--strict', 'bin.gcp']);
compare('failures', 'cut .shp', { ...roads, 'roads.shp': cut(roads['roads.shp'], 150) }, ['roads.shp']);
compare('failures', 'cut .shx', { ...roads, 'roads.shx': cut(roads['roads.shx'], 120) }, ['roads.shp']);
compare('failures', 'no .shx', { 'roads.shp': roads['roads.shp'], 'roads.dbf': roads['roads.dbf'] }, ['roads.shp']);
compare('failures', 'cut .dbf', { ...roads, 'roads.dbf': cut(roads['roads.dbf'], 40) }, ['-v', 'roads.shp']);
compare('failures', 'unknown name field', roads, ['--name-field', 'NOPE', 'roads.shp'], { expectStatus: 1 });
compare('failures', 'no clobber', { ...gcpExample, 'control_points.shp': Buffer.from('x') },
  ['--no-clobber', 'control_points.gcp'], { expectStatus: 1 });
compare('failures', 'a folder at the output', gcpExample, ['control_points.gcp'], { dirs: ['control_points.shp'] });
compare('failures', 'two inputs, one output', { 'a.gcp': gcpExample['control_points.gcp'] },
  ['--to', 'csv', 'a.gcp', 'a.gcp']);
compare('failures', 'odm without image', gcpExample, ['--to', 'odm', 'control_points.gcp']);
compare('failures', 'one good, one bad', { ...gcpExample, 'bad.gcp': Buffer.alloc(0) },
  ['-v', 'control_points.gcp', 'bad.gcp'], { expectStatus: 1 });
compare('failures', 'help', {}, ['--help'], { expectStatus: 0 });
compare('failures', 'version', {}, ['--version'], { expectStatus: 0 });

// Lazy inputs (putLazyFile): what the file system does with them besides reading them through.
{
  const problems = [];
  const dir = '/work/lazy';
  m.FS.mkdirTree(dir);
  const bytes = Buffer.from('0123456789abcdefghij');
  const calls = () => ({ count: 0, bytes: 0 });
  const check = (what, ok) => {
    if (!ok) problems.push(what);
    counts['lazy files'] = (counts['lazy files'] ?? 0) + 1;
  };
  // Its size and bytes, read through readAt.
  let c = calls();
  putLazy(`${dir}/a`, bytes, c);
  check('stat gives the size', m.FS.stat(`${dir}/a`).size === bytes.length);
  check('the bytes read back', Buffer.from(m.FS.readFile(`${dir}/a`)).equals(bytes) && c.count > 0);
  // A write into it changes a copy of all of its bytes; readAt is not asked again.
  const stream = m.FS.open(`${dir}/a`, 'r+');
  m.FS.write(stream, Buffer.from('XY'), 0, 2, 3);
  m.FS.close(stream);
  c.count = 0;
  check('a write lands among its bytes', Buffer.from(m.FS.readFile(`${dir}/a`)).toString() === '012XY56789abcdefghij');
  check('a written file is read no more through readAt', c.count === 0);
  // Shortened to 5 bytes: its first 5.
  c = calls();
  putLazy(`${dir}/b`, bytes, c);
  m.FS.truncate(`${dir}/b`, 5);
  check('a truncation keeps the first bytes', Buffer.from(m.FS.readFile(`${dir}/b`)).toString() === '01234');
  // Written over, as an output opened over it is: no byte of it is read.
  c = calls();
  putLazy(`${dir}/c`, bytes, c);
  m.FS.writeFile(`${dir}/c`, 'new');
  check('written over, nothing read', c.count === 0 && Buffer.from(m.FS.readFile(`${dir}/c`)).toString() === 'new');
  // A readAt that answers more bytes than asked for is an I/O error, not bytes out of nowhere.
  m.putLazyFile(`${dir}/d`, 10, () => 11);
  let error = null;
  try {
    m.FS.readFile(`${dir}/d`);
  } catch (e) {
    error = e;
  }
  check('a count beyond the view is an I/O error', error instanceof m.FS.ErrnoError);
  for (const name of m.FS.readdir(dir)) if (name !== '.' && name !== '..') m.FS.unlink(`${dir}/${name}`);
  if (problems.length > 0) failures.push(`lazy files:\n  ${problems.join('\n  ')}`);
}
// An older output put lazily is overwritten by the conversion as on disk.
compare('lazy files', 'outputs over lazy inputs', { ...gcpExample, 'control_points.shp': Buffer.from('old'),
  'control_points.shx': Buffer.alloc(300, 7) }, ['-v', 'control_points.gcp'], { way: 'lazy', expectStatus: 0 });

// A lazy input whose reads fail (a File changed on disk since it was chosen: the browser refuses
// to read it) fails as an unreadable file does: status 1, "Cannot read ..." on stderr, and the
// module goes on converting. Not compared with native, which has no such file.
{
  const notReadable = () => {
    const e = new Error('The requested file could not be read');
    e.name = 'NotReadableError';
    throw e;
  };
  const lines = [];
  for (let i = 0; i < 40000; ++i) lines.push(`P${i}\tYes\t${i % 900}.5\t${i % 700}.25\t${500000 + i}.125\t${6100000 + i}.5\t0`);
  const bigGcp = Buffer.from(lines.join('\n') + '\n');
  const cases = [
    ['gcp unreadable from the start', { 'u.gcp': [bigGcp, notReadable] }, ['u.gcp'], /Cannot read .*u\.gcp/],
    // Past the line reader's first window: the points before it were read.
    ['gcp unreadable midway', { 'u.gcp': [bigGcp, (pos) => pos >= 300000 ? notReadable() : null] }, ['u.gcp'],
      /Cannot read .*u\.gcp/],
    // Mapped files: the .shp and the .dbf of a shape set (the table read for its columns).
    ['.shp unreadable', { ...Object.fromEntries(Object.entries(roads).map(([k, v]) => [k, [v]])),
      'roads.shp': [roads['roads.shp'], notReadable] }, ['roads.shp'], /roads\.shp: Cannot open .*I\/O error/],
    ['.dbf unreadable', { ...Object.fromEntries(Object.entries(roads).map(([k, v]) => [k, [v]])),
      'roads.dbf': [roads['roads.dbf'], notReadable] }, ['--all-columns', 'roads.shp'], /Cannot (read|open) .*I\/O error/],
  ];
  for (const [name, files, args, says] of cases) {
    const dir = `/work/unreadable${++caseNumber}`;
    m.FS.mkdirTree(dir);
    for (const [file, [bytes, fail]] of Object.entries(files)) putLazy(`${dir}/${file}`, bytes, null, fail);
    out = [];
    err = [];
    m.FS.chdir(dir);
    let status;
    try {
      status = m.lodrinConvert(args);
    } catch (e) {
      status = `an exception: ${e}`;
    }
    m.FS.chdir('/');
    if (status !== 1 || !err.some((line) => says.test(line)))
      failures.push(`failures: ${name}: exit status ${status}, stderr ${JSON.stringify(err)}`);
    for (const file of m.FS.readdir(dir)) if (file !== '.' && file !== '..') m.FS.unlink(`${dir}/${file}`);
    counts.failures += 1;
  }
}

// A large file, generated here: 400,000 points, with the page's progress reported on the way.
const bigPoints = 400000;
const big = [];
for (let i = 0; i < bigPoints; ++i) {
  const x = 500000 + ((i * 7919) % 100000) / 1000 + i * 0.001;
  const y = 6100000 + ((i * 104729) % 1000000) / 1000;
  big.push(`P${i}\t${i % 17 === 0 ? 'No' : 'Yes'}\t${(i % 4000) / 4}\t${(i % 3000) / 8}\t${x.toFixed(3)}\t${y.toFixed(3)}\t${(i % 977) / 10}`);
}
const bigText = Buffer.from(big.join('\r\n') + '\r\n');
let progressCalls = 0;
let lastProgress = null;
m.onProgress = (done, total) => {
  ++progressCalls;
  lastProgress = [done, total];
};
compare('large', `${bigPoints} points to a point set`, { 'big.gcp': bigText }, ['-v', '--z', '--keep-names', 'big.gcp'],
  { expectStatus: 0 });
if (progressCalls === 0 || !lastProgress || lastProgress[0] !== lastProgress[1] || progressCalls > 1000)
  failures.push(`large: progress reported ${progressCalls} times, last ${JSON.stringify(lastProgress)}`);
m.onProgress = undefined;
compare('large', `${bigPoints} points to csv`, { 'big.gcp': bigText }, ['--to', 'csv', 'big.gcp'], { expectStatus: 0 });

// Inputs in the module's memory (putFile) are freed once removed or replaced: over many rounds
// of put, convert, remove, the module's memory stays as large as after the first.
{
  const text = Buffer.from(big.slice(0, 100000).join('\n') + '\n');
  const dir = '/work/rounds';
  m.FS.mkdirTree(dir);
  m.FS.chdir(dir);
  let firstCsv = null;
  let heapAfterFirst = 0;
  const problems = [];
  for (let round = 0; round < 12; ++round) {
    // Odd rounds remove the last round's input first; even rounds put the new one over it.
    if (round % 2 === 1) m.FS.unlink(`${dir}/r.gcp`);
    m.putFile(`${dir}/r.gcp`, text);
    out = [];
    err = [];
    const status = m.lodrinConvert(['-q', '--to', 'csv', 'r.gcp']);
    const csv = Buffer.from(m.fileBytes(`${dir}/r.csv`));
    if (status !== 0 || err.length > 0) problems.push(`round ${round}: exit status ${status}, ${err.join(' ')}`);
    if (round === 0) {
      firstCsv = csv;
      heapAfterFirst = m.HEAP8.length;
    } else if (!csv.equals(firstCsv)) {
      problems.push(`round ${round}: r.csv differs from the first round's`);
    }
    m.FS.unlink(`${dir}/r.csv`);
  }
  m.FS.chdir('/');
  // Twelve kept copies of the 5 MB input would add 60 MB.
  if (m.HEAP8.length > heapAfterFirst + (8 << 20))
    problems.push(`the module's memory grew from ${heapAfterFirst} to ${m.HEAP8.length} bytes`);
  counts['module files'] = 1;
  if (problems.length > 0) failures.push(`module files: inputs put, converted and removed 12 times\n  ${problems.join('\n  ')}`);
}

// Lazy inputs that the readers map (a shape set's files) are read whole once, into a block that
// the next conversion's mappings share, and freed with the file: over rounds of put lazily,
// convert twice, remove, the module's memory stays as large as after the first.
{
  const dir = '/work/lazy-rounds';
  m.FS.mkdirTree(dir);
  m.FS.chdir(dir);
  m.FS.writeFile(`${dir}/p.gcp`, Buffer.from(big.slice(0, 100000).join('\n') + '\n'));
  const problems = [];
  if (m.lodrinConvert(['-q', '--to', 'shp', 'p.gcp']) !== 0) problems.push('no point set to start from');
  m.FS.unlink(`${dir}/p.gcp`);
  const set = {};
  for (const name of m.FS.readdir(dir)) {
    if (name === '.' || name === '..') continue;
    set[name] = Buffer.from(m.fileBytes(`${dir}/${name}`));
    m.FS.unlink(`${dir}/${name}`);
  }
  if (Object.keys(set).length !== 3) problems.push(`the point set is ${Object.keys(set).join(', ')}`);
  let firstCsv = null;
  let heapAfterFirst = 0;
  for (let round = 0; round < 12 && problems.length === 0; ++round) {
    // Odd rounds remove the last round's inputs first; even rounds put the new ones over them.
    const calls = {};
    for (const [name, bytes] of Object.entries(set)) {
      if (round % 2 === 1) m.FS.unlink(`${dir}/${name}`);
      calls[name] = { count: 0, bytes: 0 };
      putLazy(`${dir}/${name}`, bytes, calls[name]);
    }
    for (const pass of [1, 2]) {
      err = [];
      const status = m.lodrinConvert(['-q', '--all-columns', '--to', 'csv', 'p.shp']);
      const csv = Buffer.from(m.fileBytes(`${dir}/p.csv`));
      if (status !== 0 || err.length > 0) problems.push(`round ${round}, pass ${pass}: exit status ${status}, ${err.join(' ')}`);
      if (!firstCsv) {
        firstCsv = csv;
      } else if (!csv.equals(firstCsv)) {
        problems.push(`round ${round}, pass ${pass}: p.csv differs from the first one`);
      }
      m.FS.unlink(`${dir}/p.csv`);
      if (pass === 1) {
        for (const [name, c] of Object.entries(calls)) {
          if (c.bytes !== set[name].length) problems.push(`round ${round}: ${name} read ${c.bytes} bytes of ${set[name].length}`);
          c.count = 0;
        }
      }
    }
    // The second conversion mapped the blocks the first one read.
    for (const [name, c] of Object.entries(calls)) if (c.count > 0) problems.push(`round ${round}: ${name} read again`);
    if (round === 0) heapAfterFirst = m.HEAP8.length;
  }
  for (const name of Object.keys(set)) m.FS.unlink(`${dir}/${name}`);
  m.FS.chdir('/');
  // Twelve kept copies of the 4.5 MB set would add over 50 MB.
  if (m.HEAP8.length > heapAfterFirst + (8 << 20))
    problems.push(`the module's memory grew from ${heapAfterFirst} to ${m.HEAP8.length} bytes`);
  counts['module files'] += 1;
  if (problems.length > 0) failures.push(`module files: a lazy shape set put, converted twice and removed 12 times\n  ${problems.join('\n  ')}`);
}

const total = Object.values(counts).reduce((a, b) => a + b, 0);
console.log(`node: ${total} cases against ${path.relative(process.cwd(), native)}: ` +
  Object.entries(counts).map(([g, n]) => `${g} ${n}`).join(', '));
console.log(`node: ${fileCount} output files equal byte for byte (${byteCount} bytes); ` +
  `progress reported ${progressCalls} times for the large file`);
if (failures.length > 0) {
  console.error(`node: ${failures.length} cases differ:\n${failures.join('\n')}`);
  process.exit(1);
}
