// The playground page (build/web, made by make web) in headless Chromium, as a
// user drives it; run by tests/web/run_tests.sh. The page's screens are
// compared with the native build's for the same scripts and the same keys
// typed the same way (build/bin/case_screen), so that the WebAssembly build,
// its number code, its waits and entries and the page's drawing are all
// checked against the real thing.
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
const findingsScreenshot = path.join(built, "playground_findings.png");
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
    .map((c) => [c.case, { lines: c.lines.map(fromHex), rows: c.rows.map(fromHex),
      attributes: c.attributes.map(fromHex), cursor: c.cursor, state: c.state }]),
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

// Types bytes into the screen as keys, each byte as its glyph: the keys of
// a US keyboard as they are, the other glyphs as keys of their own (as a
// keyboard of another layout gives them).
async function typeBytes(page, bytes) {
  const session = await page.createCDPSession();
  try {
    for (const byte of bytes) {
      const glyph = glyphs[byte];
      if (byte >= 0x20 && byte < 0x7f) {
        await page.keyboard.type(glyph);
      } else {
        await session.send("Input.dispatchKeyEvent", { type: "keyDown", key: glyph, text: glyph });
        await session.send("Input.dispatchKeyEvent", { type: "keyUp", key: glyph });
      }
    }
  } finally {
    await session.detach();
  }
}

// Drives the run under way to its end as case_screen does: whenever it
// waits for an entry or a key (and has taken every key typed), the next of
// the lines and Enter, or Enter alone once they have run out. Gives how the
// run ended.
async function driveRun(page, lines = []) {
  let next = 0;
  for (;;) {
    await page.waitForFunction(
      () => document.body.dataset.state !== "running" || ["entry", "key"].includes(document.body.dataset.waiting),
      { timeout: 60000 });
    const state = await page.evaluate(() => document.body.dataset.state);
    if (state !== "running") return state;
    if (next < lines.length) await typeBytes(page, lines[next++]);
    await page.keyboard.press("Enter");
  }
}

// Clicks Run and drives that run to its end; gives how it ended.
async function runToEnd(page, lines = []) {
  const runs = Number(await page.evaluate(() => document.body.dataset.runs || "0"));
  await page.click("#run");
  await page.waitForFunction((runs) => Number(document.body.dataset.runs) === runs + 1, {}, runs);
  return driveRun(page, lines);
}

async function openFile(page, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open")]);
  await chooser.accept([file]);
  await page.waitForFunction((name) => document.body.dataset.opened === name, {}, path.basename(file));
  // The next file of the same name must be noticed too.
  await page.evaluate(() => delete document.body.dataset.opened);
}

