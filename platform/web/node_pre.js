// Node has fetch, which cannot read the .wasm beside the script from a plain path: with
// fetch hidden the runtime reads the file from disk instead.
var fetch;
