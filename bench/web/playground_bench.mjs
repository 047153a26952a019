// node bench/web/playground_bench.mjs: what the playground page costs, after
// make web (and make bench, for the native figures: build/release/bin/emulated_run
// and zopl): the bytes it loads, raw and gzipped; the time from the start of
// loading to the first line run by a #src=...&run=1 link; the lines per second
// of a 100,000-line print script in the page, natively on the same emulated
// console driven the same way, and by the zopl program writing to /dev/null;
// and the time a check of a 1 MB script holds the page. Medians of a few
// rounds; puppeteer-core from tests/web/node_modules.sh.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import zlib from "node:zlib";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const built = path.join(root, "build/web");
const pageUrl = pathToFileURL(path.join(built, "index.html")).href;
const require = createRequire(path.join(root, "build/web-node/package.json"));
const puppeteer = require("puppeteer-core");
const rounds = Number(process.env.ZOPL_BENCH_ROUNDS || 5);
const lines = 100000;
const script = 'print "a line of output, as a print script writes it"\n'.repeat(lines);

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

console.log("what the page loads (gzip at its default level):");
let total = 0;
let totalGzipped = 0;
for (const name of ["index.html", "playground.css", "playground.js", "examples.js", "editor.js", "zopl.js"]) {
  const bytes = fs.readFileSync(path.join(built, name));
  const gzipped = zlib.gzipSync(bytes).length;
  total += bytes.length;
  totalGzipped += gzipped;
  console.log(`  ${name.padEnd(16)} ${String(bytes.length).padStart(8)} bytes, ${String(gzipped).padStart(7)} gzipped`);
}
console.log(`  ${"all".padEnd(16)} ${String(total).padStart(8)} bytes, ${String(totalGzipped).padStart(7)} gzipped`);

const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu"],
});

const firstLines = [];
const link = `${pageUrl}#src=${Buffer.from('print "hello"\nend\n').toString("base64url")}&run=1`;
for (let round = 0; round < rounds; round++) {
  const page = await browser.newPage();
  await page.goto(link);
  await page.waitForFunction(() => document.body.dataset.state === "finished");
  firstLines.push(await page.evaluate(() => zoplPlayground.timings.firstLine));
  await page.close();
}
console.log(`load to first line run (file://): ${median(firstLines).toFixed(1)} ms` +
  ` (${rounds} loads, ${Math.min(...firstLines).toFixed(1)} to ${Math.max(...firstLines).toFixed(1)})`);

const page = await browser.newPage();
await page.goto(pageUrl);
await page.waitForFunction(() => document.body.dataset.state === "ready");
await page.evaluate((text) => zoplPlayground.setScript(new TextEncoder().encode(text), "print.zopl"), script);
const wall = [];
const busy = [];
for (let round = 0; round < rounds; round++) {
  await page.click("#run");
  await page.waitForFunction(() => document.body.dataset.state === "finished", { timeout: 120000 });
  const timings = await page.evaluate(() => zoplPlayground.timings);
  wall.push((timings.runEnd - timings.runStart) / 1000);
  busy.push(timings.busy / 1000);
}