// The attribute of each cell as the page draws it, from its colour classes.
function drawnAttributes(page) {
  return page.evaluate(() => [...document.querySelectorAll("#screen .row")].map((row) => {
    const attributes = [];
    for (const run of row.children) {
      const colour = (prefix) => Number([...run.classList].find((name) => new RegExp(`^${prefix}\\d+$`).test(name)).slice(1));
      for (let cell = 0; cell < run.textContent.length; cell++) attributes.push(colour("f") | (colour("b") << 4));
    }
    return attributes;
  }));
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

// What a run left on the page's screen against what case_screen printed.
async function expectNativeScreen(page, want) {
  expectEqual(trimmed(await page.evaluate(() => zoplPlayground.rows())), shown(want.rows, glyphs), "rows");
  expectEqual(await drawnAttributes(page), want.attributes, "attributes");
  expectEqual(await drawnCursor(page), want.cursor, "cursor");
}

for (const file of caseFiles) {
  const name = path.basename(file, ".zopl");
  await check(`case ${name}: the page's screen is the native one, its stdin typed as keys`, async () => {
    const want = native.get(name);
    await openFile(page, file);
    expectEqual(await page.evaluate(() => zoplPlayground.scriptBytes()), Array.from(fs.readFileSync(file)),
      "the opened script's bytes");
    expectEqual(await runToEnd(page, want.lines), want.state, "how the run ended");
    await expectNativeScreen(page, want);
  });
}

await check("a #src= link with &run=1 runs its script as the page loads, and its entries are typed", async () => {
  const file = path.join(casesFolder, "stream_several_items_on_a_line.zopl");
  const want = native.get("stream_several_items_on_a_line");
  // An input= of an older link is passed over.
  const linked = await openPage(`${pageUrl}#src=${toBase64Url(fs.readFileSync(file))}` +
    `&input=${toBase64Url([0x39, 0x0a])}&run=1`);
  expectEqual(await linked.evaluate(() => zoplPlayground.scriptBytes()), Array.from(fs.readFileSync(file)),
    "the linked script's bytes");
  expectEqual(await linked.evaluate(() => document.body.dataset.runs), "1", "run as it loaded");
  expectEqual(await driveRun(linked, want.lines), "finished", "how the run ended");
  await expectNativeScreen(linked, want);
  await linked.close();
});

await check("Share link gives a link that opens the same bytes", async () => {
  const bytes = Array.from({ length: 256 }, (_, byte) => byte);
  await page.evaluate((bytes) => zoplPlayground.setScript(bytes, "all_bytes.zopl"), bytes);
  await page.click("#share");
  const link = await page.$eval("#share-link", (box) => box.value);
  expect(link.includes("#src="), `a link with the script: ${link.slice(0, 100)}`);
  const shared = await openPage(link);
  expectEqual(await shared.evaluate(() => zoplPlayground.scriptBytes()), bytes, "the shared script's bytes");
  expectEqual(await shared.evaluate(() => document.body.dataset.state), "ready", "not run without &run=1");
  await shared.close();
});

await check("an entry typed by hand: echoed as it is typed, edited with the keys, read at Enter", async () => {
  await page.evaluate(() => zoplPlayground.setScript(new TextEncoder().encode(
    'dim a\ninput "Your number"; a\nprint "got "; a\n'), "entry.zopl"));
  await page.click("#run");
  await page.waitForFunction(() => document.body.dataset.waiting === "entry");
  expect((await page.$eval("#status", (s) => s.textContent)).includes("entry"), "the status says what it waits for");
  await page.keyboard.type("123");
  await page.waitForFunction(() => zoplPlayground.rows()[0].startsWith("Your number? 123"));
  expectEqual(await drawnCursor(page), [0, 16], "the cursor after what was typed");
  // 123, Backspace: 12; Home, 9: 912; End, 0: 9120; Left Left, Delete: 910; Escape: nothing; 910
  // again, then Home and Right three times: the cursor after it, where Tab fills to the next stop.
  for (const key of ["Backspace", "Home", "9", "End", "0", "ArrowLeft", "ArrowLeft", "Delete", "Escape",
    "9", "1", "0", "Home", "ArrowRight", "ArrowRight", "ArrowRight", "Tab"]) {
    await page.keyboard.press(key);
  }
  // Each key takes the waiting mark off until a slice has taken it.
  await page.waitForFunction(() => document.body.dataset.waiting === "entry");
  expectEqual(trimmed(await page.evaluate(() => zoplPlayground.rows()))[0], "Your number? 910", "the entry");
  expectEqual(await drawnCursor(page), [0, 21], "the cursor at the tab stop after 910");
  expectEqual(await page.evaluate(() => document.body.dataset.state), "running", "still waiting for Enter");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.body.dataset.state !== "running");
  expectEqual(await page.evaluate(() => document.body.dataset.state), "finished", "how the run ended");
  expectEqual(trimmed(await page.evaluate(() => zoplPlayground.rows())).slice(0, 3),
    ["Your number? 910", "got 910", ""], "rows");
});

await check("Stop ends a run at once, inside a wait or an entry", async () => {
  const waits = [
    { what: "a sleep that keys do not end", waiting: "time", script: 'print "before"\nsleep 100000, 1\nprint "after"\n',
      rows: ["before", ""], cursor: [1, 0] },
    { what: "a wait for a key", waiting: "key", script: 'print "before"\nsleep\nprint "after"\n',
      rows: ["before", ""], cursor: [1, 0] },
    // The entry's row is ended: the cursor goes to the next row.
    { what: "an entry half typed", waiting: "entry", typed: "12", script: 'dim a\ninput "a"; a\nprint "after"\n',
      rows: ["a? 12", ""], cursor: [1, 0] },
  ];
  for (const wait of waits) {
    await page.evaluate((text) => zoplPlayground.setScript(new TextEncoder().encode(text), "stop.zopl"), wait.script);
    await page.click("#run");
    await page.waitForFunction((waiting) => document.body.dataset.waiting === waiting, {}, wait.waiting);
    if (wait.typed) {
      await page.keyboard.type(wait.typed);
      await page.waitForFunction((typed) => zoplPlayground.rows()[0].includes(typed), {}, wait.typed);
    }
    await page.click("#stop");
    expectEqual(await page.evaluate(() => document.body.dataset.state), "stopped", `${wait.what}: state`);
    expectEqual(trimmed(await page.evaluate(() => zoplPlayground.rows())).slice(0, 2), wait.rows, `${wait.what}: rows`);
    expectEqual(await drawnCursor(page), wait.cursor, `${wait.what}: cursor`);
    expect((await page.$eval("#status", (s) => s.textContent)).startsWith("stopped at line 2"),
      `${wait.what}: the status says where it stopped`);
  }
});

