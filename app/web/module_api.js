// The module's interface to the page's worker and to the node tests (appended to the module):
//   const status = Module.lodrinConvert(['--to', 'gcp', '/work/roads.shp']);
// runs lodrin-convert with these arguments, as often as asked, and returns its exit status;
// its stdout and stderr lines go to Module.print and Module.printErr.
Module['lodrinConvert'] = function (args) {
  var stack = stackSave();
  try {
    return callMain(args.map(String));
  } finally {
    // Lines without their newline yet go out now; the arguments' stack space is given back.
    _fflush(0);
    stackRestore(stack);
  }
};

// An in-memory file that grows by a write past its end gets room for twice its size: the file
// system's own rule adds an eighth beyond 1 MiB, which copies a file of tens of megabytes some
// thirty times while it is written.
MEMFS.expandFileStorage = function (node, newCapacity) {
  var previous = node.contents ? node.contents.length : 0;
  if (previous >= newCapacity) return;
  newCapacity = Math.max(newCapacity, previous * 2, 256);
  var old = node.contents;
  node.contents = new Uint8Array(newCapacity);
  if (node.usedBytes > 0) node.contents.set(old.subarray(0, node.usedBytes), 0);
};
