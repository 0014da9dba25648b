// The page's sound, on the browser's audio thread: the music player (a small WebAssembly
// program of its own, apps/quorvel/worklet_player.cpp) runs here and keeps its ring of 16
// blocks of 1024 frames filled, rendering each block again as soon as it has been played, as
// the player's output thread does for a sound device on the other builds. The frames played
// since the music started are the play position. Nothing is shared with the page: it sends
// commands through the node's port (start with the module's bytes, stop, pause, resume,
// volume) and hears the position back about ten times a second, so this works wherever the
// page is served from, also without cross-origin isolation and from the file system, and
// plays on while the page is hidden.
const blockFrames = 1024, loopBlocks = 16;
const checkFrames = 441000;  // the first 10 s after a start are summed for the page's tests
const reportFrames = 4096;

class QuorvelPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.player);
    // The player calls out for nothing it needs: its C library's file calls (for modules
    // read from files, never here) answer "not supported", the note of memory growth
    // nothing (the ring is looked up afresh when the memory changes).
    const imports = {};
    for (const i of WebAssembly.Module.imports(module)) {
      if (i.kind !== "function") continue;
      const unsupported = i.module === "wasi_snapshot_preview1" ? 52 : -52;  // ENOSYS
      const answer = i.name === "emscripten_notify_memory_growth" ? () => {}
                   : i.name === "proc_exit" ? () => { throw new Error("the player ended"); } : () => unsupported;
      (imports[i.module] = imports[i.module] || {})[i.name] = answer;
    }
    this.player = new WebAssembly.Instance(module, imports).exports;
    if (this.player._initialize) this.player._initialize();
    this.memory = null;
    this.ring = null;
    this.playing = false;
    this.paused = false;
    this.block = 0;     // the ring block being played
    this.inBlock = 0;   // frames of it played
    this.played = 0;    // frames played since the music started: the play position
    this.reported = 0;
    this.starts = 0;
    this.checksum = 0x811c9dc5;  // FNV-1a over the first checkFrames frames' 16-bit samples
    this.checked = 0;
    this.port.onmessage = (e) => this.command(e.data);
  }

  // The ring as 16-bit samples, seen afresh whenever the player's memory has grown.
  ringSamples() {
    if (this.memory !== this.player.memory.buffer) {
      this.memory = this.player.memory.buffer;
      this.ring = new Int16Array(this.memory, this.player.playerRing(), loopBlocks * blockFrames * 2);
    }
    return this.ring;
  }

  command(m) {
    if (m.command === "start") {
      const at = this.player.playerModuleBuffer(m.bytes.length);
      if (at) new Uint8Array(this.player.memory.buffer, at, m.bytes.length).set(m.bytes);
      this.playing = at !== 0 && this.player.playerStart(m.mode) === 1;
      this.memory = null;
      this.block = this.inBlock = this.played = this.reported = this.checked = 0;
      this.checksum = 0x811c9dc5;
      if (this.playing) this.starts++;
    } else if (m.command === "stop") {
      this.playing = false;
      this.player.playerStop();
    } else if (m.command === "pause") {
      this.paused = true;
    } else if (m.command === "resume") {
      this.paused = false;
    } else if (m.command === "volume") {
      this.player.playerSetVolume(m.value);
    }
    this.report();
  }

  report() {
    this.reported = this.played;
    this.port.postMessage({ playing: this.playing, paused: this.paused, played: this.played, starts: this.starts,
                            checksum: this.checksum >>> 0, checked: this.checked });
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    if (!this.playing || this.paused) {
      left.fill(0);
      right.fill(0);
      return true;
    }
    let ring = this.ringSamples();
    for (let i = 0; i < left.length; i++) {
      const at = (this.block * blockFrames + this.inBlock) * 2;
      const l = ring[at], r = ring[at + 1];
      left[i] = l / 32768;
      right[i] = r / 32768;
      if (this.checked < checkFrames) {
        this.checksum = Math.imul(this.checksum ^ (l & 0xFFFF), 16777619);
        this.checksum = Math.imul(this.checksum ^ (r & 0xFFFF), 16777619);
        this.checked++;
      }
      if (++this.inBlock === blockFrames) {
        // The block is played: the player renders the next one into its place.
        this.inBlock = 0;
        this.player.playerRenderBlock();
        ring = this.ringSamples();
        this.block = (this.block + 1) % loopBlocks;
      }
    }
    this.played += left.length;
    if (this.played - this.reported >= reportFrames) this.report();
    return true;
  }
}

registerProcessor("quorvel-player", QuorvelPlayer);