await check("the checker's findings show beside a mistyped line as it is typed, and go when it is put right", async () => {
  await page.evaluate(() => zoplPlayground.setScript(new Uint8Array(0), "typed.zopl"));
  await page.focus("#source");
  await page.keyboard.type('dim a\nprin "x"\nprint a\n');
  const message = "'prin' is not a statement: the line is ignored";
  // A check may come while the lines are typed; the one after the last key says this.
  await page.waitForFunction((message) => {
    const mark = document.querySelector('#marks .message[data-line="2"]');
    return mark && mark.textContent === message && document.querySelectorAll("#marks .message").length === 1;
  }, {}, message);
  expectEqual(await page.$$eval("#marks .message", (marks) => marks.map((m) => [m.dataset.line, m.textContent])),
    [["2", message]], "the message beside line 2");
  expectEqual(await page.$$eval("#gutter .finding", (numbers) => numbers.map((n) => [n.textContent, n.title])),
    [["2", message]], "the marked line number");
  expectEqual(await page.$$eval("#findings li", (items) => items.map((item) => item.textContent)),
    [`line 2: ${message}`], "the list under the editor");
  await page.screenshot({ path: findingsScreenshot });
  console.log(`     ${path.relative(root, findingsScreenshot)}`);
  // The message stands after the line's text, on its row.
  const [mark, editor] = await page.evaluate(() => [
    document.querySelector("#marks .message").getBoundingClientRect().toJSON(),
    document.getElementById("source").getBoundingClientRect().toJSON()]);
  expect(mark.top > editor.top + 18 && mark.top < editor.top + 40, `the message on the second row: ${mark.top}`);
  expect(mark.left > editor.left + 8 * 7, `the message after the line's text: ${mark.left}`);
  // "prin" becomes "print".
  await page.keyboard.down("Control");
  await page.keyboard.press("Home");
  await page.keyboard.up("Control");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("End");
  for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowLeft");
  await page.keyboard.type("t");
  await page.waitForFunction(() => document.querySelectorAll("#marks .message, #findings li").length === 0);
  expectEqual(await page.evaluate(() => zoplPlayground.scriptBytes()),
    Array.from(Buffer.from('dim a\nprint "x"\nprint a\n')), "the script put right");
});

await check("a 1 MB script with a finding on every line: all found, a hundred listed, those in view marked", async () => {
  const lines = 116509;
  const checks = Number(await page.evaluate(() => document.body.dataset.checks));
  await page.evaluate((lines) => {
    zoplPlayground.setScript(new TextEncoder().encode('prin "x"\n'.repeat(lines)), "mistyped.zopl");
  }, lines);
  await page.waitForFunction((checks) => Number(document.body.dataset.checks) > checks, { timeout: 30000 }, checks);
  const [count, last] = await page.evaluate(() => {
    const found = zoplPlayground.findings();
    return [found.length, found[found.length - 1]];
  });
  expectEqual(count, lines, "lines with findings");
  expectEqual(last, [lines, ["'prin' is not a statement: the line is ignored"]], "the last one");
  const items = await page.$$eval("#findings li", (items) => items.map((item) => item.textContent));
  expectEqual(items.length, 101, "a hundred listed and a word about the rest");
  expectEqual(items[100], `and ${lines - 100} more, marked beside their lines`, "the word about the rest");
  const marks = await page.$$eval("#marks .message", (marks) => marks.map((m) => Number(m.dataset.line)));
  expect(marks.length > 0 && marks.length < 100 && marks[0] === 1, `marks for the lines in view: ${marks.length}`);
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
  // The last line waits as long as a run could, and keys do not end it, so
  // the run is known to be there when Stop comes, however fast the machine.
  const lines = 1000000;
  await page.evaluate((lines) => {
    zoplPlayground.setScript(new TextEncoder().encode(
      "print \"a line of a long script\"\n".repeat(lines) + "sleep 1000000000, 1\n"), "long.zopl");
  }, lines);
  const numbers = await page.$$eval("#gutter .lines > div", (numbers) => numbers.map((n) => n.textContent));
  expect(numbers.length > 0 && numbers.length < 100 && numbers[0] === "1", `gutter: ${numbers.length} numbers`);
  const runs = Number(await page.evaluate(() => document.body.dataset.runs));
  await page.click("#run");
  // Keys typed ahead wait for an entry that never comes.
  await page.focus("#screen");
  await page.keyboard.type("12");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.body.dataset.waiting === "time", { timeout: 60000 });
  // A million lines take many slices of the page's thread, each ended by the clock.
  const slices = Number(await page.evaluate(() => document.body.dataset.slices));
  expect(slices > 1, `the run took ${slices} slices`);
  expectEqual(await page.evaluate(() => zoplPlayground.lineNumber()), lines + 1, "waiting on the last line");
  expectEqual(trimmed(await page.evaluate(() => zoplPlayground.rows())).slice(22),
    ["a line of a long script", "a line of a long script", ""], "the screen's last rows");
  await page.click("#stop");
  expectEqual(await page.evaluate(() => document.body.dataset.state), "stopped", "state after Stop");
  expectEqual(Number(await page.evaluate(() => document.body.dataset.runs)), runs + 1, "one run");
  expect((await page.$eval("#status", (s) => s.textContent)).startsWith(`stopped at line ${lines + 1}`),
    "status says where it stopped");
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
