// The page's side of the browser backend: the question dialog, the canvas and its scaling,
// the page's key, mouse, touch and visibility events queued for the message pump (window.cpp), the
// audio context and the worklet node in which the music player runs (worklet.js, fed by
// apps/quorvel/web_music.cpp), the issue in words for screen readers (the current page's
// text, its heading and the menu as buttons, from apps/quorvel/reader.cpp), and the issue
// file the page shows (?issue=NAME.qvi fetched from the page's own site, the one
// `quorvel pack --web` put into the page, one dropped on the page or chosen; the program
// reads it, apps/quorvel/web_issue.cpp). This file runs before the program starts. The page
// is one self-contained file: the worklet's code and the player's WebAssembly are in it as
// text (the script elements quorvel-worklet and quorvel-player), so nothing of it is fetched
// and the page works from any static host and from the file system.
var quorvelPage = (function () {
  if (typeof document === "undefined") return null;

  var page = {
    canvas: document.getElementById("screen"),
    events: [],
    held: {},       // virtual-key codes down now, released if the canvas loses the keyboard
    width: 0,
    height: 0,
    scaleWanted: 0, // the largest multiple the frame is shown at (0: as large as fits)
    wheelRest: 0,   // wheel movement short of a whole notch
    swipeRest: 0,   // a finger's movement short of a whole frame pixel
    frameMs: 1000 / 60,  // the time between two frames, as it has been of late
    presented: 0,   // when the last frame was handed over (performance.now)
    image: null,
    pixels: null,
    context2d: null,
    gl: null,
    audioContext: null,
    worklet: null,  // the promise of the worklet's module
    workletLoaded: false,
    node: null,
    music: { playing: false, paused: false, played: 0, starts: 0, checksum: 0, checked: 0 },  // as the worklet last reported
    fullScreenAsked: false,
    // Where the browser drives the frame loop (Module.quorvelDriven), the page asks the
    // question before the program starts, and keeps the answer here for it.
    driven: !!Module.quorvelDriven,
    answer: null,
    frames: 0,
    readerPage: -1, // the page the words are of (0: none yet)
    releases: [],   // keys pressed by a menu button: [virtual-key code, frame to release at]
    timing: {},     // milliseconds since the page started loading
    // The issue file: the bytes waiting for the program (held: { name, bytes }), the
    // program waiting for its first issue (waiting: its wake-up), how often it asked, and
    // the name of the file being read (shown in what the page says of it).
    issue: { held: null, waiting: null, asked: 0, name: "", started: false, limit: 0 },
  };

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
    // The keypad's own codes, whatever the Num Lock says.
    m = /^Numpad([0-9])$/.exec(code);
    if (m) return 96 + Number(m[1]);
    return -1;
  }
  // The browser's own actions for these are suppressed while the page has the keyboard:
  // Space and Page Up/Down, Home, End, the arrows and the keypad (scrolling), F1 to F11
  // (help, find, reload, full screen, ...).
  function ownKey(vk) { return vk === 32 || (vk >= 33 && vk <= 40) || (vk >= 96 && vk <= 105) || (vk >= 112 && vk <= 122); }

  function queue(kind, a, b) { page.events.push([kind, a || 0, b || 0]); }

  function framePoint(e) {
    var r = page.canvas.getBoundingClientRect();
    var x = Math.floor((e.clientX - r.left) * page.width / r.width);
    var y = Math.floor((e.clientY - r.top) * page.height / r.height);
    return [Math.min(Math.max(x, 0), page.width - 1), Math.min(Math.max(y, 0), page.height - 1)];
  }

  // A frame row of a point, not held to the frame (a finger may leave the picture).
  function frameRow(e) {
    var r = page.canvas.getBoundingClientRect();
    return (e.clientY - r.top) * page.height / r.height;
  }

  // Touch: a finger is the pointer. It goes down where it touches, so a tap is a click and a
  // long press on an arrow scrolls as holding the button does. Once it has moved a few
  // pixels it is a swipe instead: the button goes up, and the text follows the finger pixel
  // for pixel (the viewer keeps it between the page's top and its end). Lifted in a flick,
  // the finger leaves the text gliding on at its speed, which the viewer slows to a stop; a
  // finger touching again stops it. The page's own gestures (zoom, pull to refresh) stay off
  // the picture (the canvas's touch-action: none).
  var swipeStart = 8;      // CSS pixels
  var flickSpeed = 0.3;    // frame rows a millisecond over the last 100 ms, at least
  var fastestGlide = 64;   // frame rows a frame, as the viewer holds it too
  function scrollRows(rows) {
    page.swipeRest += rows;
    var pixels = Math.trunc(page.swipeRest);
    if (pixels !== 0) {
      page.swipeRest -= pixels;
      queue(7, pixels);
    }
  }
  function startTouch(canvas) {
    var touch = null;
    canvas.addEventListener("pointerdown", function (e) {
      if (e.pointerType !== "touch" || touch) return;
      e.preventDefault();  // no mouse events made up from it
      if (canvas.setPointerCapture) canvas.setPointerCapture(e.pointerId);
      var p = framePoint(e);
      touch = { id: e.pointerId, x: e.clientX, y: e.clientY, row: frameRow(e), swipe: false, trail: [[e.timeStamp, frameRow(e)]] };
      page.swipeRest = 0;
      queue(8, 0);  // a glide stops under the finger
      queue(3, p[0], p[1]);
      queue(4, 0, 1);
      page.startAudio();
    });
    function follow(e) {
      var row = frameRow(e);
      touch.trail.push([e.timeStamp, row]);
      while (touch.trail.length > 2 && e.timeStamp - touch.trail[0][0] > 100) touch.trail.shift();
      if (!touch.swipe) return;
      scrollRows(touch.row - row);  // the finger going up moves the text up: towards the page's end
      touch.row = row;
    }
    canvas.addEventListener("pointermove", function (e) {
      if (!touch || e.pointerId !== touch.id) return;
      e.preventDefault();
      if (!touch.swipe && Math.hypot(e.clientX - touch.x, e.clientY - touch.y) > swipeStart) {
        touch.swipe = true;
        queue(4, 0, 0);
      }
      follow(e);
    });
    function end(e) {
      if (!touch || e.pointerId !== touch.id) return;
      if (!touch.swipe) {
        queue(4, 0, 0);
      } else if (e.type === "pointerup") {
        // The lift counts in the finger's speed: a finger that rests before it lifts has
        // not flicked.
        follow(e);
        var first = touch.trail[0], last = touch.trail[touch.trail.length - 1];
        var speed = last[0] > first[0] ? (first[1] - last[1]) / (last[0] - first[0]) : 0;  // frame rows a millisecond
        if (Math.abs(speed) >= flickSpeed) {
          var perFrame = Math.max(-fastestGlide, Math.min(fastestGlide, speed * page.frameMs));
          queue(8, Math.round(perFrame * 256));
        }
      }
      touch = null;
    }
    canvas.addEventListener("pointerup", end);
    canvas.addEventListener("pointercancel", end);
  }

  // Whether WebGL is there and drawn by a graphics processor, tried on a canvas of its own
  // (a canvas keeps the first kind of context it was asked for).
  function hardwareGl() {
    var gl = document.createElement("canvas").getContext("webgl");
    if (!gl) return false;
    var info = gl.getExtension("WEBGL_debug_renderer_info");
    var renderer = String(info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER));
    var lose = gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
    return !/swiftshader|llvmpipe|softpipe|software|basic render/i.test(renderer);
  }

  function startGl(canvas, width, height) {
    var gl = canvas.getContext("webgl", { alpha: false, antialias: false, depth: false, stencil: false,
                                          premultipliedAlpha: false, powerPreference: "low-power" });
    if (!gl) return null;
    function shader(kind, text) {
      var s = gl.createShader(kind);
      gl.shaderSource(s, text);
      gl.compileShader(s);
      return s;
    }
    var program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER,
      "attribute vec2 p; varying vec2 t;" +
      "void main() { t = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5); gl_Position = vec4(p, 0.0, 1.0); }"));
    // Texel centres fall on pixel centres, so a whole frame is sampled exactly; the texture's
    // bytes are B, G, R.
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
      "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n" +
      "uniform sampler2D frame; varying vec2 t;" +
      "void main() { vec4 c = texture2D(frame, t); gl_FragColor = vec4(c.b, c.g, c.r, 1.0); }"));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    var at = gl.getAttribLocation(program, "p");
    gl.enableVertexAttribArray(at);
    gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    gl.viewport(0, 0, width, height);
    return gl;
  }

  // The frame at the largest whole multiple of device pixels that fits the page, pixel for
  // pixel. Where that fills less than 85 % of the page's limiting side (a phone, whose
  // whole multiple is 1; a full screen a little short of twice the frame), the picture
  // fills that side instead, smoothly: the frame is drawn enlarged by the next whole
  // multiple on a canvas of its own (page.smooth) and the browser scales that down with
  // filtering, so that the text stays crisp. The frame's canvas stays below it, unseen, the
  // same size, and takes the pointer and the keyboard. In portrait on a touch screen a line
  // suggests turning the device.
  var fillShare = 0.85;
  page.fit = function () {
    if (!page.width) return;
    var ratio = window.devicePixelRatio || 1;
    var fill = Math.min(window.innerWidth * ratio / page.width, window.innerHeight * ratio / page.height);
    var k = Math.floor(fill);
    if (page.scaleWanted > 0 && k > page.scaleWanted) k = page.scaleWanted;
    var smooth = page.scaleWanted === 0 && (k < 1 || k < fill * fillShare);
    var scale = smooth ? fill : k;
    var w = page.width * scale / ratio, h = page.height * scale / ratio;
    page.canvas.style.width = w + "px";
    page.canvas.style.height = h + "px";
    page.canvas.style.opacity = smooth ? "0" : "";
    var big = document.getElementById("smooth");
    if (smooth) {
      var up = Math.max(1, Math.ceil(fill));
      if (big.width !== page.width * up) {
        big.width = page.width * up;
        big.height = page.height * up;
        page.smoothContext = big.getContext("2d", { alpha: false });
      }
      big.style.width = w + "px";
      big.style.height = h + "px";
      big.style.left = (window.innerWidth - w) / 2 + "px";
      big.style.top = (window.innerHeight - h) / 2 + "px";
      big.hidden = false;
      page.smooth = big;
      page.drawSmooth();
    } else {
      big.hidden = true;
      page.smooth = null;
    }
    var turn = document.getElementById("turn");
    if (turn) turn.hidden = !(window.innerHeight > window.innerWidth && matchMedia("(pointer: coarse)").matches);
  };

  // The frame's canvas, enlarged by a whole multiple, pixel for pixel.
  page.drawSmooth = function () {
    if (!page.smooth) return;
    var c = page.smoothContext;
    c.imageSmoothingEnabled = false;
    c.drawImage(page.canvas, 0, 0, page.smooth.width, page.smooth.height);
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
        // A data: address, which loads also from the file system (where the page's origin is
        // opaque and a blob: address of its own is refused).
        var source = document.getElementById("quorvel-worklet").textContent;
        var url = "data:text/javascript;charset=utf-8," + encodeURIComponent(source);
        page.worklet = page.audioContext.audioWorklet.addModule(url).then(function () {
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
    // WebGL where the browser draws it with a graphics processor (the frame goes to a
    // texture as it is, the shader puts the channels in order), else a 2D context (the frame
    // copied into an ImageData): a WebGL drawn in software costs more than the 2D canvas.
    // "?canvas=2d" or "?canvas=webgl" in the address chooses.
    var wanted = (/[?&]canvas=(2d|webgl)\b/.exec(location.search) || [])[1];
    if (wanted === "webgl" || (!wanted && hardwareGl())) page.gl = startGl(canvas, width, height);
    if (!page.gl) {
      page.context2d = canvas.getContext("2d", { alpha: false });
      page.image = page.context2d.createImageData(width, height);
      page.pixels = new Uint32Array(page.image.data.buffer);
    }
    // The keys go to the viewer wherever the focus is on the page (the canvas, the full
    // screen button, nothing): the keyboard alone reads the issue.
    function buttonKey(e, vk) {
      return (vk === 13 || vk === 32) && e.target && e.target.closest && e.target.closest("#reader-menu, #choose");
    }
    document.addEventListener("keydown", function (e) {
      var vk = virtualKey(e.code);
      if (vk < 0 || buttonKey(e, vk)) return;
      if (ownKey(vk)) e.preventDefault();
      page.held[vk] = true;
      queue(1, vk);
      page.startAudio();
    });
    document.addEventListener("keyup", function (e) {
      var vk = virtualKey(e.code);
      if (vk < 0 || buttonKey(e, vk)) return;
      if (ownKey(vk)) e.preventDefault();
      delete page.held[vk];
      queue(2, vk);
    });
    window.addEventListener("blur", function () {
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
    startTouch(canvas);
    // Notches towards the reader count positive: a line-mode notch is 3 lines, a pixel-mode
    // one 100 pixels.
    canvas.addEventListener("wheel", function (e) {
      e.preventDefault();
      var perNotch = e.deltaMode === 1 ? 3 : e.deltaMode === 2 ? 1 : 100;
      page.wheelRest += e.deltaY / perNotch;
      var notches = page.wheelRest > 0 ? Math.floor(page.wheelRest) : Math.ceil(page.wheelRest);
      if (notches === 0 && e.deltaY !== 0 && Math.abs(page.wheelRest) >= 0.5) notches = e.deltaY > 0 ? 1 : -1;
      if (notches !== 0) {
        page.wheelRest = 0;
        queue(6, notches);
      }
    }, { passive: false });
    document.addEventListener("visibilitychange", function () { queue(5, document.hidden ? 0 : 1); });
    window.addEventListener("resize", page.fit);
    document.addEventListener("fullscreenchange", page.fit);
    var full = document.getElementById("fullscreen");
    if (full) {
      full.hidden = false;
      full.onclick = function (e) {
        e.preventDefault();
        if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
        else page.enterFullScreen();
      };
    }
    canvas.hidden = false;
    page.fit();
    canvas.focus();
  };

  page.closeWindow = function () {
    page.canvas.hidden = true;
    var reader = document.getElementById("reader");
    if (reader) reader.hidden = true;
    document.getElementById("smooth").hidden = true;
    page.smooth = null;
    var closed = document.getElementById("closed");
    if (closed) closed.hidden = false;
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(function () {});
  };

  // A key pressed for one frame, as a menu button of the words presses it: down now, up once
  // a frame has read it (a press and release between two frames would not count).
  page.pressKey = function (vk) {
    queue(1, vk);
    page.releases.push([vk, page.frames + 1]);
  };

  // The issue in words, brought up to date with the page the viewer shows: the heading (the
  // menu entry's name, announced on a change), the text, and once the ten menu buttons,
  // named as the picture names them, each pressing its F key.
  page.updateReader = function () {
    if (typeof _quorvelReaderPage !== "function") return;
    var shown = _quorvelReaderPage();
    if (shown === page.readerPage) return;
    page.readerPage = shown;
    var reader = document.getElementById("reader");
    if (!reader) return;
    var menu = document.getElementById("reader-menu");
    if (!menu.firstChild) {
      for (var n = 1; n <= 10; n++) {
        var button = document.createElement("button");
        button.type = "button";
        button.textContent = "F" + n + " " + UTF8ToString(_quorvelReaderEntry(n));
        button.onclick = (function (vk) { return function (e) { e.preventDefault(); page.pressKey(vk); }; })(111 + n);
        menu.appendChild(button);
      }
    }
    document.getElementById("reader-heading").textContent = shown ? UTF8ToString(_quorvelReaderEntry(shown)) : "";
    var text = document.getElementById("reader-text");
    text.textContent = "";
    var words = shown ? UTF8ToString(_quorvelReaderText(shown)) : "";
    words.split(/\n\n+/).forEach(function (paragraph) {
      if (!paragraph.trim()) return;
      var p = document.createElement("p");
      p.textContent = paragraph.replace(/\n$/, "");
      text.appendChild(p);
    });
    reader.hidden = false;
  };

  // The issue file. What the page says of one that cannot be shown: before the reading
  // starts in the place of the picture, with the ways to open another; while reading, for
  // a few seconds over the picture (the issue shown stays).
  function sayIssueProblem(text) {
    var loading = document.getElementById("loading");
    if (loading) loading.hidden = true;
    if (!page.issue.started) {
      document.getElementById("problem-text").textContent = text;
      document.getElementById("problem").hidden = false;
      document.getElementById("problem-choose").focus();
      return;
    }
    var notice = document.getElementById("notice");
    notice.textContent = text + " The issue shown stays.";
    notice.hidden = false;
    clearTimeout(page.noticeTimer);
    page.noticeTimer = setTimeout(function () { notice.hidden = true; }, 10000);
  }

  function megabytes(n) { return (n / 1048576).toFixed(1) + " MB"; }

  // The bytes at an address of the page's own site, at most limit of them; a promise of
  // the bytes, refused with the reason in words.
  function fetchIssue(address, limit) {
    var url;
    try {
      url = new URL(address, location.href);
    } catch (e) {
      return Promise.reject("it is no address");
    }
    if (location.protocol === "file:")
      return Promise.reject("a page opened from the disk fetches nothing; serve the folder with a web server, " +
                            "or drop the issue file on the page");
    if (url.origin !== location.origin)
      return Promise.reject("the page fetches issue files from its own site (" + location.origin + ") only");
    return fetch(url.href, { credentials: "same-origin" }).then(function (reply) {
      if (!reply.ok) throw "the server answered " + reply.status + (reply.statusText ? " " + reply.statusText : "");
      var length = Number(reply.headers.get("Content-Length"));
      if (length > limit)
        throw "it is " + megabytes(length) + ", larger than any issue file (" + megabytes(limit) + ")";
      var reader = reply.body.getReader(), parts = [], total = 0;
      function next() {
        return reader.read().then(function (part) {
          if (part.done) {
            var bytes = new Uint8Array(total), at = 0;
            parts.forEach(function (p) { bytes.set(p, at); at += p.length; });
            return bytes;
          }
          total += part.value.length;
          if (total > limit) {
            reader.cancel();
            throw "it is larger than any issue file (" + megabytes(limit) + ")";
          }
          parts.push(part.value);
          return next();
        });
      }
      return next();
    }, function (e) {
      throw "it cannot be fetched (" + (e && e.message || e) + ")";
    });
  }

  // The bytes for the program: it takes them at once when it waits for its first issue,
  // else at its next frame.
  function holdIssue(name, bytes) {
    page.issue.held = { name: name, bytes: bytes };
    var wake = page.issue.waiting;
    page.issue.waiting = null;
    if (wake) wake(bytes.length);
  }

  // An issue file the reader dropped or chose.
  page.openFile = function (file) {
    if (!file) return;
    var limit = page.issue.limit || 2147483647;
    if (file.size > limit) {
      page.issue.name = file.name;
      sayIssueProblem(file.name + " cannot be shown: it is " + megabytes(file.size) + ", larger than any issue file.");
      return;
    }
    file.arrayBuffer().then(function (buffer) { holdIssue(file.name, new Uint8Array(buffer)); }, function (e) {
      sayIssueProblem(file.name + " cannot be read: " + (e && e.message || e) + ".");
    });
  };

  // The program asks for its first issue (once, and again after each one refused): ?issue=
  // in the address, else the issue the page carries, else a file dropped already; after a
  // refusal, the next file the reader drops or chooses.
  page.startIssue = function (limit, wake) {
    page.issue.limit = limit;
    var first = page.issue.asked++ === 0;
    var address = new URLSearchParams(location.search).get("issue");
    var carried = document.getElementById("quorvel-issue");
    var text = carried ? carried.textContent.replace(/\s+/g, "") : "";
    if (page.issue.held || !first) {
      page.issue.waiting = wake;
      if (page.issue.held) holdIssue(page.issue.held.name, page.issue.held.bytes);
    } else if (address === "") {
      page.issue.waiting = wake;
      sayIssueProblem("The address's ?issue= names no issue file.");
    } else if (address !== null) {
      page.issue.waiting = wake;
      var loading = document.getElementById("loading");
      if (loading) loading.textContent = "Loading " + address + "\u2026";
      fetchIssue(address, limit).then(function (bytes) { holdIssue(address, bytes); }, function (why) {
        page.issue.name = address;
        sayIssueProblem("The issue file " + address + " cannot be shown: " + why + ".");
      });
    } else if (text) {
      var raw = atob(text), bytes = new Uint8Array(raw.length);
      for (var i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
      page.issue.waiting = wake;
      holdIssue("the issue in this page", bytes);
    } else {
      wake(-1);
    }
  };

  page.droppedIssue = function (limit) {
    page.issue.limit = limit;
    page.issue.started = true;
    return page.issue.held ? page.issue.held.bytes.length : -1;
  };

  page.takeIssue = function (address) {
    var held = page.issue.held;
    page.issue.held = null;
    page.issue.name = held ? held.name : "";
    if (held) HEAPU8.set(held.bytes, address);
  };

  page.issueRefused = function (error) {
    var name = page.issue.name;
    sayIssueProblem((/^the /.test(name) ? "The issue in this page" : "The issue file " + name) + " cannot be shown: " +
                    error + ".");
  };

  page.issueShown = function (title) {
    document.title = title;
    document.getElementById("problem").hidden = true;
    document.getElementById("notice").hidden = true;
    if (!page.issue.started) {
      var loading = document.getElementById("loading");
      if (loading) {
        loading.textContent = "Loading the issue\u2026";
        loading.hidden = false;
      }
    }
    // The words for screen readers are of the new issue.
    page.readerPage = -1;
  };

  // Dropping a file anywhere on the page opens it; the chooser (a button before the
  // picture, reached by Shift+Tab from it, or the one beside what the page says of an
  // issue it cannot show) does the same.
  function startIssueInput() {
    var input = document.getElementById("choose-file");
    if (!input) return;
    input.addEventListener("change", function () {
      page.openFile(input.files[0]);
      input.value = "";
    });
    ["choose", "problem-choose"].forEach(function (id) {
      document.getElementById(id).addEventListener("click", function (e) {
        e.preventDefault();
        input.click();
      });
    });
    function carriesFiles(e) {
      return e.dataTransfer && Array.prototype.indexOf.call(e.dataTransfer.types, "Files") >= 0;
    }
    document.addEventListener("dragover", function (e) {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = "copy";
    });
    document.addEventListener("drop", function (e) {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      page.openFile(e.dataTransfer.files[0]);
    });
  }
  startIssueInput();

  page.showPointer = function (show) { page.canvas.style.cursor = show ? "" : "none"; };

  // The draw surface holds 0x00RRGGBB words (bytes B, G, R, 0). One copy a frame of the rows
  // that changed: into the texture as they are, or into the ImageData as R, G, B, opaque.
  page.present = function (address, width, height, first, count) {
    if (count > 0) {
      var start = first * width, end = (first + count) * width;
      if (page.gl) {
        var gl = page.gl;
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, first, width, count, gl.RGBA, gl.UNSIGNED_BYTE,
                         new Uint8Array(wasmMemory.buffer, address + start * 4, (end - start) * 4));
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      } else {
        var source = new Uint32Array(wasmMemory.buffer, address, width * height);
        var target = page.pixels;
        for (var i = start; i < end; i++) {
          var p = source[i];
          target[i] = 0xFF000000 | (p & 0xFF) << 16 | (p & 0xFF00) | (p >>> 16 & 0xFF);
        }
        page.context2d.putImageData(page.image, 0, 0, 0, first, width, count);
      }
      page.drawSmooth();
    }
    var now = performance.now();
    if (!page.frames) page.timing.firstFrame = now;
    // The frame rate the screen gives, for a flick's speed in frame rows a frame.
    var since = now - page.presented;
    if (page.frames && since > 4 && since < 100) page.frameMs += (since - page.frameMs) / 8;
    page.presented = now;
    page.frames++;
    while (page.releases.length && page.releases[0][1] <= page.frames) queue(2, page.releases.shift()[0]);
    page.updateReader();
  };

  // The canvas's top rows as R, G, B, A bytes, as shown.
  page.readFrame = function (rows) {
    if (!page.gl) return page.context2d.getImageData(0, 0, page.width, rows).data;
    var gl = page.gl;
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    var all = new Uint8Array(page.width * page.height * 4);
    gl.readPixels(0, 0, page.width, page.height, gl.RGBA, gl.UNSIGNED_BYTE, all);
    var out = new Uint8Array(page.width * rows * 4), stride = page.width * 4;
    for (var y = 0; y < rows; y++) out.set(all.subarray((page.height - 1 - y) * stride, (page.height - y) * stride), y * stride);
    return out;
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

  // The player's WebAssembly, carried in the page as base64.
  function playerBytes() {
    var text = atob(document.getElementById("quorvel-player").textContent.replace(/\s+/g, ""));
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // Plays the module (its bytes, a copy) from its start in the worklet; false when the page
  // has no sound.
  page.playModule = function (bytes, mode) {
    if (!page.audioContext || !page.workletLoaded) return false;
    if (!page.node) {
      try {
        page.node = new AudioWorkletNode(page.audioContext, "quorvel-player", {
          numberOfInputs: 0,
          numberOfOutputs: 1,
          outputChannelCount: [2],
          processorOptions: { player: playerBytes() },
        });
      } catch (e) {
        return false;
      }
      page.node.port.onmessage = function (e) { page.music = e.data; };
      page.node.connect(page.audioContext.destination);
    }
    page.node.port.postMessage({ command: "start", bytes: bytes, mode: mode }, [bytes.buffer]);
    page.music.playing = true;
    return true;
  };

  page.musicCommand = function (command, value) {
    if (!page.node) return;
    page.node.port.postMessage({ command: command, value: value });
    if (command === "stop") page.music.playing = false;
  };

  self.quorvelReadFrame = page.readFrame;

  // What a test (or a curious reader in the console) can see: the audio context's state,
  // what the worklet last reported (the frames played since the music started, how often
  // it started, and the sum of the first 10 s of samples), frames shown, and timings.
  self.quorvelStatus = function () {
    return {
      audio: page.audioContext ? page.audioContext.state : "none",
      sampleRate: page.audioContext ? page.audioContext.sampleRate : 0,
      playing: !!page.music.playing,
      played: page.music.played,
      starts: page.music.starts,
      checksum: page.music.checksum,
      checked: page.music.checked,
      frames: page.frames,
      canvas: page.gl ? "webgl" : page.context2d ? "2d" : "none",
      timing: page.timing,
      visible: !document.hidden,
      // The text view: how far the text has moved up (frame pixels), the furthest a finger
      // takes it, and its glide (1/256 pixel a frame).
      scroll: typeof _quorvelTextTravel === "function"
        ? { travel: _quorvelTextTravel(), end: _quorvelTextTravelEnd(), glide: _quorvelTextGlide() } : null,
    };
  };

  if (page.driven) {
    Module.onRuntimeInitialized = function () {
      page.ask("GO FULL SCREEN?", "QUORVEL", function (yes) {
        page.answer = yes;
        callMain([]);
      });
    };
  }

  return page;
})();
