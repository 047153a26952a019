// The playground page (build/web, made by make web) in headless Chromium, as a
// user drives it; run by tests/web/run_tests.sh. The page's screens are
// compared with the native build's for the same scripts and input
// (build/bin/case_screen), so that the WebAssembly build, its number code and
// the page's drawing are all checked against the real thing.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const built = path.join(root, "build/web");
const pageUrl = pathToFileURL(path.join(built, "index.html")).href;
const casesFolder = path.join(root, "tests/host/cases");
const screenshot = path.join(built, "playground.png");
const require = createRequire(path.join(root, "build/web-node/package.json"));
const puppeteer = require("puppeteer-core");

// ---- a small harness: each check runs, failures are collected ----

const failures = [];
let checks = 0;

async function check(name, body) {
  checks++;
  try {
    await body();
    console.log(`ok   ${name}`);
  } catch (error) {
    failures.push(name);
    console.log(`FAIL ${name}\n     ${String(error.stack || error).split("\n").join("\n     ")}`);
  }
}

function expectEqual(got, want, what) {
  const gotText = JSON.stringify(got);
  const wantText = JSON.stringify(want);
  if (gotText === wantText) return;
  // Long values from where they first differ.
  let from = 0;
  while (gotText[from] === wantText[from]) from++;
  from = Math.max(0, from - 40);
  const part = (text) => (from > 0 ? "..." : "") + text.slice(from, from + 200);
  throw new Error(`${what}:\n got  ${part(gotText)}\n want ${part(wantText)}`);
}

function expect(condition, what) {
  if (!condition) throw new Error(what);
}

// ---- the native side ----

const fromHex = (hex) => Array.from(Buffer.from(hex, "hex"));

const caseFiles = fs.readdirSync(casesFolder).filter((name) => name.endsWith(".zopl")).sort()
  .map((name) => path.join(casesFolder, name));
const native = new Map(
  execFileSync(path.join(root, "build/bin/case_screen"), caseFiles, { encoding: "utf8" })
    .trim().split("\n").map((line) => JSON.parse(line))
    .map((c) => [c.case, { input: fromHex(c.input), rows: c.rows.map(fromHex), cursor: c.cursor }]),
);

// Rows of bytes as the page shows them: each byte its glyph, trailing blanks
// dropped (the page draws all 80 cells of a row, the native rows stop at
// their last character).
const shown = (rows, glyphs) => rows.map((row) => row.map((byte) => glyphs[byte]).join("").trimEnd());
const trimmed = (rows) => rows.map((row) => row.trimEnd());

// ---- the page ----

const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu"],
});

const pageErrors = [];

// A new page, once zopl.js has loaded (a link may have started a run by then).
async function openPage(url = pageUrl) {
  const page = await browser.newPage();
  page.on("pageerror", (error) => pageErrors.push(`${url.slice(0, 80)}: ${error.message}`));
  await page.setViewport({ width: 1400, height: 820 });
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state !== "loading", { timeout: 30000 });
  return page;
}

// Clicks Run and waits for that run to end; gives how it ended.
async function runToEnd(page) {
  const runs = Number(await page.evaluate(() => document.body.dataset.runs || "0"));
  await page.click("#run");
  await page.waitForFunction(
    (runs) => Number(document.body.dataset.runs) === runs + 1 && document.body.dataset.state !== "running",
    { timeout: 60000 }, runs);
  return page.evaluate(() => document.body.dataset.state);
}

async function openFile(page, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open")]);
  await chooser.accept([file]);
  await page.waitForFunction((name) => document.body.dataset.opened === name, {}, path.basename(file));
  // The next file of the same name must be noticed too.
  await page.evaluate(() => delete document.body.dataset.opened);
}

// The cursor's row and column as the page draws it.
function drawnCursor(page) {
  return page.evaluate(() => {
    const rows = [...document.querySelectorAll("#screen .row")];
    for (let row = 0; row < rows.length; row++) {
      let column = 0;
      for (const run of rows[row].children) {
        if (run.classList.contains("cursor")) return [row, column];
        column += run.textContent.length;
      }
    }
    return null;
  });
}

