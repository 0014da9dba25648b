// The sound device's player on the browser's audio thread: it reads the loop of 16 blocks
// straight from the program's shared memory, wait-free, and counts the bytes it has
// consumed. The layout of the control record is the one in audio.cpp.
const controlQueued = 2, controlPaused = 3, controlGeneration = 4, controlUnderruns = 5;
const controlBuffer = 6, controlBytes = 7, controlMarked = 8;
const blockBytes = 4096, loopBlocks = 16;

class QuorvelLoop extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const memory = options.processorOptions.memory;
    const address = options.processorOptions.control;
    this.words = new Int32Array(memory, address, controlMarked + loopBlocks);
    this.position = new BigInt64Array(memory, address, 1);
    this.samples = new Int16Array(memory);
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const frames = left.length;
    const words = this.words;
    const generation = Atomics.load(words, controlGeneration);
    const start = (Atomics.load(words, controlBuffer) >>> 0) >> 1;
    const bytes = Atomics.load(words, controlBytes) >>> 0;
    if (!Atomics.load(words, controlQueued) || Atomics.load(words, controlPaused) || bytes === 0) {
      left.fill(0);
      right.fill(0);
      return true;
    }
    const before = Atomics.load(this.position, 0);
    let offset = Number(before % BigInt(bytes));
    for (let i = 0; i < frames; i++) {
      const inBlock = offset % blockBytes;
      const block = (offset - inBlock) / blockBytes;
      // A block that starts without having been refilled since it last played is an underrun.
      if (inBlock === 0 && Atomics.load(words, controlMarked + block) === 0) Atomics.add(words, controlUnderruns, 1);
      const sample = start + (offset >> 1);
      left[i] = this.samples[sample] / 32768;
      right[i] = this.samples[sample + 1] / 32768;
      offset += 4;
      if (offset % blockBytes === 0) Atomics.store(words, controlMarked + block, 0);
      if (offset === bytes) offset = 0;
    }
    // A reset or a new queue while this ran makes the count stale: it is dropped.
    if (Atomics.load(words, controlGeneration) === generation)
      Atomics.compareExchange(this.position, 0, before, before + BigInt(frames * 4));
    return true;
  }
}

registerProcessor("quorvel-loop", QuorvelLoop);
