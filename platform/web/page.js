// The page's side of the browser backend: the question dialog, the canvas and its scaling,
// the page's key, mouse and visibility events queued for the message pump (window.cpp), the
// audio context and the worklet node that plays the sound device's loop (audio.cpp). This
// file runs before the program starts; the player's worker loads it too, and skips it.
var quorvelPage = (function () {
  if (typeof document === "undefined") return null;

  var page = {
    canvas: document.getElementById("screen"),
    events: [],
    held: {},       // virtual-key codes down now, released if the canvas loses the keyboard
    width: 0,
    height: 0,
    image: null,
    pixels: null,
    context2d: null,
    audioContext: null,
    worklet: null,  // the promise of the worklet's module
    workletLoaded: false,
    node: null,
    control: 0,     // address of the sound device's control record
    fullScreenAsked: false,
    frames: 0,
    timing: {},     // milliseconds since the page started loading
  };

  if (typeof SharedArrayBuffer === "undefined" || !self.crossOriginIsolated) {
    var note = document.getElementById("loading");
    if (note) note.textContent = "This page needs its server's cross-origin isolation headers " +
      "(Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy: require-corp); " +
      "tools/serve-web sends them.";
  }

  // KeyboardEvent.code to the virtual-key codes the program polls.
  var namedKeys = {
    Escape: 27, Enter: 13, NumpadEnter: 13, Space: 32, PageUp: 33, PageDown: 34, End: 35, Home: 36,
    ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40,
  };
  function virtualKey(code) {
    if (code in namedKeys) return namedKeys[code];
    var m = /^F([1-9]|1[0-2])$/.exec(code);
    if (m) return 111 + Number(m[1]);
    m = /^Key([A-Z])$/.exec(code);
    if (m) return m[1].charCodeAt(0);
    m = /^Digit([0-9])$/.exec(code);
    if (m) return 48 + Number(m[1]);
    return -1;
  }
  // The browser's own actions for these are suppressed while the canvas has the keyboard:
  // Space and Page Up/Down, Home, End, the arrows (scrolling), F1 to F11 (help, find,
  // reload, full screen, ...).
  function ownKey(vk) { return vk === 32 || (vk >= 33 && vk <= 40) || (vk >= 112 && vk <= 122); }

  function queue(kind, a, b) { page.events.push([kind, a || 0, b || 0]); }

  function framePoint(e) {
    var r = page.canvas.getBoundingClientRect();
    var x = Math.floor((e.clientX - r.left) * page.width / r.width);
    var y = Math.floor((e.clientY - r.top) * page.height / r.height);
    return [Math.min(Math.max(x, 0), page.width - 1), Math.min(Math.max(y, 0), page.height - 1)];
  }

  // The largest whole multiple of the frame, in device pixels, that fits the page; a page
  // smaller than the frame gets it scaled down to fit.
  page.fit = function () {
    if (!page.width) return;
    var ratio = window.devicePixelRatio || 1;
    var k = Math.floor(Math.min(window.innerWidth * ratio / page.width, window.innerHeight * ratio / page.height));
    var w, h;
    if (k >= 1) {
      w = page.width * k / ratio;
      h = page.height * k / ratio;
    } else {
      var f = Math.min(window.innerWidth / page.width, window.innerHeight / page.height);
      w = page.width * f;
      h = page.height * f;
    }
    page.canvas.style.width = w + "px";
    page.canvas.style.height = h + "px";
  };

  // Sound may start only from a click or a key: the question's answer is one.
  page.startAudio = function () {
    if (!page.worklet) {
      try {
        page.audioContext = new AudioContext({ sampleRate: 44100, latencyHint: "playback" });
      } catch (e) {
        page.audioContext = null;
      }
      if (page.audioContext && page.audioContext.audioWorklet) {
        page.worklet = page.audioContext.audioWorklet.addModule("worklet.js").then(function () {
          page.workletLoaded = true;
        });
      } else {
        page.worklet = Promise.reject(new Error("no audio worklet"));
      }
      page.worklet.catch(function () {});
    }
    if (page.audioContext && page.audioContext.state === "suspended") page.audioContext.resume();
    return page.worklet;
  };

  page.ask = function (prompt, title, wake) {
    var dialog = document.getElementById("question");
    var yes = document.getElementById("yes");
    var no = document.getElementById("no");
    document.getElementById("question-title").textContent = title;
    document.getElementById("question-text").textContent = prompt;
    var loading = document.getElementById("loading");
    if (loading) loading.hidden = true;
    var answered = false;
    function answer(full) {
      if (answered) return;
      answered = true;
      page.timing.answered = performance.now();
      // Both need this very click: full screen and sound.
      if (full) page.enterFullScreen();
      var ready = page.startAudio();
      dialog.close();
      ready.then(null, function () {}).then(function () { wake(full ? 1 : 0); });
    }
    yes.onclick = function (e) { e.preventDefault(); answer(true); };
    no.onclick = function (e) { e.preventDefault(); answer(false); };
    // Escape answers No.
    dialog.oncancel = function (e) { e.preventDefault(); answer(false); };
    dialog.showModal();
    yes.focus();
    page.timing.asked = performance.now();
  };

  page.enterFullScreen = function () {
    var stage = document.getElementById("stage");
    if (!stage.requestFullscreen) return;
    page.fullScreenAsked = true;
    stage.requestFullscreen().catch(function () {});
  };

  page.fullScreen = function () { return page.fullScreenAsked; };

  page.openWindow = function (title, width, height) {
    var canvas = page.canvas;
    document.title = title;
    page.width = width;
    page.height = height;
    canvas.width = width;
    canvas.height = height;
    page.context2d = canvas.getContext("2d", { alpha: false });
    page.image = page.context2d.createImageData(width, height);
    page.pixels = new Uint32Array(page.image.data.buffer);
    canvas.addEventListener("keydown", function (e) {
      var vk = virtualKey(e.code);
      if (vk < 0) return;
      if (ownKey(vk)) e.preventDefault();
      page.held[vk] = true;
      queue(1, vk);
      page.startAudio();
    });
    canvas.addEventListener("keyup", function (e) {
      var vk = virtualKey(e.code);
      if (vk < 0) return;
      if (ownKey(vk)) e.preventDefault();
      delete page.held[vk];
      queue(2, vk);
    });
    canvas.addEventListener("blur", function () {
      for (var vk in page.held) queue(2, Number(vk));
      page.held = {};
    });
    canvas.addEventListener("mousemove", function (e) {
      var p = framePoint(e);
      queue(3, p[0], p[1]);
    });
    canvas.addEventListener("mousedown", function (e) {
      canvas.focus();
      var p = framePoint(e);
      queue(3, p[0], p[1]);
      queue(4, e.button, 1);
      page.startAudio();
    });
    canvas.addEventListener("mouseup", function (e) { queue(4, e.button, 0); });
    canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
    document.addEventListener("visibilitychange", function () { queue(5, document.hidden ? 0 : 1); });
    window.addEventListener("resize", page.fit);
    document.addEventListener("fullscreenchange", page.fit);
    canvas.hidden = false;
    page.fit();
    canvas.focus();
  };

  page.closeWindow = function () {
    page.canvas.hidden = true;
    var closed = document.getElementById("closed");
    if (closed) closed.hidden = false;
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(function () {});
  };

  page.showPointer = function (show) { page.canvas.style.cursor = show ? "" : "none"; };

  // One copy a frame, from the draw surface into the ImageData, made opaque on the way.
  page.present = function (address, width, height) {
    var count = width * height;
    var source = new Uint32Array(wasmMemory.buffer, address, count);
    var target = page.pixels;
    for (var i = 0; i < count; i++) target[i] = source[i] | 0xFF000000;
    page.context2d.putImageData(page.image, 0, 0);
    if (!page.frames) page.timing.firstFrame = performance.now();
    page.frames++;
  };

  page.waitForFrame = function (wake) { requestAnimationFrame(function () { wake(); }); };

  page.nextEvent = function (address) {
    var e = page.events.shift();
    if (!e) return false;
    var out = new Int32Array(wasmMemory.buffer, address, 3);
    out[0] = e[0];
    out[1] = e[1];
    out[2] = e[2];
    return true;
  };

  page.connectAudio = function (control) {
    if (!page.audioContext || !page.workletLoaded) return false;
    if (!page.node) {
      page.node = new AudioWorkletNode(page.audioContext, "quorvel-loop", {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [2],
        processorOptions: { memory: wasmMemory.buffer, control: control },
      });
      page.node.connect(page.audioContext.destination);
      page.control = control;
    }
    return true;
  };

  // What a test (or a curious reader in the console) can see: the audio context's state,
  // the bytes the worklet has played, the underruns it counted, frames shown, and timings.
  self.quorvelStatus = function () {
    var status = {
      audio: page.audioContext ? page.audioContext.state : "none",
      played: 0,
      underruns: 0,
      queued: 0,
      frames: page.frames,
      timing: page.timing,
      visible: !document.hidden,
    };
    if (page.control) {
      var words = new Int32Array(wasmMemory.buffer, page.control, 8);
      status.played = Number(Atomics.load(new BigInt64Array(wasmMemory.buffer, page.control, 1), 0));
      status.queued = Atomics.load(words, 2);
      status.underruns = Atomics.load(words, 5);
    }
    return status;
  };

  return page;
})();
