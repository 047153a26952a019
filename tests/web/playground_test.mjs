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
// ZOPL_WEB_CHECKS=TEXT runs only the checks whose names hold TEXT (while working on one).
const only = process.env.ZOPL_WEB_CHECKS || "";

async function check(name, body) {
  if (!name.includes(only)) return;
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
      attributes: c.attributes.map(fromHex), cursor: c.cursor, state: c.state,
      variables: c.variables.map(([name, value]) => [fromHex(name), fromHex(value)]) }]),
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
// Each in a browser context of its own unless one is given, so that what one
// page kept in the browser's storage is not another's. The page's questions
// (confirm) are answered with page.answer, yes unless a check says otherwise,
// and kept in page.asked.
async function openPage(url = pageUrl, context = null) {
  const page = await (context || (await browser.createBrowserContext())).newPage();
  page.on("pageerror", (error) => pageErrors.push(`${url.slice(0, 80)}: ${error.message}`));
  page.answer = true;
  page.asked = [];
  page.on("dialog", (dialog) => {
    page.asked.push(dialog.message());
    return page.answer ? dialog.accept() : dialog.dismiss();
  });
  await page.setViewport({ width: 1400, height: 820 });
  await page.goto(url);
  await waitUntilLoaded(page);
  return page;
}

const waitUntilLoaded = (page) =>
  page.waitForFunction(() => document.body.dataset.state !== "loading", { timeout: 30000 });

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
  const rows = await page.$$eval("#screen #rows .row", (rows) => rows.map((row) => row.textContent.length));
  expectEqual(rows, Array(25).fill(80), "25 rows of 80 cells");
});

// What a run left on the page's screen against what case_screen printed.
async function expectNativeScreen(page, want) {
  expectEqual(trimmed(await page.evaluate(() => zoplPlayground.rows())), shown(want.rows, glyphs), "rows");
  expectEqual(await drawnAttributes(page), want.attributes, "attributes");
  expectEqual(await drawnCursor(page), want.cursor, "cursor");
  // The variables panel lists what the native run's variables() gives, the newest first.
  const editorGlyph = (byte) => (byte === 0 ? "\u2400" : glyphs[byte]);
  expectEqual(await page.evaluate(() => zoplPlayground.variables()),
    want.variables.slice(0, 1000).map((pair) => pair.map((bytes) => bytes.map(editorGlyph).join(""))), "variables");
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
  await page.focus(".cm-content");
  await page.keyboard.type('dim a\nprin "x"\nprint a\n');
  const message = "'prin' is not a statement: the line is ignored";
  // A check may come while the lines are typed; the one after the last key says this.
  await page.waitForFunction((message) => {
    const marks = document.querySelectorAll(".cm-finding");
    return marks.length === 1 && marks[0].textContent === message;
  }, {}, message);
  expectEqual(await page.$$eval(".cm-finding", (marks) => marks.map((m) => [zoplPlayground.lineOf(m), m.textContent])),
    [[2, message]], "the message after line 2");
  // Marked in the gutter and under the text, the message shown on hover.
  expectEqual(await page.$$eval(".cm-lint-marker", (marks) => marks.length), 1, "the gutter's mark");
  expectEqual(await page.$$eval(".cm-lintRange", (ranges) => ranges.map((r) => r.textContent)), ['prin "x"'],
    "the text marked");
  await page.hover(".cm-lintRange");
  await page.waitForFunction((message) => [...document.querySelectorAll(".cm-tooltip .cm-diagnostic")]
    .some((d) => d.textContent.includes(message)), {}, message);
  // The line's words in zopl's colours.
  expectEqual(await page.$$eval(".cm-line .tok-keyword", (words) => words.map((w) => w.textContent)),
    ["dim", "print"], "statement words");
  expectEqual(await page.$$eval(".cm-line .tok-string", (texts) => texts.map((t) => t.textContent)), [],
    "no text coloured on an ignored line");
  expectEqual(await page.$$eval(".cm-line .tok-comment", (lines) => lines.map((l) => l.textContent)), ['prin "x"'],
    "the ignored line");
  expectEqual(await page.$$eval("#findings li button", (items) => items.map((item) => item.textContent)),
    [`line 2: ${message}`], "the list under the editor, each a button");
  await page.screenshot({ path: findingsScreenshot });
  console.log(`     ${path.relative(root, findingsScreenshot)}`);
  // The message stands after the line's text, on its row.
  const [mark, text] = await page.evaluate(() => [
    document.querySelector(".cm-finding").getBoundingClientRect().toJSON(),
    document.querySelector(".cm-lintRange").getBoundingClientRect().toJSON()]);
  expect(Math.abs(mark.top - text.top) < 4, `the message on the line's row: ${mark.top}, ${text.top}`);
  expect(mark.left > text.right, `the message after the line's text: ${mark.left}`);
  // "prin" becomes "print".
  await page.keyboard.down("Control");
  await page.keyboard.press("Home");
  await page.keyboard.up("Control");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("End");
  for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowLeft");
  await page.keyboard.type("t");
  await page.waitForFunction(() => document.querySelectorAll(".cm-finding, .cm-lint-marker, #findings li").length === 0);
  expectEqual(await page.evaluate(() => zoplPlayground.scriptBytes()),
    Array.from(Buffer.from('dim a\nprint "x"\nprint a\n')), "the script put right");
});

await check("the checker works in a worker of its own, and on the page's thread where a page can make none", async () => {
  expectEqual(await page.evaluate(() => document.body.dataset.checker), "worker", "where the page checks");
  const context = await browser.createBrowserContext();
  const bare = await context.newPage();
  await bare.evaluateOnNewDocument(() => delete window.Worker);
  await bare.goto(pageUrl);
  await waitUntilLoaded(bare);
  expectEqual(await bare.evaluate(() => document.body.dataset.checker), "page", "where a page without workers checks");
  await bare.evaluate(() => zoplPlayground.setScript([], "typed.zopl"));
  await typeAtEnd(bare, 'dim a\nprin "x"\nprint a\n');
  const message = "'prin' is not a statement: the line is ignored";
  await bare.waitForFunction((message) => [...document.querySelectorAll(".cm-finding")].some((mark) =>
    mark.textContent === message), { timeout: 10000 }, message);
  expectEqual(await bare.evaluate(() => zoplPlayground.findings()), [[2, [message]]], "its findings");
  await bare.close();
  await context.close();
});

