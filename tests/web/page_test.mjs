// The page in headless Chromium, driven over the DevTools protocol: served by a plain
// static server (python3 -m http.server: no particular headers), by tools/serve-web, or
// opened from the file system; the question answered No with a real click, the first frame
// within a second of it, the cover skipped with a click, and the canvas compared with the
// native capture tool's frames of the same steps (page 1, F2, the menu); the audio context
// running at 44100 Hz, the worklet's play position advancing, also with the page hidden
// behind another tab, and its first 10 s of sound the native render's sample for sample;
// the accessibility tree holding the current page's heading and text and the menu's ten
// buttons, one of which, clicked there, changes the page.
// Prints the folder's size and the first-frame, frame-rate and CPU figures.
//   node page_test.mjs SOURCE_DIR SITE_DIR NATIVE_CAPTURE NATIVE_XM [HIDDEN_SECONDS]
// QUORVEL_WEB_SERVER is http (the default), serve-web or file. CHROMIUM names the browser
// (default /usr/bin/chromium); QUORVEL_CANVAS=2d or webgl asks the page for that canvas;
// QUORVEL_WEB_ARTIFACTS keeps the canvas screenshots in that folder.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

import { comparedRows, height, pixelsDiffering, width } from "./frames.mjs";

const [source, webDir, nativeCapture, nativeXm, hiddenArg] = process.argv.slice(2);
if (!source || !webDir || !nativeCapture || !nativeXm) {
  console.error("usage: node page_test.mjs SOURCE_DIR SITE_DIR NATIVE_CAPTURE NATIVE_XM [HIDDEN_SECONDS]");
  process.exit(2);
}
const hiddenSeconds = Number(hiddenArg || 30);
const serverKind = process.env.QUORVEL_WEB_SERVER || "http";
const work = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-page-"));
const keep = process.env.QUORVEL_WEB_ARTIFACTS || work;
fs.mkdirSync(keep, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The floor of a page that shows a frame at each animation frame: an 800 x 600 canvas of the
// kind given ("2d" or "webgl") into which only the ticker's 16 rows are put each time, as
// R, G, B, opaque from 0x00RRGGBB words, the same work the page's own present does.
function barePresentPage(kind) {
  return `<!doctype html><canvas id="c" width="800" height="600"></canvas><script>
  const width = 800, height = 600, first = 584, count = 16, canvas = document.getElementById("c");
  const words = new Uint32Array(width * height);
  window.bareFrames = 0;
  const gl = ${JSON.stringify(kind)} === "webgl" ? canvas.getContext("webgl") : null;
  let show;
  if (gl) {
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    const program = gl.createProgram();
    const shader = (type, text) => { const s = gl.createShader(type); gl.shaderSource(s, text); gl.compileShader(s); gl.attachShader(program, s); };
    shader(gl.VERTEX_SHADER, "attribute vec2 p; varying vec2 t; void main() { t = vec2(p.x + 1.0, 1.0 - p.y) * 0.5; gl_Position = vec4(p, 0.0, 1.0); }");
    shader(gl.FRAGMENT_SHADER, "precision mediump float; varying vec2 t; uniform sampler2D s; void main() { gl_FragColor = texture2D(s, t); }");
    gl.linkProgram(program);
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    show = () => {
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, first, width, count, gl.RGBA, gl.UNSIGNED_BYTE,
                       new Uint8Array(words.buffer, first * width * 4, count * width * 4));
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    };
  } else {
    const context = canvas.getContext("2d"), image = context.createImageData(width, height);
    const pixels = new Uint32Array(image.data.buffer);
    show = () => {
      for (let i = first * width; i < (first + count) * width; i++) {
        const p = words[i];
        pixels[i] = 0xFF000000 | (p & 0xFF) << 16 | (p & 0xFF00) | (p >>> 16 & 0xFF);
      }
      context.putImageData(image, 0, 0, 0, first, width, count);
    };
  }
  const frame = () => {
    words[first * width + (window.bareFrames % width)] ^= 0xFFFFFF;
    show();
    window.bareFrames++;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  </script>`;
}
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

console.log(`served by: ${serverKind}`);
// The folder to host: the page alone, and its size gzip-compressed.
const siteFiles = fs.readdirSync(webDir);
check(siteFiles.length === 1 && siteFiles[0] === "index.html", `the folder to host holds the page alone (${siteFiles.join(", ")})`);
let raw = 0, packed = 0;
for (const f of siteFiles) {
  const bytes = fs.readFileSync(path.join(webDir, f));
  raw += bytes.length;
  packed += zlib.gzipSync(bytes, { level: 9 }).length;
}
const mb = (n) => (n / 1048576).toFixed(2) + " MB";
console.log(`size: ${siteFiles.join(", ")}: ${mb(raw)}, ${mb(packed)} gzip-compressed (goal 3 MB)`);
check(packed <= 3 * 1048576, "the page is at most 3 MB gzip-compressed");

// The native player's first 10 s of the module by the viewer's rules, summed as the
// worklet sums what it plays (FNV-1a over the 16-bit samples).
const checkFrames = 441000;
execFileSync(path.resolve(nativeXm), ["render", "--mode", "viewer", "--seconds", "11",
                                      path.join(source, "content/issue/issue.xm"), "-o", path.join(work, "ref.wav")]);
const soundChecksum = (() => {
  const wav = fs.readFileSync(path.join(work, "ref.wav"));
  let at = 12;
  while (at + 8 <= wav.length && wav.toString("ascii", at, at + 4) !== "data") at += 8 + wav.readUInt32LE(at + 4);
  let h = 0x811c9dc5;
  for (let i = 0; i < checkFrames * 2; i++) h = Math.imul(h ^ wav.readUInt16LE(at + 8 + 2 * i), 16777619);
  return h >>> 0;
})();

// The native tool's frames of the same steps, as RGB.
execFileSync(path.resolve(nativeCapture), [path.join(source, "tests/web/page.script")], { cwd: work });
const reference = {};
for (const name of ["page1", "page2", "page3-menu", "page3"])
  reference[name] = execFileSync("convert", [path.join(work, `ref-${name}.png`), "-depth", "8", "rgb:-"],
                                 { maxBuffer: 1 << 24 });

// The page's address: a plain static server with no headers of its own, tools/serve-web, or
// the file itself.
let server = null, url;
if (serverKind === "file") {
  url = "file://" + path.resolve(webDir, "index.html");
} else {
  server = serverKind === "serve-web"
    ? spawn("python3", [path.join(source, "tools/serve-web"), "--port", "0", "--quiet", webDir],
            { stdio: ["ignore", "pipe", "inherit"] })
    : spawn("python3", ["-u", "-m", "http.server", "--bind", "127.0.0.1", "0"],
            { cwd: webDir, stdio: ["ignore", "pipe", "ignore"] });
  url = await new Promise((resolve, reject) => {
    server.stdout.on("data", (d) => {
      const m = /http:\/\/[0-9.:]+\//.exec(String(d)) || /port (\d+)/.exec(String(d));
      if (m) resolve(m[1] ? `http://127.0.0.1:${m[1]}/` : m[0]);
    });
    server.on("exit", (code) => reject(new Error(`the server ended with ${code}`)));
  });
}
const address = (query) => url + (query ? "?" + query : "");

// tools/serve-web sends the page compressed, and nothing from outside the folder.
if (serverKind === "serve-web") {
  const get = (where) => new Promise((resolve, reject) => {
    http.get(url + where, { headers: { "Accept-Encoding": "gzip" } }, (r) => {
      const parts = [];
      r.on("data", (d) => parts.push(d));
      r.on("end", () => resolve({ status: r.statusCode, encoding: r.headers["content-encoding"], body: Buffer.concat(parts) }));
    }).on("error", reject);
  });
  const pageReply = await get("");
  check(pageReply.status === 200 && pageReply.encoding === "gzip" &&
        zlib.gunzipSync(pageReply.body).equals(fs.readFileSync(path.join(webDir, "index.html"))),
        `serve-web sends the page gzip-compressed (${mb(pageReply.body.length)})`);
  const outside = await Promise.all(["../tree-page/CMakeCache.txt", "%2e%2e/tree-page/CMakeCache.txt", "build/CMakeCache.txt"].map(get));
  check(outside.every((r) => r.status === 404), `serve-web sends nothing else (${outside.map((r) => r.status).join(", ")})`);
}

// The machine's closed network would refuse Chromium's own connections; background
// throttling stays on, as in a reader's browser.
const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args,
  ignoreDefaultArgs: ["--disable-background-timer-throttling", "--disable-backgrounding-occluded-windows",
                      "--disable-renderer-backgrounding"],
});

