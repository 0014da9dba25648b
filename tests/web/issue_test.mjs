// Issue files in the page, in headless Chromium on a plain static server (python3 -m
// http.server): the example issue packed by the native viewer and named in the address
// (?issue=example.qvi) shows page 2 as the native capture tool draws it; a damaged file, a
// missing one, one of another site and an address from a page opened from the disk are each
// told on the page in words, with the chooser beside; a file chosen there (the file input)
// is then shown; while reading, a file dropped on the page is shown from its page 1 and a
// damaged one dropped leaves the issue shown (a good one starts its music anew); the chooser's button is reached from the
// picture with Shift+Tab and opens the file chooser with Return; and the folder that
// `quorvel pack --web` writes (the page with the issue inside) shows the same page 2,
// served and opened from the disk, and is never written over without --force.
//   node issue_test.mjs SOURCE_DIR SITE_DIR NATIVE_VIEWER NATIVE_CAPTURE
// CHROMIUM names the browser (default /usr/bin/chromium).
import { execFileSync, spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

import { pixelsDiffering } from "./frames.mjs";

const [source, webDir, viewer, capture] = process.argv.slice(2);
if (!source || !webDir || !viewer || !capture) {
  console.error("usage: node issue_test.mjs SOURCE_DIR SITE_DIR NATIVE_VIEWER NATIVE_CAPTURE");
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-issue-"));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

// The site: the page, the example packed, a damaged copy, and the folder pack --web writes.
const site = path.join(work, "site");
fs.mkdirSync(path.join(site, "issues"), { recursive: true });
fs.copyFileSync(path.join(webDir, "index.html"), path.join(site, "index.html"));
const example = path.join(source, "content/example");
const qvi = path.join(site, "issues/example.qvi");
execFileSync(path.resolve(viewer), ["pack", example, "-o", qvi]);
const damaged = Buffer.from(fs.readFileSync(qvi));
damaged[5000] ^= 0xFF;
fs.writeFileSync(path.join(site, "issues/damaged.qvi"), damaged);
const pack = (...more) => spawnSync(path.resolve(viewer), ["pack", example, "--web", "--page", path.join(webDir, "index.html"), ...more],
                                    { encoding: "utf8" });
const hosted = path.join(site, "hosted");
let packed = pack("-o", hosted);
check(packed.status === 0 && fs.readdirSync(hosted).join() === "index.html",
      `pack --web writes the folder to host, index.html alone (${packed.stdout.trim()}${packed.stderr.trim()})`);
const first = fs.readFileSync(path.join(hosted, "index.html"));
check(first.includes("<title>Chart Beat, issue 1 (January 2027)</title>"), "the page's title is the issue's");
fs.writeFileSync(path.join(hosted, "index.html"), "kept");
packed = pack("-o", hosted);
check(packed.status === 1 && packed.stderr.includes("index.html is there already: give --force to replace it") &&
      fs.readFileSync(path.join(hosted, "index.html"), "utf8") === "kept" && fs.readdirSync(hosted).length === 1,
      `a second pack --web ends with 1, leaves the page there as it was, and says why (${packed.stderr.trim()})`);
packed = pack("-o", hosted, "--force");
check(packed.status === 0 && fs.readFileSync(path.join(hosted, "index.html")).equals(first) && fs.readdirSync(hosted).length === 1,
      "with --force it replaces the page, with the same bytes as the first time");
packed = pack("-o", path.join(work, "again"), "--page", path.join(hosted, "index.html"));
check(packed.status === 2 && packed.stderr.includes("--page is given twice"), `--page twice is a usage error (${packed.stderr.split("\n")[0]})`);
packed = spawnSync(path.resolve(viewer), ["pack", example, "--web", "-o", path.join(work, "again"), "--page", path.join(hosted, "index.html")],
                   { encoding: "utf8" });
check(packed.status === 1 && packed.stderr.includes("one is in it already") && !fs.existsSync(path.join(work, "again")),
      `a page with an issue in it already is no page to fill (${packed.stderr.trim()})`);

// The native tool's page 2 of the example, as RGB.
fs.mkdirSync(path.join(work, "ref"));
execFileSync(path.resolve(capture), ["--issue", qvi, path.join(source, "tests/web/page.script")], { cwd: path.join(work, "ref") });
const reference = execFileSync("convert", [path.join(work, "ref/ref-page2.png"), "-depth", "8", "rgb:-"], { maxBuffer: 1 << 24 });
fs.mkdirSync(path.join(work, "built-in"));
execFileSync(path.resolve(capture), [path.join(source, "tests/web/page.script")], { cwd: path.join(work, "built-in") });
const builtInPage1 = execFileSync("convert", [path.join(work, "built-in/ref-page1.png"), "-depth", "8", "rgb:-"], { maxBuffer: 1 << 24 });

const server = spawn("python3", ["-u", "-m", "http.server", "--bind", "127.0.0.1", "0"], { cwd: site, stdio: ["ignore", "pipe", "ignore"] });
const url = await new Promise((resolve, reject) => {
  server.stdout.on("data", (d) => {
    const m = /port (\d+)/.exec(String(d));
    if (m) resolve(`http://127.0.0.1:${m[1]}/`);
  });
  server.on("exit", (code) => reject(new Error(`the server ended with ${code}`)));
});

const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args });

