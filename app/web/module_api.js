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