try {
  const page = await browser.newPage();
  page.on("pageerror", (e) => console.log(`page error: ${e.message}`));
  await page.setViewport({ width: 1000, height: 700 });
  const status = () => page.evaluate(() => quorvelStatus());

  // QUORVEL_CANVAS=2d: the page's 2D canvas in place of WebGL.
  await page.goto(address(process.env.QUORVEL_CANVAS ? `canvas=${process.env.QUORVEL_CANVAS}` : ""));
  await page.waitForSelector("#question[open]", { timeout: 30000 });
  const question = await page.evaluate(() => [document.getElementById("question-text").textContent,
                                             document.activeElement.id]);
  check(question[0] === "GO FULL SCREEN?" && question[1] === "yes", `the question "${question[0]}", Yes focused`);
  await page.click("#no");
  await page.waitForFunction(() => quorvelStatus().frames > 0, { timeout: 10000 });
  let s = await status();
  const firstFrameAfter = s.timing.firstFrame - s.timing.answered;
  console.log(`canvas: ${s.canvas}`);
  console.log(`first frame: ${s.timing.firstFrame.toFixed(0)} ms after the page started loading ` +
              `(question shown at ${s.timing.asked.toFixed(0)} ms, answered at ${s.timing.answered.toFixed(0)} ms)`);
  check(firstFrameAfter < 1000, `the first frame ${firstFrameAfter.toFixed(0)} ms after the answer (at most 1 s)`);

  const canvas = await page.$("#screen");
  const box = await canvas.boundingBox();
  check(box.width === width && box.height === height, `the canvas shown at ${box.width} x ${box.height} in a 1000 x 700 page`);
  const at = (x, y) => [box.x + x + 0.5, box.y + y + 0.5];
  // Pixels of the canvas that differ from a reference frame, over the rows compared.
  const differing = (name) => pixelsDiffering(page, reference[name]);
  async function shows(name, what) {
    let n = -1;
    for (let tries = 0; tries < 100 && n !== 0; tries++) {
      n = await differing(name);
      if (n) await sleep(100);
    }
    await canvas.screenshot({ path: path.join(keep, `browser-${name}.png`) });
    check(n === 0, `${what}: the canvas is the native frame ref-${name}.png` + (n ? ` (${n} pixels differ)` : ""));
  }

  // The cover: skipped with a click once it has begun, the pointer parked on the ticker bar.
  await page.waitForFunction(() => quorvelStatus().frames > 150, { timeout: 20000 });
  await page.mouse.move(...at(790, 590));
  await page.mouse.down();
  await sleep(50);
  await page.mouse.up();
  await shows("page1", "after the cover, the interface and page 1");
  // The issue in words, as a screen reader finds it in the accessibility tree.
  const axCdp = await page.createCDPSession();
  const words = async () => {
    const { nodes } = await axCdp.send("Accessibility.getFullAXTree");
    const seen = nodes.filter((n) => !n.ignored);
    const named = (role) => seen.filter((n) => n.role?.value === role).map((n) => n.name?.value || "");
    return { nodes: seen, headings: named("heading"), buttons: named("button"),
             text: seen.filter((n) => n.role?.value === "StaticText").map((n) => n.name?.value || "").join("\n") };
  };
  const menuNames = ["F1 EDITORIAL", "F2 GROUP STATISTICS", "F3 MONTHLY CHART", "F4 MONTHLY OVERVIEW", "F5 YEARLY STATISTICS",
                     "F6 YEARLY OVERVIEW", "F7 ALL-TIME STATISTICS", "F8 ALL-TIME OVERVIEW", "F9 GROUP OF THE MONTH",
                     "F10 GROUP OF THE YEAR"];
  const art = /[\u2580-\u259f\u25a0]/;
  let tree = await words();
  check(tree.headings.includes("EDITORIAL") && tree.text.includes("Welcome to the twelfth issue of QUORVEL") &&
        tree.text.includes("THE RELEASE CHARTS OF THE TRACKER SCENE") && /ISSUE 12 +· +DECEMBER 2026/.test(tree.text) &&
        !art.test(tree.text),
        `the accessibility tree holds page 1's heading and text, no block art (headings: ${tree.headings.join(", ")})`);
  check(menuNames.every((name) => tree.buttons.includes(name)), `the accessibility tree holds the ten menu entries as buttons ` +
        `(${tree.buttons.filter((b) => b.startsWith("F")).join(", ")})`);
  const unseen = await page.evaluate(() => {
    const r = document.querySelector("#reader .unseen").getBoundingClientRect();
    return r.width <= 1 && r.height <= 1 && getComputedStyle(document.getElementById("reader")).display !== "none";
  });
  check(unseen, "the words are out of sight, not left out (no display: none)");
  // The browser's own actions for the viewer's keys are suppressed while the canvas has the
  // keyboard (seen by a listener after the page's own).
  await page.evaluate(() => {
    self.suppressed = {};
    addEventListener("keydown", (e) => { suppressed[e.code] = e.defaultPrevented; });
  });
  await page.keyboard.press("F2");
  await shows("page2", "F2 shows page 2");
  const ownKeys = ["F1", "F5", "F11", "ArrowDown", "ArrowUp", "Home", "End", "PageUp", "PageDown", "Space"];
  for (const key of ownKeys.slice(1)) await page.keyboard.press(key === "Space" ? " " : key);
  // F11 switched the music off; on again once the switch's lock-out (40 frames) is over.
  await sleep(1000);
  await page.keyboard.press("F11");
  await sleep(500);
  await page.keyboard.press("F2");
  const prevented = await page.evaluate((keys) => keys.filter((k) => k !== "F1" && !suppressed[k]), ownKeys);
  check(prevented.length === 0, "the browser's own actions of F5, F11, the arrows, Home, End, Page Up/Down and Space are " +
        "suppressed" + (prevented.length ? ` (not: ${prevented.join(", ")})` : ""));
  await shows("page2", "F2 again shows page 2 from its top");
  await page.mouse.move(...at(650, 36));
  await page.mouse.down();
  await sleep(50);
  await page.mouse.up();
  await shows("page3-menu", "a click on the menu's third entry shows page 3");
  // A press and release 1 ms apart (a tap, a quick click) come between two frames: the
  // press counts all the same. The second entry, then the pointer back on the ticker bar.
  await page.mouse.move(...at(700, 25));
  await sleep(100);
  await page.mouse.down();
  await sleep(1);
  await page.mouse.up();
  await sleep(100);
  await page.mouse.move(...at(790, 590));
  await shows("page2", "a press and release 1 ms apart on the menu's second entry show page 2");
  // The keyboard alone: Tab takes the focus off the picture, and the keys still reach the
  // viewer; a ring shows where the focus is.
  await page.keyboard.press("Tab");
  const focus = await page.evaluate(() => {
    const e = document.activeElement, style = getComputedStyle(e);
    return { id: e.id, ring: e.matches(":focus-visible") && style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2,
             shown: style.opacity === "1" && !e.hidden };
  });
  check(focus.id === "fullscreen" && focus.ring && focus.shown, `Tab puts the focus on the full screen button, shown with a ring (${JSON.stringify(focus)})`);
  await page.keyboard.press("F3");
  await shows("page3", "then F3 shows page 3");
  tree = await words();
  check(tree.headings.includes("MONTHLY CHART") && tree.text.includes("THE DECEMBER 2026 CHART") &&
        /1\. Nyvelle +1 +2 +4 +7 +18/.test(tree.text), `after F3 the accessibility tree holds page 3's heading and text ` +
        `(headings: ${tree.headings.join(", ")})`);
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  const refocused = await page.evaluate(() => [document.activeElement.id, document.activeElement.matches(":focus-visible"),
                                          getComputedStyle(document.activeElement).outlineStyle]);
  check(refocused[0] === "screen" && refocused[1] && refocused[2] !== "none", `Shift+Tab puts it back on the picture, with a ring (${refocused.join(", ")})`);
  // A screen reader's click on a menu button: the node found in the tree, clicked there.
  const second = tree.nodes.find((n) => n.role?.value === "button" && n.name?.value === "F2 GROUP STATISTICS");
  const { object } = await axCdp.send("DOM.resolveNode", { backendNodeId: second.backendDOMNodeId });
  await axCdp.send("Runtime.callFunctionOn", { objectId: object.objectId, functionDeclaration: "function () { this.click(); }" });
  await shows("page2", "the menu button F2 GROUP STATISTICS, clicked in the accessibility tree, shows page 2");
  await sleep(100);
  tree = await words();
  check(tree.headings.includes("GROUP STATISTICS") && tree.text.includes("ALDERVOX") && tree.text.includes("[dark] music disks"),
        `and the accessibility tree follows: page 2's heading and text, the bars' shades named (headings: ${tree.headings.join(", ")})`);
  // The keyboard reaches the buttons too (Tab past the full screen button), each shown with a
  // ring while it has the focus; Return on one is the button's, not the viewer's.
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  const menuFocus = await page.evaluate(() => {
    const e = document.activeElement, r = e.getBoundingClientRect(), style = getComputedStyle(e);
    return { name: e.textContent, width: r.width, ring: e.matches(":focus-visible") && style.outlineStyle !== "none" };
  });
  check(menuFocus.name === "F1 EDITORIAL" && menuFocus.width > 20 && menuFocus.ring,
        `Tab past the full screen button reaches the menu button F1 EDITORIAL, shown with a ring (${JSON.stringify(menuFocus)})`);
  await page.keyboard.press("Enter");
  await shows("page1", "Return on it shows page 1");

  // Sound.
  s = await status();
  const t0 = Date.now(), p0 = s.played;
  await sleep(2000);
  s = await status();
  const rate = (s.played - p0) / ((Date.now() - t0) / 1000);
  check(s.audio === "running" && s.sampleRate === 44100, `the audio context is ${s.audio} at ${s.sampleRate} Hz`);
  check(rate > 44100 * 0.8 && rate < 44100 * 1.2, `the play position advances at ${rate.toFixed(0)} frames a second`);

  // Frame rate and CPU over 10 s: the page's main thread (the protocol's task time) and all of
  // Chromium's processes together (their CPU time from /proc), both as a share of one core.
  const cdp = await page.createCDPSession();
  await cdp.send("Performance.enable");
  const metric = async (name) => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === name).value;
  // The CPU time of the browser this test started and of every process below it.
  const rootPid = browser.process().pid;
  const cpuTicks = () => {
    const parent = new Map(), ticks = new Map();
    for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
      try {
        const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
        parent.set(Number(pid), Number(fields[1]));
        ticks.set(Number(pid), Number(fields[11]) + Number(fields[12]));
      } catch { /* gone meanwhile */ }
    }
    let total = 0;
    for (const [pid, t] of ticks) {
      for (let p = pid, depth = 0; p > 1 && depth < 16; p = parent.get(p) || 0, depth++)
        if (p === rootPid) {
          total += t;
          break;
        }
    }
    return total;
  };
  const f0 = (await status()).frames, task0 = await metric("TaskDuration"), c0 = cpuTicks(), w0 = Date.now();
  await sleep(10000);
  const f1 = (await status()).frames, task1 = await metric("TaskDuration"), c1 = cpuTicks(), w1 = Date.now();
  const seconds = (w1 - w0) / 1000;
  const pageBusy = 100 * (task1 - task0) / seconds;
  console.log(`frames: ${((f1 - f0) / seconds).toFixed(1)} a second; page main thread busy ` +
              `${pageBusy.toFixed(1)} % of a core; the test's Chromium, all its processes, ` +
              `${(100 * (c1 - c0) / 100 / seconds).toFixed(1)} % of a core (goal: the page at most 10 %)`);

  // Hidden behind another tab: the frame loop stops with the animation frames, the music
  // plays on, the position advancing the whole time. The other tab is the floor of the
  // page's main thread, measured meanwhile in the same browser: a bare loop that only puts
  // the ticker's rows into a canvas of the same kind at each animation frame.
  const before = await status();
  const other = await browser.newPage();
  await other.bringToFront();
  await other.setContent(barePresentPage(s.canvas));
  await sleep(500);
  const bareCdp = await other.createCDPSession();
  await bareCdp.send("Performance.enable");
  const bareMetric = async () => (await bareCdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
  const bareFrames = () => other.evaluate(() => window.bareFrames);
  const bare0 = await bareMetric(), bareF0 = await bareFrames(), bareW0 = Date.now();
  let bareMeasured = false;
  const measureBare = async () => {
    const bare1 = await bareMetric(), bareF1 = await bareFrames(), bareSeconds = (Date.now() - bareW0) / 1000;
    const bareBusy = 100 * (bare1 - bare0) / bareSeconds;
    console.log(`the bare loop (${s.canvas} canvas, ${((bareF1 - bareF0) / bareSeconds).toFixed(1)} frames a second): ` +
                `main thread busy ${bareBusy.toFixed(1)} % of a core; the page less the loop ` +
                `${(pageBusy - bareBusy).toFixed(1)} % (goal: at most 5 %)`);
    bareMeasured = true;
  };
  s = await status();
  check(!s.visible, "the page is hidden behind another tab");
  let last = s.played, lastTime = Date.now(), steady = true, slowest = Infinity;
  for (let waited = 0; waited < hiddenSeconds; waited += 5) {
    await sleep(5000);
    if (waited === 5) await measureBare();
    s = await status();
    const now = Date.now();
    const r = (s.played - last) / ((now - lastTime) / 1000);
    slowest = Math.min(slowest, r);
    if (r < 44100 * 0.8) steady = false;
    last = s.played;
    lastTime = now;
  }
  // A short hidden stretch: the floor still gets its 10 s.
  if (!bareMeasured) {
    await sleep(Math.max(0, 10000 - (Date.now() - bareW0)));
    await measureBare();
  }
  check(steady, `hidden for ${hiddenSeconds} s: the play position advanced every 5 s (slowest ${slowest.toFixed(0)} frames a second)`);
  check(s.checked === checkFrames && s.checksum === soundChecksum,
        `the first 10 s played are the native render's sample for sample (${s.checked} frames, ` +
        `sum ${s.checksum.toString(16)}, native ${soundChecksum.toString(16)}, ${s.starts} starts)`);
  check(s.frames - before.frames < 30, `the frame loop rested while hidden (${s.frames - before.frames} frames)`);
  await other.close();
  await page.bringToFront();
  await sleep(1000);
  const back = (await status()).frames;
  await sleep(1000);
  check((await status()).frames > back, "frames again once the page is in front");

  // Escape ends the reading: the music stops and the page says so. The key is held over a
  // frame: a press and release between two polls does not count.
  await page.keyboard.down("Escape");
  await sleep(100);
  await page.keyboard.up("Escape");
  await page.waitForSelector("#closed:not([hidden])", { timeout: 5000 }).catch(() => {});
  await sleep(200);
  const closed = await page.evaluate(() => [!document.getElementById("closed").hidden, quorvelStatus().playing]);
  check(closed[0] && !closed[1], "Escape closes the issue and stops the sound");

  // Yes, with the keyboard (Return on the focused button), in a page that fits the frame
  // twice: full screen, the canvas at twice the frame's size, and the mouse mapped back to
  // frame pixels exactly.
  const big = await browser.newPage();
  big.on("pageerror", (e) => console.log(`page error: ${e.message}`));
  await big.setViewport({ width: 1700, height: 1300 });
  await big.goto(address(process.env.QUORVEL_CANVAS ? `canvas=${process.env.QUORVEL_CANVAS}` : ""));
  await big.waitForSelector("#question[open]", { timeout: 30000 });
  await big.keyboard.press("Enter");
  await big.waitForFunction(() => quorvelStatus().frames > 150, { timeout: 20000 });
  const full = await big.evaluate(() => [document.fullscreenElement && document.fullscreenElement.id,
                                        getComputedStyle(document.getElementById("screen")).cursor]);
  check(full[0] === "stage", `Yes (Return) shows the page full screen (${full[0]})`);
  check(full[1] === "none", "the page's own pointer is hidden over the canvas");
  const bigCanvas = await big.$("#screen");
  const bigBox = await bigCanvas.boundingBox();
  const scale = bigBox.width / width;
  check(scale === Math.floor(scale) && scale >= 2 && bigBox.height === height * scale,
        `the canvas at a whole multiple: ${bigBox.width} x ${bigBox.height}`);
  const bigAt = (x, y) => [bigBox.x + (x + 0.5) * scale, bigBox.y + (y + 0.5) * scale];
  await big.mouse.move(...bigAt(790, 590));
  await big.mouse.down();
  await sleep(50);
  await big.mouse.up();
  await big.waitForFunction(() => quorvelStatus().frames > 400, { timeout: 20000 });
  await big.mouse.move(...bigAt(650, 36));
  await big.mouse.down();
  await sleep(50);
  await big.mouse.up();
  let bigDiffer = -1;
  for (let tries = 0; tries < 100 && bigDiffer !== 0; tries++) {
    bigDiffer = await pixelsDiffering(big, reference["page3-menu"]);
    if (bigDiffer) await sleep(100);
  }
  check(bigDiffer === 0, `at ${scale}x the menu click lands on the same frame pixel: ref-page3-menu.png` +
        (bigDiffer ? ` (${bigDiffer} pixels differ)` : ""));
  await big.close();

  // Escape answers No: a window, not full screen; the sound starts at the first click on the
  // canvas at the latest (Escape is no gesture that may start it).
  const esc = await browser.newPage();
  await esc.setViewport({ width: 1000, height: 700 });
  await esc.goto(address(""));
  await esc.waitForSelector("#question[open]", { timeout: 30000 });
  await esc.keyboard.press("Escape");
  await esc.waitForFunction(() => quorvelStatus().frames > 30, { timeout: 20000 });
  const escFull = await esc.evaluate(() => !!document.fullscreenElement);
  const escBox = await (await esc.$("#screen")).boundingBox();
  await esc.mouse.click(escBox.x + 400, escBox.y + 300);
  await esc.waitForFunction(() => quorvelStatus().audio === "running" && quorvelStatus().played > 0, { timeout: 10000 })
    .catch(() => {});
  const escStatus = await esc.evaluate(() => quorvelStatus());
  check(!escFull && escStatus.frames > 30, "Escape answers No: the issue in the page, not full screen");
  check(escStatus.audio === "running" && escStatus.played > 0, `after a click the sound plays (${escStatus.audio})`);
  await esc.close();

  // A phone, by touch (390 x 844 CSS pixels, 3 device pixels each, in portrait and in
  // landscape), on the plain server: the picture fills the limiting side, a tap skips the
  // cover, a tap on a menu entry shows that page, a swipe on the text scrolls it, a long press
  // on the down arrow scrolls; in a slow drag the text follows the finger, after a flick it
  // glides on and stops, and a drag past either end stops it there. The frames are compared
  // without the pointer, which stands where the finger was; the scroll position is the
  // page's status.
  for (const [phoneWidth, phoneHeight] of serverKind === "http" ? [[390, 844], [844, 390]] : []) {
    const phone = await browser.newPage();
    phone.on("pageerror", (e) => console.log(`page error: ${e.message}`));
    await phone.setViewport({ width: phoneWidth, height: phoneHeight, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await phone.goto(address(""));
    await phone.waitForSelector("#question[open]", { timeout: 30000 });
    await phone.tap("#no");
    await phone.waitForFunction(() => quorvelStatus().frames > 150, { timeout: 20000 });
    const phoneBox = await (await phone.$("#screen")).boundingBox();
    // The picture fills the limiting side (smoothly: a whole multiple would be a third of it).
    const shown = await phone.evaluate(() => {
      const smooth = document.getElementById("smooth");
      const r = (smooth.hidden ? document.getElementById("screen") : smooth).getBoundingClientRect();
      return { width: r.width, height: r.height, smooth: !smooth.hidden, turn: !document.getElementById("turn").hidden };
    });
    const share = Math.max(shown.width / phoneWidth, shown.height / phoneHeight);
    const portrait = phoneHeight > phoneWidth;
    check(share >= 0.95 && shown.smooth, `phone ${phoneWidth} x ${phoneHeight}: the picture ${shown.width.toFixed(0)} x ` +
          `${shown.height.toFixed(0)} CSS pixels, ${(100 * share).toFixed(0)} % of the limiting side`);
    check(shown.turn === portrait, `phone ${phoneWidth} x ${phoneHeight}: the hint to turn the device ${shown.turn ? "shown" : "not shown"}`);
    const touchAt = (x, y) => [phoneBox.x + (x + 0.5) * phoneBox.width / width, phoneBox.y + (y + 0.5) * phoneBox.height / height];
    const touchCdp = await phone.createCDPSession();
    const touchEvent = (type, points) => touchCdp.send("Input.dispatchTouchEvent", {
      type, touchPoints: points.map(([x, y]) => ({ x, y })) });
    // Pixels that differ from a reference frame over a region, at most `allowed` of them
    // (the pointer); or, with expected null, the pixels that differ from the frame before.
    const phoneDiffer = (name, area) => phone.evaluate((expected, area) => {
      const got = quorvelReadFrame(600);
      const want = expected ? Uint8Array.from(atob(expected), (c) => c.charCodeAt(0)) : self.previousFrame;
      let n = 0;
      for (let y = area[1]; y < area[1] + area[3]; y++)
        for (let x = area[0]; x < area[0] + area[2]; x++) {
          const i = (y * 800 + x) * 4, j = expected ? (y * 800 + x) * 3 : i;
          if (got[i] !== want[j] || got[i + 1] !== want[j + 1] || got[i + 2] !== want[j + 2]) n++;
        }
      self.previousFrame = got;
      return n;
    }, name ? reference[name].toString("base64") : null, area);
    const upper = [0, 0, width, comparedRows], text = [42, 200, 720, 370];
    async function phoneShows(name, what) {
      let n = -1;
      for (let tries = 0; tries < 50 && !(n >= 0 && n <= 400); tries++) {
        n = await phoneDiffer(name, upper);
        if (n > 400) await sleep(100);
      }
      check(n >= 0 && n <= 400, `phone ${phoneWidth} x ${phoneHeight}: ${what}: the native frame ref-${name}.png but for the pointer (${n} pixels differ)`);
    }
    await phone.touchscreen.tap(...touchAt(790, 590));
    await phoneShows("page1", "a tap skips the cover");
    await phone.touchscreen.tap(...touchAt(650, 36));
    await phoneShows("page3-menu", "a tap on the third menu entry shows page 3");
    await phoneDiffer(null, text);
    await touchEvent("touchStart", [touchAt(400, 500)]);
    for (let i = 1; i <= 10; i++) {
      await touchEvent("touchMove", [touchAt(400, 500 - 25 * i)]);
      await sleep(16);
    }
    await touchEvent("touchEnd", []);
    await sleep(1000);
    const swiped = await phoneDiffer(null, text);
    check(swiped > 1000, `phone ${phoneWidth} x ${phoneHeight}: a swipe up on the text scrolls it (${swiped} pixels of the text changed)`);
    const scrollNow = () => phone.evaluate(() => quorvelStatus().scroll);
    const flungToEnd = await scrollNow();
    check(flungToEnd.travel === flungToEnd.end && flungToEnd.glide === 0,
          `phone ${phoneWidth} x ${phoneHeight}: flung past the end of page 3 the text stops at its end (${flungToEnd.travel} of ${flungToEnd.end} pixels)`);
    await phone.keyboard.press("Home");
    await sleep(300);
    await phoneDiffer(null, text);
    await touchEvent("touchStart", [touchAt(720, 190)]);
    await sleep(1000);
    await touchEvent("touchEnd", []);
    await sleep(300);
    const held = await phoneDiffer(null, text);
    check(held > 1000, `phone ${phoneWidth} x ${phoneHeight}: a long press on the down arrow scrolls (${held} pixels of the text changed)`);
    // A slow drag on page 1: the text follows the finger, within a line of it at every step
    // once the finger has gone far enough to swipe; resting before it lifts, it leaves no glide.
    await phone.keyboard.press("F1");
    await sleep(300);
    const dragFrom = (await scrollNow()).travel;
    await touchEvent("touchStart", [touchAt(400, 450)]);
    const behind = [];
    for (let i = 1; i <= 20; i++) {
      await touchEvent("touchMove", [touchAt(400, 450 - 6 * i)]);
      await sleep(60);
      if (i >= 5) behind.push((await scrollNow()).travel - dragFrom - 6 * i);
    }
    await sleep(300);
    const rested = (await scrollNow()).travel;
    await touchEvent("touchEnd", []);
    await sleep(500);
    const afterSlow = await scrollNow();
    const worst = Math.max(...behind.map(Math.abs));
    check(worst < 12, `phone ${phoneWidth} x ${phoneHeight}: in a slow drag the text follows the finger (at most ${worst} ` +
          `frame pixels from it over ${6 * 20} pixels: ${behind.join(" ")})`);
    check(afterSlow.travel === rested && afterSlow.glide === 0,
          `phone ${phoneWidth} x ${phoneHeight}: lifted after a rest the finger leaves the text where it is (${rested}, then ${afterSlow.travel})`);
    // A flick: the text goes on after the finger lifts, slower and slower, then stops.
    const flickFrom = afterSlow.travel;
    await touchEvent("touchStart", [touchAt(400, 500)]);
    for (let i = 1; i <= 6; i++) {
      await touchEvent("touchMove", [touchAt(400, 500 - 30 * i)]);
      await sleep(16);
    }
    await touchEvent("touchEnd", []);
    const glidePath = [];
    for (let tries = 0; tries < 40; tries++) {
      await sleep(100);
      glidePath.push(await scrollNow());
      const n = glidePath.length;
      if (n >= 4 && glidePath[n - 1].glide === 0 && glidePath[n - 1].travel === glidePath[n - 4].travel) break;
    }
    const glideSteps = glidePath.slice(1).map((s, i) => s.travel - glidePath[i].travel);
    const last = glidePath[glidePath.length - 1];
    const moving = glideSteps.filter((d) => d > 0);
    check(last.travel > flickFrom + 180 + 24 && moving.length >= 2 && moving[moving.length - 1] < moving[0],
          `phone ${phoneWidth} x ${phoneHeight}: after a flick of 180 pixels the text glides on, slowing down ` +
          `(${last.travel - flickFrom - 180} pixels past the finger; each 100 ms: ${glideSteps.join(" ")})`);
    await sleep(500);
    const stopped = await scrollNow();
    check(last.glide === 0 && stopped.travel === last.travel,
          `phone ${phoneWidth} x ${phoneHeight}: then the glide stops (${last.travel}, ${stopped.travel} half a second later)`);
    // A drag past the end of page 3 stops the text at the end, and back past the top at the top.
    await phone.keyboard.press("F3");
    await sleep(300);
    const short = await scrollNow();
    await touchEvent("touchStart", [touchAt(400, 570)]);
    let endReached = -1;
    for (let i = 1; i <= 34; i++) {
      await touchEvent("touchMove", [touchAt(400, 570 - 12 * i)]);
      await sleep(40);
      if (endReached < 0 && (await scrollNow()).travel === short.end) endReached = 12 * i;
    }
    await sleep(300);
    const pastEnd = (await scrollNow()).travel;
    for (let i = 33; i >= 0; i--) {
      await touchEvent("touchMove", [touchAt(400, 570 - 12 * i)]);
      await sleep(40);
    }
    await sleep(300);
    await touchEvent("touchEnd", []);
    await sleep(300);
    const backAtTop = (await scrollNow()).travel;
    check(pastEnd === short.end && endReached > 0 && endReached <= short.end - short.travel + 24,
          `phone ${phoneWidth} x ${phoneHeight}: a drag of 408 pixels up page 3 stops the text at its end ` +
          `(${pastEnd} of ${short.end}, reached after ${endReached} pixels of the finger)`);
    check(backAtTop === short.travel, `phone ${phoneWidth} x ${phoneHeight}: and back down past the top, at the top (${backAtTop})`);
    // The enlarged canvas holds the frame pixel for pixel, each a whole square.
    const enlarged = await phone.evaluate(() => {
      const big = document.getElementById("smooth"), up = big.width / 800;
      const bigPixels = big.getContext("2d").getImageData(0, 0, big.width, big.height).data, frame = quorvelReadFrame(600);
      let wrong = 0;
      for (let y = 0; y < 600; y += 7)
        for (let x = 0; x < 800; x += 5) {
          const i = (y * 800 + x) * 4, j = ((y * up + up - 1) * big.width + x * up) * 4;
          if (frame[i] !== bigPixels[j] || frame[i + 1] !== bigPixels[j + 1] || frame[i + 2] !== bigPixels[j + 2]) wrong++;
        }
      return [up, wrong];
    });
    check(Number.isInteger(enlarged[0]) && enlarged[0] >= 2 && enlarged[1] === 0,
          `phone ${phoneWidth} x ${phoneHeight}: the picture is the frame enlarged ${enlarged[0]} times (${enlarged[1]} samples differ), then filtered`);
    const browserGestures = await phone.evaluate(() => getComputedStyle(document.getElementById("screen")).touchAction);
    check(browserGestures === "none", `phone ${phoneWidth} x ${phoneHeight}: the browser's own gestures stay off the picture (touch-action: ${browserGestures})`);
    await phone.close();
  }
} catch (e) {
  console.log(`FAIL ${e.stack || e}`);
  failures++;
} finally {
  await browser.close();
  if (server) server.kill();
  if (keep === work) fs.rmSync(work, { recursive: true, force: true });
}
console.log(failures ? `${failures} checks failed` : "the page: all checks passed");
process.exit(failures ? 1 : 0);
