// Node has fetch, which cannot read the .wasm beside the script from a plain path: with
// fetch hidden the runtime reads the file from disk instead.
var fetch;

// Node's raw file system cuts each part of a path to 255 characters before it opens it, so
// a longer name would read or write another file. Such a name is refused, as the system
// refuses it to the native programs: a part longer than 255 bytes is too long (ENAMETOOLONG).
Module["preRun"] = [].concat(Module["preRun"] || [], function () {
  var open = FS.open;
  FS.open = function (path) {
    if (typeof path == "string" && path.split("/").some(function (part) { return Buffer.byteLength(part) > 255; }))
      throw new FS.ErrnoError(37);
    return open.apply(this, arguments);
  };
});
