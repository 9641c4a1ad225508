// The module's interface to the page's worker and to the node tests (appended to the module):
//   Module.putFile('/work/roads.shp', bytes);   // an input, kept in the module's own memory
//   const status = Module.lodrinConvert(['--to', 'gcp', '/work/roads.shp']);
//   Module.putLazyFile('/work/big.gcp', size, readAt);   // an input read where it is, on demand
//   const gcp = Module.fileBytes('/work/roads.gcp');   // an output's bytes, not copied
//   const rows = Module.formatRows();   // the format registry's rows: [{name, kind, ...}, ...]
// lodrinConvert runs lodrin-convert with these arguments, as often as asked, and returns its
// exit status; its stdout and stderr lines go to Module.print and Module.printErr.
Module['lodrinConvert'] = function (args) {
  var stack = stackSave();
  try {
    return callMain(args.map(String));
  } finally {
    // Lines without their newline yet go out now; the arguments' stack space is given back.
    _fflush(0);
    stackRestore(stack);
    freeLeftBlocks();
  }
};

// The rows of the format registry (formats/FormatRegistry.h), in its order: name, kind,
// extensions, ending (empty: not written) and defaultTarget (a name) of each format.
Module['formatRows'] = function () {
  return JSON.parse(UTF8ToString(_lodrin_format_rows()));
};

// ---- Inputs in the module's memory ----
// A file put here with putFile keeps its bytes in a block of the module's own memory, and the
// in-memory file reads them from there. Mapping such a file (platform/web/mapped_file.cpp asks
// lodrinResidentBlock) then takes the block as it is instead of copying the whole file into the
// module: one copy of a large input less, and half the memory.
var residentFiles = [];

// bytes: a Uint8Array. Where the module's memory has no room, the file is an ordinary in-memory
// file, which is mapped by copying (and fails there as it would have).
Module['putFile'] = function (path, bytes) {
  freeLeftBlocks();
  var block = bytes.length > 0 ? _malloc(bytes.length) : 0;
  if (!block) {
    FS.writeFile(path, bytes);
    return;
  }
  HEAPU8.set(bytes, block);
  FS.writeFile(path, new Uint8Array(0));
  makeResident(FS.lookupPath(path).node, block, bytes.length);
};

// Makes the in-memory file node read its size bytes from block, which it owns from now on.
function makeResident(node, block, size) {
  node.usedBytes = size;
  node.lodrinBlock = block;
  node.lodrinBlockSize = size;
  // A view made at each use: the module's memory is a new buffer after it grows.
  Object.defineProperty(node, 'contents', {
    configurable: true, enumerable: true,
    get: function () { return HEAPU8.subarray(block, block + size); },
    // The file system gives the file new storage (a write past its end, a truncation): the file
    // leaves the block, which is freed once no call of the module can still have it mapped.
    set: function (value) {
      Object.defineProperty(node, 'contents', { value: value, writable: true, configurable: true, enumerable: true });
      node.lodrinBlock = 0;
    },
  });
  residentFiles.push({ node: node, block: block });
}

// ---- Inputs read where they are ----
// A file put here with putLazyFile has only its size in the module; each read asks
// readAt(position, view) for the bytes from position, which fills the Uint8Array view (a part of
// the module's memory or any other array) and returns how many it wrote. The page's worker reads
// a File's slices so, and nothing is copied whole that no reader maps. A readAt that throws (the
// File changed on disk since it was chosen) is an I/O error of that read for the C++ side.
// The first mapping of the file reads it whole, once, into a block of the module's memory, where
// it then stays as a file put with putFile. A write, or a truncation other than to nothing, does
// the same first and then changes that copy, as native writes change a file given as input: an
// output that lands on an input's name overwrites it there as it does on disk (truncation to
// nothing, as an output opened over it does, reads no byte).
Module['putLazyFile'] = function (path, size, readAt) {
  freeLeftBlocks();
  FS.writeFile(path, new Uint8Array(0));
  var node = FS.lookupPath(path).node;
  node.usedBytes = size;
  node.lodrinReadAt = readAt;
  node.node_ops = lazyNodeOps;
  node.stream_ops = lazyStreamOps;
};

// Reads up to length bytes at position into view's buffer from offset; the count read. view is
// whatever the file system reads into (HEAP8 for the C++ side's reads, a signed view).
function readLazy(node, view, offset, length, position) {
  var size = Math.min(length, node.usedBytes - position);
  if (size <= 0) return 0;
  var into = view.buffer ? new Uint8Array(view.buffer, view.byteOffset + offset, size) : new Uint8Array(size);
  var got;
  try {
    got = node.lodrinReadAt(position, into);
  } catch (e) {
    throw new FS.ErrnoError(ERRNO_CODES.EIO);
  }
  if (typeof got !== 'number' || !(got >= 0 && got <= size) || got !== Math.floor(got))
    throw new FS.ErrnoError(ERRNO_CODES.EIO);
  if (!view.buffer) for (var i = 0; i < got; i++) view[offset + i] = into[i];
  return got;
}

// Reads all of the lazy file's bytes into view from offset, in pieces (a File's slice is a new
// buffer of its size before it is copied); EIO when the file is shorter than it was.
function readWhole(node, view, offset) {
  var size = node.usedBytes;
  var piece = 8 << 20;
  for (var done = 0; done < size;) {
    var got = readLazy(node, view, offset + done, Math.min(piece, size - done), done);
    if (got === 0) throw new FS.ErrnoError(ERRNO_CODES.EIO);
    done += got;
  }
}