await check("an edit typed while the checker works on the text before it is kept in the script's bytes", async () => {
  // A million lines keep the checker busy long enough for a key to come
  // first; what it then answers for the text before the key is left.
  const checks = Number(await page.evaluate(() => document.body.dataset.checks));
  await page.evaluate(() => zoplPlayground.setScript(new TextEncoder().encode(
    'print "a line of a long script"\n'.repeat(1000000)), "long.zopl"));
  await typeAtEnd(page, "end");
  await page.waitForFunction((checks) => Number(document.body.dataset.checks) > checks, { timeout: 30000 }, checks);
  expectEqual(await page.evaluate(() => zoplPlayground.lastBytes(5)), [...Buffer.from('"\nend')], "the last bytes");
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
  const marks = await page.$$eval(".cm-finding", (marks) => marks.map((m) => zoplPlayground.lineOf(m)));
  expect(marks.length > 0 && marks.length < 200 && marks[0] === 1, `marks for the lines in view: ${marks.length}`);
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
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder,
    browserContextId: page.browserContext().id });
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
    await page.focus(".cm-content");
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
  const numbers = await page.$$eval(".cm-lineNumbers .cm-gutterElement", (numbers) =>
    numbers.filter((n) => n.style.visibility !== "hidden").map((n) => n.textContent));
  expect(numbers.length > 0 && numbers.length < 200 && numbers[0] === "1", `gutter: ${numbers.length} numbers`);
  const runs = Number(await page.evaluate(() => document.body.dataset.runs));
  await page.click("#run");
  // Keys typed ahead wait for an entry that never comes.
  await page.focus("#screen-keys");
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

// ---- the page as people use it: names, work kept, keys, output, phones ----

const scriptOf = (text) => Array.from(Buffer.from(text, "latin1"));
const editorText = (page) => page.evaluate(() => zoplPlayground.editorText());
const fileName = (page) => page.$eval("#file-info", (info) => info.textContent.split(":")[0]);
const menuShows = (page) => page.$eval("#examples", (menu) => menu.selectedOptions[0].textContent);