async function open(address) {
  const page = await browser.newPage();
  page.on("pageerror", (e) => console.log(`page error: ${e.message}`));
  await page.setViewport({ width: 1000, height: 700 });
  await page.goto(address);
  return page;
}
// Pixels of the canvas's upper rows that differ from a reference frame, once they stop
// changing or after 5 s.
async function differing(page, want) {
  let n = -1;
  for (let tries = 0; tries < 50 && n !== 0; tries++) {
    n = await pixelsDiffering(page, want);
    if (n) await sleep(100);
  }
  return n;
}
// No to the question, the cover skipped with a click, the pointer on the ticker bar.
async function startReading(page) {
  await page.waitForSelector("#question[open]", { timeout: 30000 });
  await page.click("#no");
  await page.waitForFunction(() => quorvelStatus().frames > 60, { timeout: 20000 });
  const box = await (await page.$("#screen")).boundingBox();
  await page.mouse.click(box.x + 790.5, box.y + 590.5);
  await sleep(300);
}
async function showsPage2(page, what) {
  await page.keyboard.press("F2");
  const n = await differing(page, reference);
  check(n === 0, `${what}: page 2 is the native frame of the example${n ? ` (${n} pixels differ)` : ""}`);
  const words = await page.evaluate(() => document.getElementById("reader-text").textContent);
  check(words.includes("SINGLES OF THE MONTH") && words.includes("Glass Harbour - Night Ferry"),
        `${what}: the words for screen readers are the example's page 2 (${words.slice(0, 40).trim()}...)`);
}
async function problem(page) {
  await page.waitForSelector("#problem:not([hidden])", { timeout: 20000 }).catch(() => {});
  return page.evaluate(() => document.getElementById("problem").hidden ? "" : document.getElementById("problem").textContent);
}