// A check holds the page's thread from start to end: its time is how long
// the page stops answering once typing pauses.
const checkTimes = {};
const megabyte = {
  "print lines": 'print "a line of output, as a print script writes it"\n',
  "a finding on every line": 'prin "x"\n',
  "a declaration on every line": null,
};
for (const [what, line] of Object.entries(megabyte)) {
  const times = [];
  for (let round = 0; round < rounds; round++) {
    const checks = await page.evaluate(() => Number(document.body.dataset.checks));
    await page.evaluate((line) => {
      const parts = [];
      for (let size = 0, at = 0; size < 1 << 20; at++) {
        const text = line || `dim v${at}\n`;
        parts.push(text);
        size += text.length;
      }
      zoplPlayground.setScript(new TextEncoder().encode(parts.join("")), "check.zopl");
    }, line);
    await page.waitForFunction((checks) => Number(document.body.dataset.checks) > checks, { timeout: 60000 }, checks);
    times.push(await page.evaluate(() => zoplPlayground.checkMilliseconds()));
  }
  checkTimes[what] = times;
}
// A million-line script in the editor: from handing it over to the frame
// after it is drawn, then keys typed at its end, each to the frame after it
// (as puppeteer sees it, a round trip to the browser included), and as the
// browser itself times them: each key's longest event, from the key to the
// frame that shows it (Event Timing, which names only those of 16 ms or
// more), and every frame of more than 50 ms while the keys are typed (Long
// Animation Frames).
const million = [];
const keyTimes = [];
const keyFrames = [];
const longFrames = [];
await page.evaluate(() => {
  window.benchEvents = [];
  window.benchFrames = [];
  new PerformanceObserver((list) => window.benchEvents.push(...list.getEntries()))
    .observe({ type: "event", durationThreshold: 16 });
  new PerformanceObserver((list) => window.benchFrames.push(...list.getEntries()))
    .observe({ type: "long-animation-frame" });
});
for (let round = 0; round < rounds; round++) {
  million.push(await page.evaluate(async () => {
    const text = new TextEncoder().encode('print "a line of a long script"\n'.repeat(1000000));
    const started = performance.now();
    zoplPlayground.setScript(text, "million.zopl");
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    return performance.now() - started;
  }));
  await page.focus(".cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("End");
  await page.keyboard.up("Control");
  const typingFrom = await page.evaluate(() => performance.now());
  for (let key = 0; key < 20; key++) {
    const started = process.hrtime.bigint();
    await page.keyboard.press("x");
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
    keyTimes.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  // The last key's entries come a frame or so after it.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)));
  const [events, frames] = await page.evaluate((from) => [
    window.benchEvents.filter((entry) => entry.startTime >= from && entry.name.startsWith("key"))
      .map((entry) => [entry.interactionId, entry.duration]),
    window.benchFrames.filter((entry) => entry.startTime >= from)
      .map((entry) => ({ duration: entry.duration, scripts: entry.scripts.map((script) =>
        `${script.invoker} ${script.sourceFunctionName} ${Math.round(script.duration)} ms`) }))], typingFrom);
  const byKey = new Map();
  for (const [key, duration] of events) byKey.set(key, Math.max(byKey.get(key) || 0, duration));
  keyFrames.push(...byKey.values());
  longFrames.push(...frames);
}
await browser.close();
console.log(`a 1,000,000-line script into the editor, to its first frame: ${median(million).toFixed(0)} ms ` +
  `(${Math.min(...million).toFixed(0)} to ${Math.max(...million).toFixed(0)}); a key typed at its end, to the ` +
  `next frame: ${median(keyTimes).toFixed(1)} ms median, ${Math.max(...keyTimes).toFixed(1)} ms at most ` +
  `(${keyTimes.length} keys)`);
console.log(`  as the browser times them: ${keyFrames.length} of the ${keyTimes.length} keys took 16 ms or more, ` +
  `the longest ${keyFrames.length ? Math.max(...keyFrames) : 0} ms; ${longFrames.length} frames of over 50 ms ` +
  `while typing` + (longFrames.length ? `, the longest ${Math.max(...longFrames.map((f) => f.duration)).toFixed(0)} ms` : ""));
// ZOPL_BENCH_FRAMES=1: what ran in each of those frames.
if (process.env.ZOPL_BENCH_FRAMES) for (const frame of longFrames) console.log("   ", JSON.stringify(frame));
const rate = (seconds) => Math.round(lines / seconds).toLocaleString("en");
console.log(`${lines.toLocaleString("en")}-line print script in the page: ${median(wall).toFixed(3)} s, ` +
  `${rate(median(wall))} lines/s; in its slices alone ${median(busy).toFixed(3)} s, ` +
  `${rate(median(busy))} lines/s`);

const native = path.join(root, "build/release/bin/emulated_run");
if (fs.existsSync(native)) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "zopl-bench-")), "print.zopl");
  fs.writeFileSync(file, script);
  const seconds = [];
  for (let round = 0; round < rounds; round++) {
    seconds.push(Number(execFileSync(native, [file], { encoding: "utf8" }).trim().split(" ")[1]));
  }
  fs.rmSync(path.dirname(file), { recursive: true });
  console.log(`the same script natively, same console, same driving (release build): ` +
    `${median(seconds).toFixed(3)} s, ${rate(median(seconds))} lines/s`);
} else {
  console.log("no build/release/bin/emulated_run (make bench builds it): no native figure");
}

const program = path.join(root, "build/release/bin/zopl");
if (fs.existsSync(program)) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "zopl-bench-")), "print.zopl");
  fs.writeFileSync(file, script);
  const seconds = [];
  const nothing = fs.openSync("/dev/null", "w");
  for (let round = 0; round < rounds; round++) {
    const start = process.hrtime.bigint();
    execFileSync(program, [file], { stdio: ["ignore", nothing, "inherit"] });
    seconds.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  fs.closeSync(nothing);
  fs.rmSync(path.dirname(file), { recursive: true });
  console.log(`the same script by the zopl program to /dev/null (release build, the whole process): ` +
    `${median(seconds).toFixed(3)} s, ${rate(median(seconds))} lines/s`);
}

for (const [what, times] of Object.entries(checkTimes)) {
  console.log(`checking a 1 MB script, ${what}: ${median(times).toFixed(0)} ms` +
    ` (${Math.min(...times).toFixed(0)} to ${Math.max(...times).toFixed(0)})`);
}