// Types at the end of the editor's text, as a user would.
async function typeAtEnd(page, text) {
  await page.focus(".cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("End");
  await page.keyboard.up("Control");
  await page.keyboard.type(text);
}

await check("the page opens the hello example, with no findings, named alike everywhere", async () => {
  const fresh = await openPage();
  const hello = fs.readFileSync(path.join(root, "web/examples/hello.zopl"));
  expectEqual(await fresh.evaluate(() => zoplPlayground.scriptBytes()), Array.from(hello), "the script");
  expectEqual(await fresh.$eval("#examples", (menu) => menu.value), "hello.zopl", "the menu");
  expectEqual(await fileName(fresh), "hello.zopl", "the line under the editor");
  await fresh.waitForFunction(() => Number(document.body.dataset.checks) > 0);
  expectEqual(await fresh.$$eval("#findings li", (items) => items.length), 0, "findings");
  // Edited, it keeps its name and the menu says so.
  await typeAtEnd(fresh, "print 1\n");
  expectEqual(await menuShows(fresh), "hello.zopl (edited)", "the menu after an edit");
  expectEqual(await fileName(fresh), "hello.zopl", "the name after an edit");
  await fresh.close();
  // A link's script is named for what it is, in the menu too.
  const linked = await openPage(`${pageUrl}#src=${toBase64Url(Buffer.from('print "x"\n'))}`);
  expectEqual([await menuShows(linked), await fileName(linked)], ["shared.zopl", "shared.zopl"], "a link's names");
  await linked.close();
});

await check("the text typed is kept in the browser: a reload brings it back", async () => {
  const context = await browser.createBrowserContext();
  const first = await openPage(pageUrl, context);
  await typeAtEnd(first, 'print "kept"\n');
  const typed = await editorText(first);
  expect(typed.endsWith('print "kept"\n'), "typed at the end");
  // Kept after a pause in typing; the reload comes once it has been.
  await first.waitForFunction((typed) => localStorage.getItem("zopl-playground-script") !== null &&
    JSON.parse(localStorage.getItem("zopl-playground-script")).changed, {}, typed);
  await first.reload();
  await waitUntilLoaded(first);
  expectEqual(await editorText(first), typed, "the text after a reload");
  expectEqual(await menuShows(first), "hello.zopl (edited)", "its name");
  // A page opened anew, in the same browser, finds it too.
  const second = await openPage(pageUrl, context);
  expectEqual(await editorText(second), typed, "the text in a new page");
  await first.close();
  await second.close();
  await context.close();
});

await check("a script longer than a link holds is kept in the browser too", async () => {
  const context = await browser.createBrowserContext();
  const first = await openPage(pageUrl, context);
  const lines = 50000; // 1.6 MB, more than the 1 MiB of a link's script
  await first.evaluate((lines) => zoplPlayground.setScript(new TextEncoder().encode(
    'print "a line of a long script"\n'.repeat(lines)), "long.zopl"), lines);
  await typeAtEnd(first, 'print "kept"\n');
  await first.waitForFunction(() => {
    const kept = JSON.parse(localStorage.getItem("zopl-playground-script") || "null");
    return kept !== null && kept.changed;
  }, { timeout: 10000 });
  await first.close();
  const second = await openPage(pageUrl, context);
  const [count, last] = await second.evaluate(() => [zoplPlayground.scriptBytes().length, zoplPlayground.lastBytes(13)]);
  expectEqual([count, last], [32 * lines + 13, [...Buffer.from('print "kept"\n')]], "the kept script's size and end");
  expectEqual(await menuShows(second), "long.zopl (edited)", "its name");
  await second.close();
  await context.close();
});

await check("an example replaces an edit only when the user says so", async () => {
  const edited = await openPage();
  await typeAtEnd(edited, 'print "mine"\n');
  const typed = await editorText(edited);
  edited.answer = false;
  await edited.select("#examples", "numbers.zopl");
  expectEqual(edited.asked, ["Replace your edited hello.zopl with numbers.zopl?"], "the question");
  expectEqual(await editorText(edited), typed, "the edit, kept");
  expectEqual(await menuShows(edited), "hello.zopl (edited)", "the menu, as it was");
  edited.answer = true;
  await edited.select("#examples", "numbers.zopl");
  expectEqual(await edited.evaluate(() => zoplPlayground.scriptBytes()),
    Array.from(fs.readFileSync(path.join(root, "web/examples/numbers.zopl"))), "the example, once said yes");
  expectEqual(await menuShows(edited), "numbers.zopl", "the menu");

  // An unedited example is replaced without a question.
  await edited.select("#examples", "waits.zopl");
  expectEqual(edited.asked.length, 2, "no question for an unedited example");
  // Undo in the editor takes back each example chosen, and brings the edit back.
  await edited.focus(".cm-content");
  await edited.keyboard.down("Control");
  await edited.keyboard.press("z");
  await edited.keyboard.press("z");
  await edited.keyboard.up("Control");
  expectEqual(await editorText(edited), typed, "the edit after Undo");
  await edited.close();
});

await check("a link opened over an edit offers the edit back, and an edit leaves the link", async () => {
  const context = await browser.createBrowserContext();
  const mine = await openPage(pageUrl, context);
  await typeAtEnd(mine, 'print "mine"\n');
  const typed = await editorText(mine);
  await mine.evaluate(() => zoplPlayground.keep());
  const link = `${pageUrl}#src=${toBase64Url(Buffer.from('print "linked"\n'))}`;
  const linked = await openPage(link, context);
  expectEqual(await editorText(linked), 'print "linked"\n', "the link's script");
  await linked.click("#bring-back");
  expectEqual(await editorText(linked), typed, "the edit brought back");
  // A link followed in the page with an edit in it asks first.
  linked.answer = false;
  await linked.evaluate(() => (location.hash = "#src=cHJpbnQgMgo"));
  await linked.waitForFunction(() => location.hash !== "");
  await new Promise((resolve) => setTimeout(resolve, 0));
  await linked.waitForFunction(() => true);
  expectEqual(linked.asked, ["Replace your edited hello.zopl with the link's script?"], "the question");
  expectEqual(await editorText(linked), typed, "the edit, kept");
  // A link opened, then edited: the address no longer holds the old text,
  // so a reload brings back the edit.
  const fresh = await openPage(link);
  await typeAtEnd(fresh, 'print "more"\n');
  expectEqual(await fresh.evaluate(() => location.hash), "", "the address after an edit");
  await fresh.evaluate(() => zoplPlayground.keep());
  await fresh.reload();
  await waitUntilLoaded(fresh);
  expectEqual(await editorText(fresh), 'print "linked"\nprint "more"\n', "the text after a reload");
  await fresh.close();
  await linked.close();
  await mine.close();
  await context.close();
});

await check("Share link: says copied, follows the edits, and runs at once when asked", async () => {
  const sharing = await openPage();
  await sharing.evaluate((bytes) => zoplPlayground.setScript(bytes, "shared_one.zopl"), scriptOf('print "one"\n'));
  await sharing.click("#share");
  await sharing.waitForFunction(() => document.getElementById("share-copied").textContent !== "");
  expectEqual(await sharing.$eval("#share-copied", (word) => word.textContent), "copied", "the word");
  const linkOf = () => sharing.$eval("#share-link", (box) => box.value);
  expectEqual((await linkOf()).split("#")[1], `src=${toBase64Url(Buffer.from('print "one"\n'))}`, "the link");
  await typeAtEnd(sharing, 'print "two"\n');
  const edited = `src=${toBase64Url(Buffer.from('print "one"\nprint "two"\n'))}`;
  await sharing.waitForFunction((edited) => document.getElementById("share-link").value.endsWith(edited), {}, edited);
  await sharing.click("#share-run");
  expectEqual((await linkOf()).split("#")[1], `${edited}&run=1`, "the link that runs at once");
  const opened = await openPage(await linkOf());
  await opened.waitForFunction(() => document.body.dataset.state === "finished");
  expectEqual(trimmed(await opened.evaluate(() => zoplPlayground.rows())).slice(0, 2), ["one", "two"], "its run");
  await opened.close();
  await sharing.close();
});

await check("a run goes on in a tab in the background, and a wait's countdown counts", async () => {
  const context = await browser.createBrowserContext();
  const hidden = await openPage(pageUrl, context);
  const other = await context.newPage();
  await other.bringToFront();
  await hidden.waitForFunction(() => document.visibilityState === "hidden");
  // Lines, a wait, lines: all in the background, where no frame is drawn.
  await hidden.evaluate((bytes) => {
    zoplPlayground.setScript(bytes, "background.zopl");
    zoplPlayground.run();
  }, scriptOf('print "before"\n'.repeat(3000) + "sleep 300\n" + 'print "after"\n'.repeat(3000)));
  // Polled by a timer: a tab in the background draws no frames to poll by.
  await hidden.waitForFunction(() => document.body.dataset.state !== "running", { timeout: 20000, polling: 50 });
  expectEqual(await hidden.evaluate(() => [document.body.dataset.state, document.visibilityState]),
    ["finished", "hidden"], "how the run ended, and where");
  expectEqual(trimmed(await hidden.evaluate(() => zoplPlayground.rows()))[23], "after", "the screen");
  await hidden.bringToFront();
  // A wait of some seconds: its status counts down, tenth by tenth.
  await hidden.evaluate((bytes) => {
    zoplPlayground.setScript(bytes, "countdown.zopl");
    zoplPlayground.run();
  }, scriptOf("sleep 10000, 1\n"));
  await hidden.waitForFunction(() => document.body.dataset.waiting === "time");
  const seconds = () => hidden.$eval("#status", (s) => Number(s.textContent.match(/([\d.]+) s$/)[1]));
  const first = await seconds();
  expect(first > 8 && first <= 10, `the first reading: ${first}`);
  await hidden.waitForFunction((first) =>
    Number(document.getElementById("status").textContent.match(/([\d.]+) s$/)[1]) < first - 0.25, {}, first);
  await hidden.click("#stop");
  await hidden.close();
  await other.close();
  await context.close();
});

await check("the keyboard alone: Ctrl+Enter runs, Ctrl+C stops, Escape and Tab leave the screen", async () => {
  const keys = await openPage();
  await keys.evaluate((bytes) => zoplPlayground.setScript(bytes, "keys.zopl"),
    scriptOf('print "ready"\ndim a\ninput "a"; a\nprint "got "; a\nsleep\nprint "after"\n'));
  await keys.focus(".cm-content");
  await keys.keyboard.down("Control");
  await keys.keyboard.press("Enter");
  await keys.keyboard.up("Control");
  await keys.waitForFunction(() => document.body.dataset.waiting === "entry");
  expectEqual(await keys.evaluate(() => document.activeElement.id), "screen-keys", "the keys go to the screen");
  // Tab is the entry's; Escape then Tab leaves the screen, the entry still waiting.
  await keys.keyboard.type("7");
  await keys.keyboard.press("Escape");
  await keys.keyboard.press("Tab");
  expect(await keys.evaluate(() => document.activeElement.id !== "screen-keys"), "left the screen");
  await keys.waitForFunction(() => document.body.dataset.waiting === "entry");
  expectEqual(await keys.evaluate(() => document.body.dataset.state), "running", "the run still waits");
  expectEqual(trimmed(await keys.evaluate(() => zoplPlayground.rows()))[1], "a?", "Escape emptied the entry");
  // Back with Shift+Tab, an answer and Enter, then Ctrl+C in the wait for a key stops the run.
  await keys.focus("#screen-keys");
  await keys.keyboard.type("5");
  await keys.keyboard.press("Enter");
  await keys.waitForFunction(() => document.body.dataset.waiting === "key");
  await keys.keyboard.down("Control");
  await keys.keyboard.press("c");
  await keys.keyboard.up("Control");
  expectEqual(await keys.evaluate(() => document.body.dataset.state), "stopped", "Ctrl+C stops");
  expectEqual(trimmed(await keys.evaluate(() => zoplPlayground.rows())).slice(0, 3), ["ready", "a? 5", "got 5"],
    "the screen");
  // With no run, Escape leaves the screen for Run.
  await keys.keyboard.press("Escape");
  expectEqual(await keys.evaluate(() => document.activeElement.id), "run", "Escape with no run");
  // Stop pressed from the keyboard hands the focus to Run, not to a disabled button.
  await keys.keyboard.press("Enter");
  await keys.waitForFunction(() => document.body.dataset.waiting === "entry");
  await keys.focus("#stop");
  await keys.keyboard.press("Enter");
  expectEqual(await keys.evaluate(() => [document.body.dataset.state, document.activeElement.id]),
    ["stopped", "run"], "after Stop");
  // A finding is a button: Enter on it selects its line in the editor.
  await keys.evaluate((bytes) => zoplPlayground.setScript(bytes, "finding.zopl"), scriptOf('print "ok"\nprin "x"\n'));
  await keys.waitForFunction(() => document.querySelector("#findings li button") !== null);
  await keys.focus("#findings li button");
  await keys.keyboard.press("Enter");
  expectEqual(await keys.evaluate(() => [document.activeElement.className, zoplPlayground.selectedText()]),
    ["cm-content", 'prin "x"'], "the finding's line selected");
  await keys.close();
});

await check("every control shows a focus ring when the keyboard reaches it", async () => {
  const rings = await openPage();
  // Tab through the page from its top, once round: each stop has a visible ring.
  const seen = [];
  for (let stop = 0; stop < 30; stop++) {
    await rings.keyboard.press("Tab");
    if (await rings.evaluate(() => document.activeElement === document.body)) break;
    const ring = await rings.evaluate(() => {
      const focused = document.activeElement;
      // The editor and the screen draw the ring on their boxes.
      const box = focused.closest(".editor, #screen") || focused;
      const style = getComputedStyle(box);
      return { id: focused.id || focused.classList[0] || focused.tagName, style: style.outlineStyle,
        width: parseFloat(style.outlineWidth),
        colour: style.outlineColor };
    });
    seen.push(ring.id);
    expect(ring.style !== "none" && ring.width >= 2 && !/rgba\(.*, 0\)$/.test(ring.colour),
      `a ring on ${ring.id}: ${JSON.stringify(ring)}`);
  }
  for (const id of ["examples", "open", "save", "share", "cm-content", "run", "screen-keys"]) {
    expect(seen.includes(id), `${id} reached by Tab: ${seen.join(", ")}`);
  }
  await rings.close();
});

// Contrast as WCAG counts it, of every text on the page against what it stands on.
function contrastProblems(page) {
  return page.evaluate(() => {
    const parse = (colour) => {
      const numbers = colour.match(/[\d.]+/g).map(Number);
      return { rgb: numbers.slice(0, 3), alpha: numbers.length > 3 ? numbers[3] : 1 };
    };
    const luminance = ([r, g, b]) => {
      const channel = (value) => {
        const c = value / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const backgroundOf = (element) => {
      for (let at = element; at; at = at.parentElement) {
        const colour = parse(getComputedStyle(at).backgroundColor);
        if (colour.alpha > 0.5) return colour.rgb;
      }
      return [255, 255, 255];
    };
    const problems = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const element = node.parentElement;
      if (node.textContent.trim() === "" || element.closest("[hidden], .visually-hidden, option, script")) continue;
      if (element.closest("button:disabled")) continue;
      const style = getComputedStyle(element);
      if (style.visibility === "hidden" || element.getClientRects().length === 0) continue;
      const [a, b] = [luminance(parse(style.color).rgb), luminance(backgroundOf(element))];
      const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
      if (ratio < 4.5) problems.push(`${element.tagName}.${element.className}#${element.id} "${node.textContent.trim().slice(0, 30)}": ${ratio.toFixed(2)}`);
    }
    return [...new Set(problems)];
  });
}

await check("every text stands out at least 4.5:1, in the light theme and the dark", async () => {
  for (const theme of ["light", "dark"]) {
    const themed = await openPage();
    await themed.emulateMediaFeatures([{ name: "prefers-color-scheme", value: theme }]);
    // A finding beside its line, in the gutter and listed; a notice; a run's output.
    await themed.evaluate((bytes) => zoplPlayground.setScript(bytes, "contrast.zopl"), scriptOf('print "x"\nprin "y"\n'));
    await themed.waitForFunction(() => document.querySelector(".cm-finding") !== null);
    await themed.evaluate(() => {
      const notice = document.getElementById("notice");
      notice.textContent = "A notice";
      notice.hidden = false;
    });
    expectEqual(await runToEnd(themed), "finished", "the run");
    await themed.click("#share");
    expectEqual(await contrastProblems(themed), [], `${theme}: texts under 4.5:1`);
    await themed.close();
  }
});

await check("the console keeps what scrolled off, copies it without blanks, and takes pasted and composed text", async () => {
  const output = await openPage();
  const lines = Array.from({ length: 500 }, (_, at) => `line ${at + 1}`);
  await output.evaluate((bytes) => zoplPlayground.setScript(bytes, "five_hundred.zopl"),
    scriptOf(lines.map((line) => `print "${line}"\n`).join("") + 'dim a\ninput "a"; a\nprint "got "; a\n'));
  await output.click("#run");
  await output.waitForFunction(() => document.body.dataset.waiting === "entry");
  // 501 rows written, the entry's the last; the screen holds 25 of them.
  const transcript = await output.evaluate(() => zoplPlayground.transcript());
  expectEqual(transcript, lines.slice(0, 476), "the rows above the screen");
  // The console is scrolled to its newest rows, and scrolls back to the first.
  const [top, height, view] = await output.$eval("#screen", (s) => [s.scrollTop, s.scrollHeight, s.clientHeight]);
  expect(top + view >= height - 2, `at the bottom: ${top} + ${view} of ${height}`);
  // What a screen reader is told once the run waits: the last rows.
  expectEqual((await output.$eval("#announce", (live) => live.textContent)).split("\n").slice(-2),
    ["line 500", "a?"], "the live region");
  // An on-screen keyboard's text and a paste go to the entry; the pasted line end is Enter.
  const session = await output.createCDPSession();
  await session.send("Input.insertText", { text: "12" });
  await session.detach();
  await output.$eval("#screen-keys", (keys) => {
    const data = new DataTransfer();
    data.setData("text/plain", "3\n");
    keys.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await output.waitForFunction(() => document.body.dataset.state === "finished");
  await output.click("#copy");
  await output.waitForFunction(() => document.getElementById("copy").textContent === "Copied");
  const copied = await output.$eval("#copy", (button) => button.dataset.copied);
  expectEqual(copied, [...lines, "a? 123", "got 123"].join("\n") + "\n", "Copy output");
  // The scrollback as it is shown: its rows' text, a row the height of a screen's row.
  const [shown, shownHeight, rowHeight] = await output.evaluate(() => [
    document.getElementById("transcript").innerText,
    document.getElementById("transcript").getBoundingClientRect().height,
    document.querySelector("#rows .row").getBoundingClientRect().height]);
  expectEqual(shown.replace(/\n$/, "").split("\n"), lines.slice(0, 478), "the scrollback shown, the entry and its answer having pushed two more rows up");
  expect(Math.abs(shownHeight - 478 * rowHeight) < 1, `478 rows high: ${shownHeight} for rows of ${rowHeight}`);
  // Ctrl+A in the screen selects the console's text, not the page's; what a
  // copy of it puts on the clipboard has no trailing blanks.
  await output.focus("#screen-keys");
  await output.keyboard.down("Control");
  await output.keyboard.press("a");
  await output.keyboard.up("Control");
  const [selected, onClipboard] = await output.evaluate(() => {
    const data = new DataTransfer();
    const event = new ClipboardEvent("copy", { clipboardData: data, bubbles: true, cancelable: true });
    document.getElementById("screen").dispatchEvent(event);
    return [String(document.getSelection()), data.getData("text/plain")];
  });
  expect(selected.startsWith("line 1\n") && !selected.includes("Copy output"), "the console's text selected");
  expectEqual(onClipboard, [...lines, "a? 123", "got 123"].join("\n") + "\n", "a selection copied");
  // A scrollback of its limit: the oldest rows go first.
  await output.evaluate((bytes) => zoplPlayground.setScript(bytes, "long_output.zopl"),
    scriptOf("print \"row\"\n".repeat(10049) + 'print "last"\n'));
  expectEqual(await runToEnd(output), "finished", "the long run");
  const kept = await output.evaluate(() => zoplPlayground.transcript());
  expectEqual(kept.length, 10000, "rows kept");
  expectEqual(trimmed(await output.evaluate(() => zoplPlayground.rows())).slice(22), ["row", "last", ""], "the screen");
  expectEqual(await output.$eval("#transcript", (shown) => shown.innerText.replace(/\n$/, "").split("\n").length),
    10000, "rows shown");
  // Blank rows keep their place in the scrollback, the last of a block's too.
  await output.evaluate((bytes) => zoplPlayground.setScript(bytes, "blank_rows.zopl"),
    scriptOf('print "top"\nprint ""\nprint "middle"\nprint ""\n' + 'print "x"\n'.repeat(24)));
  expectEqual(await runToEnd(output), "finished", "the run with blank rows");
  const [blankShown, blankHeight, blankRowHeight] = await output.evaluate(() => [
    document.getElementById("transcript").innerText,
    document.getElementById("transcript").getBoundingClientRect().height,
    document.querySelector("#rows .row").getBoundingClientRect().height]);
  expectEqual(blankShown.split("\n").slice(0, 4), ["top", "", "middle", ""], "blank rows shown");
  expect(Math.abs(blankHeight - 4 * blankRowHeight) < 1, `4 rows high: ${blankHeight} for rows of ${blankRowHeight}`);
  await output.close();
});

await check("on a phone 360 px wide: no sideways scrolling, the whole screen in view", async () => {
  const phone = await openPage();
  await phone.setViewport({ width: 360, height: 740, isMobile: true, hasTouch: true });
  expectEqual(await runToEnd(phone), "finished", "a run");
  const [pageWidth, screenBox] = await phone.evaluate(() =>
    [document.documentElement.scrollWidth, document.getElementById("screen").getBoundingClientRect().toJSON()]);
  expect(pageWidth <= 360, `the page is ${pageWidth} px wide`);
  expect(screenBox.left >= 0 && screenBox.right <= 360, `the screen from ${screenBox.left} to ${screenBox.right}`);
  const rowWidth = await phone.$eval("#rows .row", (row) => row.scrollWidth - row.clientWidth);
  expect(rowWidth <= 1, `a row's 80 cells fit: ${rowWidth} px over`);
  // What the on-screen keyboard types into is an editable field.
  expectEqual(await phone.$eval("#screen-keys", (keys) => [keys.tagName, keys.readOnly]), ["TEXTAREA", false], "keys");
  await phone.close();
});

await check("screenshots: desktop and phone, light and dark, a run in progress, the scrollback", async () => {
  const shots = [
    { name: "playground_desktop_light.png", width: 1280, height: 800, theme: "light" },
    { name: "playground_desktop_dark.png", width: 1280, height: 800, theme: "dark" },
    { name: "playground_phone_light.png", width: 390, height: 844, theme: "light", mobile: true },
    { name: "playground_phone_dark.png", width: 390, height: 844, theme: "dark", mobile: true },
  ];
  for (const shot of shots) {
    const shown = await openPage();
    await shown.setViewport({ width: shot.width, height: shot.height, isMobile: Boolean(shot.mobile) });
    await shown.emulateMediaFeatures([{ name: "prefers-color-scheme", value: shot.theme }]);
    // A run in progress: rows scrolled off above, a countdown, an entry to come.
    await shown.evaluate((bytes) => zoplPlayground.setScript(bytes, "in_progress.zopl"),
      scriptOf(Array.from({ length: 40 }, (_, at) => `print "output row ${at + 1}"\n`).join("") +
        "sleep 60000, 1\n"));
    await shown.click("#run");
    await shown.waitForFunction(() => document.body.dataset.waiting === "time");
    const file = path.join(built, shot.name);
    await shown.screenshot({ path: file, fullPage: Boolean(shot.mobile) });
    console.log(`     ${path.relative(root, file)}`);
    await shown.click("#stop");
    await shown.close();
  }
});

await check("Step runs a line at a time, marks the next, shows the variables newest first; Run goes on", async () => {
  const steps = await openPage();
  await steps.evaluate((bytes) => zoplPlayground.setScript(bytes, "steps.zopl"), scriptOf(
    "dim a = 1\n' a comment, passed over\n\ndim b = 2.5\ndim a = 3\nprint \"a is \"; a\ndim c\ninput \"c\"; c\n" +
    "print \"c is \"; c\nprint \"end\"\n"));
  const view = () => steps.evaluate(() => [document.body.dataset.waiting,
    zoplPlayground.markedLine(),
    zoplPlayground.variables()]);
  const step = async (waiting = "step") => {
    await steps.click("#step");
    await steps.waitForFunction((waiting) => document.body.dataset.waiting === waiting, {}, waiting);
  };
  await step();
  expectEqual(await view(), ["step", 1, []], "before the first line");
  expectEqual(await steps.$$eval(".cm-next-line", (lines) => lines.map((l) => [zoplPlayground.lineOf(l), l.textContent])),
    [[1, "dim a = 1"]], "the line marked in the editor");
  await step();
  expectEqual(await view(), ["step", 2, [["a", "1"]]], "after line 1");
  // The comment and the blank line are passed over in one step.
  await step();
  expectEqual(await view(), ["step", 5, [["b", "2.5"], ["a", "1"]]], "after line 4");
  await step();
  expectEqual(await view(), ["step", 6, [["a", "3"], ["b", "2.5"], ["a", "1"]]], "a declared again");
  await step();
  expectEqual(trimmed(await steps.evaluate(() => zoplPlayground.rows()))[0], "a is 3", "line 6 printed");
  await step();
  // The entry waits for its keys as in a run; once it is read the run waits again.
  await step("entry");
  await steps.keyboard.type("42");
  await steps.keyboard.press("Enter");
  await steps.waitForFunction(() => document.body.dataset.waiting === "step");
  expectEqual(await view(), ["step", 9, [["c", "42"], ["a", "3"], ["b", "2.5"], ["a", "1"]]], "after the entry");
  // Run goes on to the end.
  await steps.click("#run");
  await steps.waitForFunction(() => document.body.dataset.state === "finished");
  expectEqual(trimmed(await steps.evaluate(() => zoplPlayground.rows())).slice(0, 4),
    ["a is 3", "c? 42", "c is 42", "end"], "the screen");
  expectEqual(await steps.evaluate(() => [zoplPlayground.markedLine(), document.querySelector(".cm-next-line")]),
    [0, null], "no mark after the end");
  // A run in steps, stopped.
  await step();
  await step();
  await steps.screenshot({ path: path.join(built, "playground_steps.png") });
  console.log(`     ${path.relative(root, path.join(built, "playground_steps.png"))}`);
  await steps.click("#stop");
  expectEqual(await steps.evaluate(() => [document.body.dataset.state, zoplPlayground.variables()]),
    ["stopped", [["a", "1"]]], "stopped after line 1");
  await steps.close();
});

await check("#embed=1 shows the editor and the screen alone, keeps nothing, and opens the whole page", async () => {
  const context = await browser.createBrowserContext();
  const script = Buffer.from('print "framed"\n');
  const framed = await openPage(`${pageUrl}#src=${toBase64Url(script)}&embed=1&run=1`, context);
  await framed.waitForFunction(() => document.body.dataset.state === "finished");
  expectEqual(trimmed(await framed.evaluate(() => zoplPlayground.rows()))[0], "framed", "its run");
  const shown = (selector) => framed.$eval(selector, (element) => element.getClientRects().length > 0);
  for (const selector of ["#editor", "#screen", "#run", "#stop", "#open-full"]) {
    expect(await shown(selector), `${selector} shown`);
  }
  for (const selector of ["header", "#examples", "#open", "#save", "#share", "#variables-panel"]) {
    expect(!(await shown(selector)), `${selector} not shown`);
  }
  await typeAtEnd(framed, 'print "more"\n');
  await new Promise((resolve) => setTimeout(resolve, 600));
  expectEqual(await framed.evaluate(() => localStorage.getItem("zopl-playground-script")), null, "nothing kept");
  await framed.focus("#open-full");
  const full = await framed.$eval("#open-full", (link) => link.href);
  expectEqual(full.split("#")[1], `src=${toBase64Url(Buffer.from('print "framed"\nprint "more"\n'))}`, "the link");
  await framed.close();
  await context.close();
});

await check("docs/language.md's playground links open the scripts shown above them", async () => {
  const text = fs.readFileSync(path.join(root, "docs/language.md"), "utf8");
  const links = [...text.matchAll(/\[Run it in the playground\]\(\.\.\/build\/web\/index\.html#src=([A-Za-z0-9_-]+)\)/g)];
  expect(links.length >= 4, `${links.length} links`);
  for (const link of links) {
    // The script is the last code block but one before the link (the last is its output).
    const blocks = [...text.slice(0, link.index).matchAll(/```\n([\s\S]*?)```/g)];
    const script = blocks[blocks.length - 2][1];
    expectEqual(Buffer.from(link[1], "base64url").toString("latin1"), script, "the linked script");
  }
  const first = await openPage(`${pageUrl}#src=${links[0][1]}`);
  expectEqual(await runToEnd(first, [[0x34, 0x32]]), "finished", "the first example runs");
  expectEqual(trimmed(await first.evaluate(() => zoplPlayground.rows())).slice(0, 3),
    ["count is 3", "A number? 42", "now it is 42"], "its output, as the guide shows it");
  await first.close();
});

await check("make playground's server sends the files gzip-compressed, and the page works from it", async () => {
  const { spawn } = await import("node:child_process");
  const server = spawn("python3", [path.join(root, "web/serve.py"), built, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  try {
    const address = await new Promise((resolve, reject) => {
      server.stdout.once("data", (data) => resolve(String(data).match(/http:\/\/[\d.:]+\//)[0]));
      server.once("exit", () => reject(new Error("the server ended")));
    });
    const zlib = await import("node:zlib");
    for (const file of ["index.html", "zopl.js", "playground.js", "playground.css", "examples.js"]) {
      const response = await new Promise((resolve, reject) => {
        http.get(address + file, { headers: { "Accept-Encoding": "gzip" } }, (answer) => {
          const parts = [];
          answer.on("data", (part) => parts.push(part));
          answer.on("end", () => resolve({ headers: answer.headers, body: Buffer.concat(parts) }));
        }).on("error", reject);
      });
      expectEqual(response.headers["content-encoding"], "gzip", `${file}: compressed`);
      expect(zlib.gunzipSync(response.body).equals(fs.readFileSync(path.join(built, file))), `${file}: its bytes`);
    }
    const served = await openPage(address);
    expectEqual(await runToEnd(served), "finished", "a run from the server");
    await served.close();
  } finally {
    server.kill();
  }
});

await check("in 437 each byte at the edge of plain text shows as its glyph and stays its byte through an edit", async () => {
  // [bytes of a script, the editor's text of them]
  const cases = [
    ["print \"a~b\"\n", "print \"a~b\"\n"],
    ["print \"a\tb\"\n", "print \"a\tb\"\n"],
    ["print \"a\x7fb\"\n", "print \"a\u2302b\"\n"],
    ["print \"a\x00b\"\n", "print \"a\u2400b\"\n"],
    ["print \"a\x1fb\"\n", "print \"a\u25bcb\"\n"],
    ["print \"a\x80b\"\n", "print \"a\u00c7b\"\n"],
    ["print \"a\rb\"\n", "print \"a\u266ab\"\n"],
    ["print 1\r\nprint 2\r\n", "print 1\nprint 2\n"],
    ["print 1\r\nprint 2\n", "print 1\u266a\nprint 2\n"],
    ["print 1\r\nprint 2\r\r\n", "print 1\nprint 2\u266a\n"],
  ];
  const edged = await openPage();
  for (const [text, shown] of cases) {
    const bytes = scriptOf(text);
    await edged.evaluate((bytes) => zoplPlayground.setScript(bytes, "edge.zopl"), bytes);
    expectEqual(await editorText(edged), shown, `${JSON.stringify(text)}: the editor's text`);
    await typeAtEnd(edged, "end");
    expectEqual(await edged.evaluate(() => zoplPlayground.scriptBytes()), [...bytes, ...scriptOf("end")],
      `${JSON.stringify(text)}: the bytes after an edit`);
  }
  await edged.close();
});

await check("a character with no byte in code page 437 is refused with a word; a control character is its byte", async () => {
  const typed = await openPage();
  await typed.evaluate(() => zoplPlayground.setScript([], "typed.zopl"));
  await typed.focus(".cm-content");
  // As a paste or an on-screen keyboard gives text.
  const session = await typed.createCDPSession();
  await session.send("Input.insertText", { text: "print \"\u20ac A\u0001\u4e2d\ud83d\ude00\u0007\u001b\u0000B\"" });
  await session.detach();
  expectEqual(await editorText(typed), "print \" A\u263a\u2022\u2190\u2400B\"", "the editor's text");
  expectEqual(await typed.evaluate(() => zoplPlayground.scriptBytes()),
    [...Buffer.from('print " A'), 0x01, 0x07, 0x1b, 0x00, ...Buffer.from('B"')], "the bytes");
  expectEqual(await typed.$eval("#notice", (notice) => notice.textContent),
    "Left out 3 characters with no byte in code page 437: \u20ac \u4e2d \ud83d\ude00", "the notice");
  // Undo takes the typing back whole.
  await typed.keyboard.down("Control");
  await typed.keyboard.press("z");
  await typed.keyboard.up("Control");
  expectEqual(await editorText(typed), "", "after Undo");
  await typed.close();
});

await check("in UTF-8 the script is its text's UTF-8 and the screen shows UTF-8; links and the kept script keep the choice", async () => {
  const text = "print \"caf\u00e9 \u4e2d\"";
  const utf8 = [...Buffer.from(text + "\n", "utf8")];
  const context = await browser.createBrowserContext();
  const linked = await openPage(`${pageUrl}#src=${Buffer.from(utf8).toString("base64url")}&codepage=utf-8&run=1`,
    context);
  await linked.waitForFunction(() => document.body.dataset.state === "finished", { timeout: 10000 });
  expectEqual((await linked.evaluate(() => zoplPlayground.rows()))[0].trimEnd(), "caf\u00e9 \u4e2d", "the screen row");
  expectEqual(await linked.$eval("#code-page", (menu) => menu.value), "utf-8", "the menu's code page");
  expectEqual(await editorText(linked), text + "\n", "the editor's text");
  expectEqual(await linked.evaluate(() => zoplPlayground.scriptBytes()), utf8, "the bytes");
  // Typed or pasted, every character is kept as its UTF-8.
  await linked.evaluate(() => zoplPlayground.setScript([], "typed.zopl"));
  await linked.focus(".cm-content");
  const session = await linked.createCDPSession();
  await session.send("Input.insertText", { text: text + " \u20ac\ud83d\ude00" });
  await session.detach();
  expectEqual(await editorText(linked), text + " \u20ac\ud83d\ude00", "the typed text");
  expectEqual(await linked.evaluate(() => zoplPlayground.scriptBytes()),
    [...Buffer.from(text + " \u20ac\ud83d\ude00", "utf8")], "the typed bytes");
  expectEqual(await linked.$eval("#notice", (notice) => notice.hidden), true, "no notice");
  await linked.click("#share");
  const link = await linked.$eval("#share-link", (box) => box.value);
  expect(link.includes("&codepage=utf-8"), `the share link names UTF-8: ${link}`);
  // 437 reads the same bytes as their glyphs.
  await linked.evaluate(() => zoplPlayground.setScript(Array.from(new TextEncoder().encode("print \"caf\u00e9 \u4e2d\"\n")), "both.zopl"));
  await linked.select("#code-page", "437");
  expectEqual(await editorText(linked), "print \"caf\u251c\u2310 \u03a3\u2555\u00a1\"\n", "437's text of the bytes");
  expectEqual(await linked.evaluate(() => zoplPlayground.scriptBytes()), utf8, "the bytes in 437");
  await linked.select("#code-page", "utf-8");
  expectEqual(await editorText(linked), text + "\n", "UTF-8's text again");
  await linked.evaluate(() => zoplPlayground.keep());
  await linked.close();
  // A reload brings back the kept script in its code page.
  const reloaded = await openPage(pageUrl, context);
  expectEqual(await reloaded.evaluate(() => zoplPlayground.codePage()), "utf-8", "the kept code page");
  expectEqual(await editorText(reloaded), text + "\n", "the kept text");
  expectEqual(await runToEnd(reloaded), "finished", "the kept script's run");
  expectEqual((await reloaded.evaluate(() => zoplPlayground.rows()))[0].trimEnd(), "caf\u00e9 \u4e2d", "its row");
  await reloaded.close();
  // The shared link opens in UTF-8 elsewhere.
  const shared = await openPage(link);
  expectEqual(await shared.evaluate(() => zoplPlayground.codePage()), "utf-8", "the shared link's code page");
  expectEqual(await editorText(shared), text + " \u20ac\ud83d\ude00", "the shared link's text");
  await shared.close();
  await context.close();
});

await check("in UTF-8 a byte that is no part of a character is kept through edits, save, link and run, and shown marked", async () => {
  // Each line holds what a UTF-8 reader must not make U+FFFD: a lone byte,
  // the start of a character cut short, a surrogate's encoding, an overlong
  // form, bytes past U+10FFFF; a character whose second UTF-16 unit looks
  // like a lone byte's (U+1F4A9), a lone CR and a CR LF in a file of LF.
  const lines = [
    [...Buffer.from('print "caf'), 0xe9, ...Buffer.from('"')],
    [...Buffer.from('print "'), 0xff, 0xfe, 0x20, 0xf0, 0x9f, 0x98, ...Buffer.from('"')],
    [...Buffer.from('print "'), 0xed, 0xa0, 0x80, 0x20, 0xc0, 0xaf, 0x20, 0xf4, 0x90, 0x80, 0x80, ...Buffer.from('"')],
    [...Buffer.from('print "\u{1F4A9} a', "utf8"), 0x0d, ...Buffer.from('b"'), 0x0d],
  ];
  const bytes = lines.flatMap((line) => [...line, 0x0a]);
  const marked = ["E9", "FF", "FE", "F0", "9F", "98", "ED", "A0", "80", "C0", "AF", "F4", "90", "80", "80"];
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zopl-playground-"));
  const raw = await openPage();
  const session = await raw.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder,
    browserContextId: raw.browserContext().id });
  try {
    const file = path.join(folder, "raw_bytes.zopl");
    fs.writeFileSync(file, Buffer.from(bytes));
    await raw.select("#code-page", "utf-8");
    await openFile(raw, file);
    fs.rmSync(file);
    expectEqual(await raw.evaluate(() => zoplPlayground.scriptBytes()), bytes, "the bytes as opened");
    expectEqual(await raw.$$eval(".cm-raw-byte", (marks) => marks.map((mark) => mark.textContent)), marked,
      "each lone byte marked");
    expectEqual(await raw.$$eval(".cm-line", (rows) => rows.length), 5, "lines at line feeds alone");
    // An edit elsewhere, then Save.
    await typeAtEnd(raw, 'print "\u20ac"');
    const edited = [...bytes, ...Buffer.from('print "\u20ac"', "utf8")];
    expectEqual(await saveFile(raw, folder), edited, "the bytes saved after an edit");
    // The link and the run take the same bytes.
    await raw.click("#share");
    const link = await raw.$eval("#share-link", (box) => box.value);
    expectEqual(link.split("#")[1], `src=${toBase64Url(edited)}&codepage=utf-8`, "the link");
    expectEqual(await runToEnd(raw), "finished", "the run");
    const printed = trimmed(await raw.evaluate(() => zoplPlayground.rows())).filter((row) => row !== "");
    expectEqual(printed[printed.length - 1], "\u20ac", "the typed line's run");
    // Read in 437 and back, the bytes stay.
    await raw.select("#code-page", "437");
    await raw.select("#code-page", "utf-8");
    expectEqual(await raw.evaluate(() => zoplPlayground.scriptBytes()), edited, "the bytes through both code pages");
  } finally {
    await raw.close();
    fs.rmSync(folder, { recursive: true });
  }
});

await check("in 437 a character of the same text with no byte is refused; a link without a code page is 437", async () => {
  const typed = await openPage(`${pageUrl}#src=${Buffer.from("print 1\n").toString("base64url")}`);
  expectEqual(await typed.$eval("#code-page", (menu) => menu.value), "437", "the menu's code page");
  await typed.evaluate(() => zoplPlayground.setScript([], "typed.zopl"));
  await typed.focus(".cm-content");
  const session = await typed.createCDPSession();
  await session.send("Input.insertText", { text: "print \"caf\u00e9 \u4e2d\"" });
  await session.detach();
  expectEqual(await editorText(typed), "print \"caf\u00e9 \"", "the editor's text");
  expectEqual(await typed.evaluate(() => zoplPlayground.scriptBytes()),
    [...Buffer.from("print \"caf"), 0x82, ...Buffer.from(" \"")], "the bytes");
  expectEqual(await typed.$eval("#notice", (notice) => notice.textContent),
    "Left out 1 character with no byte in code page 437: \u4e2d", "the notice");
  expectEqual(await runToEnd(typed), "finished", "the run");
  expectEqual((await typed.evaluate(() => zoplPlayground.rows()))[0].trimEnd(), "caf\u00e9", "the screen row");
  // The bytes of a UTF-8 text are each a glyph in 437.
  await typed.evaluate(() => zoplPlayground.setScript([...new TextEncoder().encode("print \"caf\u00e9\"")], "utf8.zopl"));
  expectEqual(await runToEnd(typed), "finished", "the run of UTF-8 bytes");
  expectEqual((await typed.evaluate(() => zoplPlayground.rows()))[0].trimEnd(), "caf\u251c\u2310", "their row");
  await typed.close();
});

await check("no script error on any page", async () => {
  expectEqual(pageErrors, [], "page errors");
});

await browser.close();
console.log(`${checks - failures.length} of ${checks} checks passed`);
process.exit(failures.length === 0 ? 0 : 1);