try {
  // By address, relative to the page.
  let page = await open(url + "?issue=issues/example.qvi");
  await startReading(page);
  check(await page.title() === "Chart Beat, issue 1 (January 2027)", `the page's title is the issue's (${await page.title()})`);
  await showsPage2(page, "?issue=issues/example.qvi");
  // A damaged file dropped while reading: told, the issue stays.
  const dropBytes = async (name, bytes) => page.evaluate((name, text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], name));
    document.getElementById("screen").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name, Buffer.from(bytes).toString("base64"));
  await dropBytes("damaged.qvi", damaged);
  await page.waitForSelector("#notice:not([hidden])", { timeout: 5000 }).catch(() => {});
  const notice = await page.evaluate(() => document.getElementById("notice").hidden ? "" : document.getElementById("notice").textContent);
  check(/damaged\.qvi cannot be shown: damaged: its checksum does not match.*The issue shown stays/.test(notice),
        `a damaged file dropped while reading is told over the page (${notice})`);
  const stays = await differing(page, reference);
  check(stays === 0, `and the issue shown stays${stays ? ` (${stays} pixels differ)` : ""}`);
  await page.close();

  // Dropped on the page while reading the issue built in: the example from its page 1.
  page = await open(url);
  await startReading(page);
  check(await differing(page, builtInPage1) === 0, "without ?issue= the page shows the issue built in");
  await page.keyboard.press("F3");
  await page.waitForFunction(() => quorvelStatus().starts >= 1, { timeout: 10000 }).catch(() => {});
  const startsBefore = (await page.evaluate(() => quorvelStatus())).starts;
  await page.evaluate(() => {
    self.dropAllowed = null;
    document.addEventListener("dragover", (e) => { dropAllowed = e.defaultPrevented; });
  });
  await page.evaluate((text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], "example.qvi"));
    const screen = document.getElementById("screen");
    screen.dispatchEvent(new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    screen.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, fs.readFileSync(qvi).toString("base64"));
  check(await page.evaluate(() => dropAllowed), "the page takes a file dragged over it");
  await page.waitForFunction(() => document.title.startsWith("Chart Beat"), { timeout: 5000 }).catch(() => {});
  check(await page.title() === "Chart Beat, issue 1 (January 2027)", `a file dropped while reading is shown (${await page.title()})`);
  await page.waitForFunction((n) => quorvelStatus().starts > n, { timeout: 10000 }, startsBefore).catch(() => {});
  const opened = await page.evaluate(() => [document.getElementById("reader-text").textContent, quorvelStatus().starts]);
  check(opened[0].includes("Welcome to the example issue."), "from its page 1 (read on page 3 of the issue built in)");
  check(startsBefore >= 1 && opened[1] === startsBefore + 1, `its music from the start (the worklet started ${startsBefore}, then ${opened[1]} times)`);
  await showsPage2(page, "example.qvi dropped on the page");
  // The chooser by the keyboard alone: Shift+Tab from the picture, shown with a ring, Return.
  await page.focus("#screen");
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  const focus = await page.evaluate(() => {
    const e = document.activeElement, style = getComputedStyle(e);
    return { id: e.id, name: e.textContent, ring: e.matches(":focus-visible") && style.outlineStyle !== "none", shown: style.opacity === "1" };
  });
  check(focus.id === "choose" && focus.ring && focus.shown, `Shift+Tab from the picture reaches "${focus.name}", shown with a ring (${JSON.stringify(focus)})`);
  // The browser is told to hand the chooser to the test before the key goes down.
  const choosing = page.waitForFileChooser({ timeout: 5000 });
  await sleep(300);
  await page.keyboard.press("Enter");
  const chooser = await choosing;
  check(!chooser.isMultiple(), "Return on it opens the file chooser, for one file");
  await chooser.accept([qvi]);
  await sleep(500);
  await showsPage2(page, "example.qvi chosen by the keyboard");
  await page.close();

  // Faults told on the page, with the chooser beside; a file chosen there is shown.
  const faults = [
    ["issues/damaged.qvi", /The issue file issues\/damaged\.qvi cannot be shown: damaged: its checksum does not match/],
    ["issues/missing.qvi", /The issue file issues\/missing\.qvi cannot be shown: the server answered 404/],
    ["index.html", /cannot be shown: not an issue file/],
    ["http://127.0.0.2:9/x.qvi", /fetches issue files from its own site \(http:\/\/127\.0\.0\.1:\d+\) only/],
    ["", /\?issue= names no issue file/],
  ];
  for (const [address, said] of faults) {
    page = await open(url + "?issue=" + encodeURIComponent(address));
    const text = await problem(page);
    const question = await page.evaluate(() => !!document.querySelector("#question[open]"));
    check(said.test(text) && /Drop an issue file/.test(text) && !question, `?issue=${address}: told on the page (${text})`);
    if (address === "issues/damaged.qvi") {
      const focused = await page.evaluate(() => document.activeElement.id);
      check(focused === "problem-choose", `the chooser beside it has the focus (${focused})`);
      await (await page.$("#choose-file")).uploadFile(qvi);
      await startReading(page);
      await showsPage2(page, "example.qvi chosen after the fault");
    }
    await page.close();
  }
  page = await open("file://" + path.join(site, "index.html") + "?issue=issues/example.qvi");
  const fromDisk = await problem(page);
  check(/a page opened from the disk fetches nothing/.test(fromDisk), `from the disk, ?issue= is told it cannot be fetched (${fromDisk})`);
  await page.close();

  // The folder pack --web wrote, served and from the disk.
  for (const address of [url + "hosted/", "file://" + path.join(hosted, "index.html")]) {
    page = await open(address);
    await startReading(page);
    check(await page.title() === "Chart Beat, issue 1 (January 2027)", `${address}: the issue inside the page is shown`);
    await showsPage2(page, address);
    await page.close();
  }
} catch (e) {
  console.log(`FAIL ${e.stack || e}`);
  failures++;
} finally {
  await browser.close();
  server.kill();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(failures ? `${failures} checks failed` : "issue files in the page: all checks passed");
process.exit(failures ? 1 : 0);
