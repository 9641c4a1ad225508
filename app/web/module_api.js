// The module's interface to the page's worker and to the node tests (appended to the module):
//   Module.putFile('/work/roads.shp', bytes);   // an input, kept in the module's own memory
//   const status = Module.lodrinConvert(['--to', 'gcp', '/work/roads.shp']);
//   const gcp = Module.fileBytes('/work/roads.gcp');   // an output's bytes, not copied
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

// ---- Inputs in the module's memory ----
// A file put here with putFile keeps its bytes in a block of the module's own memory, and the
// in-memory file reads them from there. Mapping such a file (platform/web/mapped_file.cpp asks
// lodrinResidentBlock) then takes the block as it is instead of copying the whole file into the
// module: one copy of a large input less, and half the memory.
var residentFiles = [];

// bytes: a Uint8Array; or the file's size, with fill(view) writing its bytes into the view
// (node reads a file straight into it). Where the module's memory has no room, the file is an
// ordinary in-memory file, which is mapped by copying (and fails there as it would have).
Module['putFile'] = function (path, bytes, fill) {
  freeLeftBlocks();
  var size = typeof bytes === 'number' ? bytes : bytes.length;
  var block = size > 0 ? _malloc(size) : 0;
  if (!block) {
    var copy = new Uint8Array(size);
    if (typeof bytes === 'number') fill(copy); else copy.set(bytes);
    FS.writeFile(path, copy, { canOwn: true });
    return;
  }
  if (typeof bytes === 'number') fill(HEAPU8.subarray(block, block + size)); else HEAPU8.set(bytes, block);
  FS.writeFile(path, new Uint8Array(0));
  var node = FS.lookupPath(path).node;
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
};

// The block of the open file fd when its bytes are still in it whole; 0 otherwise.
function lodrinResidentBlock(fd) {
  var stream = FS.getStream(fd);
  var node = stream && stream.node;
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
// changes or the next conversion.
Module['fileBytes'] = function (path) {
  return MEMFS.getFileDataAsTypedArray(FS.lookupPath(path).node);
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