// Reads the whole lazy file into a new block of the module's memory and makes it resident there.
// The block, or 0 when there is no room or the file's bytes cannot all be read (its reader then
// reads it through readAt as before, and fails there with the read's own error).
function settleLazy(node) {
  var size = node.usedBytes;
  var block = size > 0 ? _malloc(size) : 0;
  if (!block) return 0;
  try {
    readWhole(node, HEAPU8, block);
  } catch (e) {
    _free(block);
    return 0;
  }
  leaveLazy(node);
  makeResident(node, block, size);
  return block;
}

// The node becomes an ordinary in-memory file (of no bytes until it is given some).
function leaveLazy(node) {
  delete node.lodrinReadAt;
  node.contents = null;
  node.usedBytes = 0;
  node.node_ops = MEMFS.ops_table.file.node;
  node.stream_ops = MEMFS.ops_table.file.stream;
}

// For writes, truncations and mappings through the file system: the file's bytes in the module.
function settleForChange(node) {
  if (!node.lodrinReadAt) return;
  if (settleLazy(node)) return;
  // No room in the module's memory: an ordinary in-memory file of its bytes, or the read's error.
  var copy = new Uint8Array(node.usedBytes);
  readWhole(node, copy, 0);
  leaveLazy(node);
  node.contents = copy;
  node.usedBytes = copy.length;
}

var lazyNodeOps = {
  getattr: function (node) { return MEMFS.node_ops.getattr(node); },
  setattr: function (node, attr) {
    if (attr.size === 0 && node.lodrinReadAt) leaveLazy(node);
    else if (attr.size !== undefined) settleForChange(node);
    return MEMFS.node_ops.setattr(node, attr);
  },
};

// A stream keeps the operations its file had when it was opened: each one serves a file that has
// left the lazy state since as the ordinary file it is now.
var lazyStreamOps = {
  read: function (stream, buffer, offset, length, position) {
    if (!stream.node.lodrinReadAt) return MEMFS.stream_ops.read(stream, buffer, offset, length, position);
    return readLazy(stream.node, buffer, offset, length, position);
  },
  write: function (stream, buffer, offset, length, position, canOwn) {
    if (length > 0) settleForChange(stream.node);
    return MEMFS.stream_ops.write(stream, buffer, offset, length, position, canOwn);
  },
  llseek: function (stream, offset, whence) { return MEMFS.stream_ops.llseek(stream, offset, whence); },
  allocate: function (stream, offset, length) {
    settleForChange(stream.node);
    return MEMFS.stream_ops.allocate(stream, offset, length);
  },
  mmap: function (stream, address, length, position, prot, flags) {
    settleForChange(stream.node);
    return MEMFS.stream_ops.mmap(stream, address, length, position, prot, flags);
  },
  msync: function (stream, buffer, offset, length, flags) {
    return MEMFS.stream_ops.msync(stream, buffer, offset, length, flags);
  },
};

// The block of the open file fd when its bytes are in it whole; 0 otherwise. A lazy file is read
// into a block here, once: its later mappings share that block.
function lodrinResidentBlock(fd) {
  var stream = FS.getStream(fd);
  var node = stream && stream.node;
  if (node && node.lodrinReadAt) return settleLazy(node);
  return node && node.lodrinBlock && node.usedBytes === node.lodrinBlockSize ? node.lodrinBlock : 0;
}
Module['lodrinResidentBlock'] = lodrinResidentBlock;

// Frees the blocks of files that left them or are no longer in any folder. Called only between
// conversions, when no mapping of the module can point into them.
function freeLeftBlocks() {
  residentFiles = residentFiles.filter(function (entry) {
    var node = entry.node;
    var linked = node.parent && node.parent.contents && node.parent.contents[node.name] === node;
    if (node.lodrinBlock === entry.block && linked) return true;
    if (node.lodrinBlock === entry.block) {
      // Removed while resident: a descriptor left open on it reads an empty file, never freed memory.
      node.contents = null;
      node.usedBytes = 0;
    }
    _free(entry.block);
    return false;
  });
}

// ---- Outputs ----
// An output's bytes as a view of the in-memory file, without a copy; valid until the file
// changes or the next conversion. Of a lazy input, its bytes read into a new array.
Module['fileBytes'] = function (path) {
  var node = FS.lookupPath(path).node;
  if (node.lodrinReadAt) return FS.readFile(path);
  return MEMFS.getFileDataAsTypedArray(node);
};

// A file that grows by writes past its end: from 1 MiB on, its storage is a resizable buffer
// that grows in place, so only the bytes written are ever touched; the file system's own rule
// (an eighth more beyond 1 MiB, copied each time) copies a file of tens of megabytes some thirty
// times while it is written. Where the engine has no resizable buffers, or refuses so large a
// reservation, the storage doubles and is copied.
var kGrowInPlaceFrom = 1 << 20;

function growableStorage(capacity) {
  if (capacity < kGrowInPlaceFrom) return null;
  try {
    var buffer = new ArrayBuffer(capacity, { maxByteLength: Math.max(capacity * 8, 1 << 30) });
    return buffer.resizable ? new Uint8Array(buffer) : null;
  } catch (e) {
    return null;
  }
}

MEMFS.expandFileStorage = function (node, newCapacity) {
  var contents = node.contents;
  var previous = contents ? contents.length : 0;
  if (previous >= newCapacity) return;
  var capacity = Math.max(newCapacity, previous * 2, 256);
  if (contents && contents === node.lodrinGrowing && capacity <= contents.buffer.maxByteLength) {
    contents.buffer.resize(capacity);  // the view follows the buffer's length
    return;
  }
  var storage = growableStorage(capacity) || new Uint8Array(capacity);
  if (node.usedBytes > 0) storage.set(contents.subarray(0, node.usedBytes), 0);
  node.contents = storage;
  node.lodrinGrowing = storage.buffer.resizable ? storage : null;
};