async function saveFile(page, folder) {
  for (const file of fs.readdirSync(folder)) fs.rmSync(path.join(folder, file));
  await page.click("#save");
  const name = await page.evaluate(() => document.getElementById("file-info").textContent.split(":")[0]);
  const file = path.join(folder, name);
  for (let attempt = 0; !fs.existsSync(file) || fs.readdirSync(folder).some((f) => f.endsWith(".crdownload")); attempt++) {
    if (attempt > 200) throw new Error(`${name} was not saved`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return Array.from(fs.readFileSync(file));
}

const toBase64Url = (bytes) => Buffer.from(bytes).toString("base64url");

// ---- the checks ----

const page = await openPage();
expectEqual(await page.evaluate(() => document.body.dataset.state), "ready", "state after loading");
const glyphs = await page.evaluate(() => zoplPlayground.cp437);

await check("the screen shows code page 437 glyphs for every byte", async () => {
  expectEqual(glyphs.length, 256, "glyph count");
  // A blank for the zero byte, as on a console; every other byte its own glyph.
  expectEqual(new Set(glyphs.slice(1)).size, 255, "distinct glyphs");
  const known = { 0x00: " ", 0x01: "\u263a", 0x0d: "\u266a", 0x1a: "\u2192", 0x20: " ", 0x41: "A",
    0x7e: "~", 0x7f: "\u2302", 0x80: "\u00c7", 0x9c: "\u00a3", 0xb0: "\u2591", 0xc9: "\u2554",
    0xdb: "\u2588", 0xe1: "\u00df", 0xe3: "\u03c0", 0xfe: "\u25a0", 0xff: "\u00a0" };
  for (const [byte, glyph] of Object.entries(known)) expectEqual(glyphs[byte], glyph, `byte ${byte}`);
  const rows = await page.$$eval("#screen .row", (rows) => rows.map((row) => row.textContent.length));
  expectEqual(rows, Array(25).fill(80), "25 rows of 80 cells");
});

for (const file of caseFiles) {
  const name = path.basename(file, ".zopl");
  await check(`case ${name}: the page's screen is the native one`, async () => {
    const want = native.get(name);
    await openFile(page, file);
    expectEqual(await page.evaluate(() => zoplPlayground.scriptBytes()), Array.from(fs.readFileSync(file)),
      "the opened script's bytes");
    await page.evaluate((bytes) => zoplPlayground.setInput(bytes), want.input);
    expectEqual(await page.evaluate(() => zoplPlayground.inputBytes()), want.input, "the input's bytes");
    expectEqual(await runToEnd(page), "finished", "how the run ended");
    expectEqual(trimmed(await page.evaluate(() => zoplPlayground.rows())), shown(want.rows, glyphs), "rows");
    expectEqual(await drawnCursor(page), want.cursor, "cursor");
  });
}

await check("a #src= link with &run=1 runs its script as the page loads", async () => {
  const file = path.join(casesFolder, "stream_several_items_on_a_line.zopl");
  const want = native.get("stream_several_items_on_a_line");
  const linked = await openPage(`${pageUrl}#src=${toBase64Url(fs.readFileSync(file))}` +
    `&input=${toBase64Url(want.input)}&run=1`);
  await linked.waitForFunction(() => document.body.dataset.state === "finished", { timeout: 30000 });
  expectEqual(await linked.evaluate(() => zoplPlayground.scriptBytes()), Array.from(fs.readFileSync(file)),
    "the linked script's bytes");
  expectEqual(trimmed(await linked.evaluate(() => zoplPlayground.rows())), shown(want.rows, glyphs), "rows");
  await linked.close();
});

await check("Share link gives a link that opens the same bytes", async () => {
  const bytes = Array.from({ length: 256 }, (_, byte) => byte);
  await page.evaluate((bytes) => zoplPlayground.setScript(bytes, "all_bytes.zopl"), bytes);
  await page.evaluate((bytes) => zoplPlayground.setInput(bytes), [0x35, 0x0d, 0x0a]);
  await page.click("#share");
  const link = await page.$eval("#share-link", (box) => box.value);
  expect(link.includes("#src="), `a link with the script: ${link.slice(0, 100)}`);
  const shared = await openPage(link);
  expectEqual(await shared.evaluate(() => zoplPlayground.scriptBytes()), bytes, "the shared script's bytes");
  expectEqual(await shared.evaluate(() => zoplPlayground.inputBytes()), [0x35, 0x0d, 0x0a], "the shared input");
  expectEqual(await shared.evaluate(() => document.body.dataset.state), "ready", "not run without &run=1");
  await shared.close();
});

await check("a link that cannot be read leaves the page working", async () => {
  const links = {
    "not base64url": "#src=%%%not*base64&run=1",
    "a length base64 never has": "#src=A&run=1",
    "a script too long for a link": `#src=${"A".repeat(1500000)}&run=1`,
    "no src at all": "#run=1&src",
  };
  for (const [what, hash] of Object.entries(links)) {
    const broken = await openPage(pageUrl + hash);
    const notice = await broken.$eval("#notice", (notice) => (notice.hidden ? "" : notice.textContent));
    expect(what === "no src at all" || notice !== "", `${what}: a notice`);
    expectEqual(await broken.evaluate(() => document.body.dataset.state), "ready", `${what}: not run`);
    expectEqual(await runToEnd(broken), "finished", `${what}: the example still runs`);
    await broken.close();
  }
});

await check("open, edit and save keep a script's bytes, CR LF line ends included", async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zopl-playground-"));
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  const upload = fs.mkdtempSync(path.join(os.tmpdir(), "zopl-upload-"));
  try {
    const all = path.join(upload, "every_byte.zopl");
    fs.writeFileSync(all, Buffer.from([...Array(256).keys(), 0x0d, 0x0d, 0x0a, 0x0d]));
    const crLf = path.join(root, "web/examples/print_forms.zopl");
    expect(fs.readFileSync(crLf).includes("\r\n"), "print_forms.zopl has CR LF line ends");
    const files = [crLf, path.join(root, "web/examples/code_page_437.zopl"), all];
    for (const file of files) {
      await openFile(page, file);
      expectEqual(await saveFile(page, folder), Array.from(fs.readFileSync(file)), `${path.basename(file)} saved`);
    }
    // Lines typed into a CR LF script end in CR LF too.
    await openFile(page, crLf);
    await page.focus("#source");
    await page.keyboard.down("Control");
    await page.keyboard.press("End");
    await page.keyboard.up("Control");
    await page.keyboard.type("print \"typed\"");
    await page.keyboard.press("Enter");
    const edited = [...fs.readFileSync(crLf), ...Buffer.from("print \"typed\"\r\n")];
    expectEqual(await saveFile(page, folder), edited, "the edited script saved");
  } finally {
    fs.rmSync(folder, { recursive: true });
    fs.rmSync(upload, { recursive: true });
  }
});

await check("a million-line script runs in slices: line numbers drawn in view only, and Stop stops it", async () => {
  const lines = 1000000;
  await page.evaluate((lines) => {
    zoplPlayground.setScript(new TextEncoder().encode("print \"a line of a long script\"\n".repeat(lines)), "long.zopl");
  }, lines);
  const numbers = await page.$$eval("#gutter .lines > div", (numbers) => numbers.map((n) => n.textContent));
  expect(numbers.length > 0 && numbers.length < 100 && numbers[0] === "1", `gutter: ${numbers.length} numbers`);
  const runs = Number(await page.evaluate(() => document.body.dataset.runs));
  await page.click("#run");
  // Output on the screen means that at least one slice has ended and the page drew it.
  await page.waitForFunction(() => zoplPlayground.rows()[0].startsWith("a line"), { timeout: 30000 });
  await page.focus("#screen");
  await page.keyboard.type("12");
  await page.keyboard.press("Enter");
  await page.click("#stop");
  expectEqual(await page.evaluate(() => document.body.dataset.state), "stopped", "state after Stop");
  expectEqual(Number(await page.evaluate(() => document.body.dataset.runs)), runs + 1, "one run");
  const line = await page.evaluate(() => zoplPlayground.lineNumber());
  expect(line < lines, `stopped before the end, at line ${line}`);
  expect((await page.$eval("#status", (s) => s.textContent)).startsWith("stopped"), "status says stopped");
});

await check("the page works from a static server too", async () => {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
  const server = http.createServer((request, response) => {
    const file = path.join(built, path.normalize(decodeURIComponent(request.url.split(/[?#]/)[0])));
    if (!file.startsWith(built) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(file === built + "/" ? 302 : 404, { Location: "/index.html" });
      response.end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  try {
    const served = await openPage(`http://127.0.0.1:${server.address().port}/index.html`);
    expectEqual(await runToEnd(served), "finished", "how the run ended");
    expect((await served.evaluate(() => zoplPlayground.rows()))[0].trim() !== "", "output on the screen");
    await served.close();
  } finally {
    server.close();
  }
});

await check("a screenshot of the code page 437 example", async () => {
  await page.select("#examples", "code_page_437.zopl");
  expectEqual(await runToEnd(page), "finished", "how the run ended");
  await page.screenshot({ path: screenshot });
  console.log(`     ${path.relative(root, screenshot)}`);
});

await check("no script error on any page", async () => {
  expectEqual(pageErrors, [], "page errors");
});

await browser.close();
console.log(`${checks - failures.length} of ${checks} checks passed`);
process.exit(failures.length === 0 ? 0 : 1);
