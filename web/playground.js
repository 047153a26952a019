// The zopl playground: an editor for a script's bytes, and the emulated
// console of zopl.js (web/playground.cpp) that runs it a slice at a time.
// A classic script, so that the page works from file:// as well.
"use strict";

(function () {
  // ---- code page 437 ----

  // The glyph of each byte on the screen. A zero byte shows as a blank, as
  // on a console.
  const cp437 = [
    0x0020, 0x263a, 0x263b, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25d8, 0x25cb, 0x25d9, 0x2642, 0x2640, 0x266a, 0x266b, 0x263c,
    0x25ba, 0x25c4, 0x2195, 0x203c, 0x00b6, 0x00a7, 0x25ac, 0x21a8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221f, 0x2194, 0x25b2, 0x25bc,
  ];
  for (let byte = 0x20; byte < 0x7f; byte++) cp437.push(byte);
  cp437.push(0x2302);
  cp437.push(
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,
    0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5,
    0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,
    0x00ff, 0x00d6, 0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192,
    0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,
    0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510,
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b,
    0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,
    0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229,
    0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7, 0x2248,
    0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
  );
  const screenGlyphs = cp437.map((code) => String.fromCharCode(code));

  // ---- a script's bytes as editor text and back ----

  // In the editor a byte is its glyph too, except a tab, a line feed and the
  // zero byte (which gets a glyph of its own there, so that it stays apart
  // from a blank). Every byte has one character, so bytes that the editor
  // did not change come back as they were. A text area holds its line ends
  // as LF alone, so a script whose every line ends in CR LF keeps them as
  // LF there and gets them back when it is turned into bytes again; a CR
  // anywhere else shows as its glyph.
  const editorGlyphs = screenGlyphs.slice();
  editorGlyphs[0x00] = "\u2400";
  editorGlyphs[0x09] = "\t";
  editorGlyphs[0x0a] = "\n";
  const byteOfCharacter = new Map(editorGlyphs.map((glyph, byte) => [glyph, byte]));
  // The glyphs of a tab and a line feed, typed or pasted, are those bytes too.
  byteOfCharacter.set(screenGlyphs[0x09], 0x09);
  byteOfCharacter.set(screenGlyphs[0x0a], 0x0a);
  const unknownCharacterByte = 0x3f; // "?"

  function endsLinesWithCrLf(bytes) {
    let crLf = 0;
    for (let at = 0; at < bytes.length; at++) {
      if (bytes[at] !== 0x0a) continue;
      if (at === 0 || bytes[at - 1] !== 0x0d) return false;
      crLf++;
    }
    return crLf > 0;
  }

  function bytesToEditorText(bytes, crLf) {
    const parts = [];
    let chunk = "";
    for (let at = 0; at < bytes.length; at++) {
      const byte = bytes[at];
      if (crLf && byte === 0x0d && bytes[at + 1] === 0x0a) continue;
      chunk += editorGlyphs[byte];
      if (chunk.length >= 4096) {
        parts.push(chunk);
        chunk = "";
      }
    }
    parts.push(chunk);
    return parts.join("");
  }

  function editorTextToBytes(text, crLf) {
    const bytes = new Uint8Array(2 * text.length);
    let size = 0;
    for (const character of text) {
      if (character === "\n") {
        if (crLf) bytes[size++] = 0x0d;
        bytes[size++] = 0x0a;
        continue;
      }
      const byte = byteOfCharacter.get(character);
      bytes[size++] = byte === undefined ? unknownCharacterByte : byte;
    }
    return bytes.slice(0, size);
  }

  // ---- base64url, for links ----

  function toBase64Url(bytes) {
    let binary = "";
    for (let at = 0; at < bytes.length; at += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  // null for a text that is not base64 (with its padding).
  function fromBase64(text) {
    let binary;
    try {
      binary = atob(text);
    } catch (error) {
      return null;
    }
    const bytes = new Uint8Array(binary.length);
    for (let at = 0; at < binary.length; at++) bytes[at] = binary.charCodeAt(at);
    return bytes;
  }

  // null for a text that is not base64url (without padding).
  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
    return fromBase64(text.replace(/-/g, "+").replace(/_/g, "/") + "===".slice((text.length + 3) % 4));
  }

  // A link holds at most this many bytes of script; a browser keeps about 2 MB of address.
  const largestLinkScript = 1 << 20;

  // ---- the page ----

  const element = (id) => document.getElementById(id);
  const body = document.body;
  const source = element("source");
  const gutter = element("gutter");
  const inputBox = element("input");
  const screen = element("screen");
  const status = element("status");
  const runButton = element("run");
  const stopButton = element("stop");
  const fileInfo = element("file-info");
  const findingsList = element("findings");
  const shareBox = element("share-link");
  const notice = element("notice");

  // The script's bytes, made again from the editor's text only when they are
  // needed after an edit, so that typing into a long script stays quick.
  const script = { bytes: new Uint8Array(0), crLf: false, name: "script.zopl", edited: false };

  function scriptBytes() {
    if (script.edited) {
      script.bytes = editorTextToBytes(source.value, script.crLf);
      script.edited = false;
    }
    return script.bytes;
  }

  function showNotice(text) {
    notice.textContent = text;
    notice.hidden = text === "";
  }

  function describeScript() {
    const bytes = scriptBytes();
    let lines = 0;
    for (const byte of bytes) if (byte === 0x0a) lines++;
    if (bytes.length > 0 && bytes[bytes.length - 1] !== 0x0a) lines++;
    fileInfo.textContent = `${script.name}: ${bytes.length} bytes, ${lines} lines, ` +
      (script.crLf ? "CR LF line ends" : "LF line ends");
  }

  function setScript(bytes, name) {
    script.bytes = bytes;
    script.crLf = endsLinesWithCrLf(bytes);
    script.edited = false;
    if (name) script.name = name;
    source.value = bytesToEditorText(bytes, script.crLf);
    source.scrollTop = 0;
    drawGutter();
    describeScript();
    checkSoon();
  }

  function scriptEdited() {
    script.edited = true;
    drawGutter();
    checkSoon();
  }

  function inputBytes() {
    return editorTextToBytes(inputBox.value, false);
  }

  function setInput(bytes) {
    inputBox.value = bytesToEditorText(bytes, false);
  }

  // ---- line numbers and the checker's findings ----

  let findings = new Map(); // line number -> messages
  let lineCount = 1;

  // Only the numbers in view are drawn, so a script of a million lines costs
  // no more than a short one.
  function drawGutter() {
    lineCount = 1;
    for (let at = source.value.indexOf("\n"); at !== -1; at = source.value.indexOf("\n", at + 1)) {
      lineCount++;
    }
    drawGutterLines();
  }

  const gutterLines = document.createElement("div");
  gutterLines.className = "lines";
  gutter.append(gutterLines);

  function drawGutterLines() {
    const lineHeight = parseFloat(getComputedStyle(source).lineHeight) || 16;
    const paddingTop = parseFloat(getComputedStyle(source).paddingTop) || 0;
    const first = Math.max(0, Math.floor((source.scrollTop - paddingTop) / lineHeight));
    const shown = Math.ceil(source.clientHeight / lineHeight) + 2;
    const numbers = [];
    for (let line = first + 1; line <= Math.min(lineCount, first + shown); line++) {
      const number = document.createElement("div");
      number.textContent = String(line);
      const messages = findings.get(line);
      if (messages) {
        number.className = "finding";
        number.title = messages.join("\n");
      }
      numbers.push(number);
    }
    gutterLines.replaceChildren(...numbers);
    gutterLines.style.transform = `translateY(${paddingTop + first * lineHeight - source.scrollTop}px)`;
  }

  let checkTimer = 0;
  function checkSoon() {
    clearTimeout(checkTimer);
    checkTimer = setTimeout(() => {
      describeScript();
      check();
    }, 150);
  }

  // The findings of the checker behind zoplCheck, shown beside their lines
  // and listed under the editor.
  function check() {
    if (!zopl) return;
    const text = withBytes(scriptBytes(), (at, size) => readText(zopl._zoplCheck(at, size)));
    findings = new Map();
    const items = [];
    for (const entry of text.split("\n")) {
      const tab = entry.indexOf("\t");
      if (tab < 0) continue;
      const line = Number(entry.slice(0, tab));
      const message = entry.slice(tab + 1);
      if (!findings.has(line)) findings.set(line, []);
      findings.get(line).push(message);
      const item = document.createElement("li");
      item.textContent = `line ${line}: ${message}`;
      item.addEventListener("click", () => goToLine(line));
      items.push(item);
    }
    findingsList.replaceChildren(...items);
    drawGutterLines();
  }

  function goToLine(line) {
    let at = 0;
    for (let current = 1; current < line && at !== -1; current++) {
      at = source.value.indexOf("\n", at);
      if (at !== -1) at++;
    }
    if (at === -1) return;
    const end = source.value.indexOf("\n", at);
    source.focus();
    source.setSelectionRange(at, end === -1 ? source.value.length : end);
  }

  // ---- zopl.js ----

  let zopl = null;
  const width = 80;
  const height = 25;

  // Calls use with the bytes copied into zopl.js's memory, freed afterwards.
  function withBytes(bytes, use) {
    const at = zopl._malloc(Math.max(bytes.length, 1));
    zopl.HEAPU8.set(bytes, at);
    try {
      return use(at, bytes.length);
    } finally {
      zopl._free(at);
    }
  }

  // A zero-terminated text of zopl.js's, its bytes as their glyphs.
  function readText(at) {
    let text = "";
    for (let byte = zopl.HEAPU8[at]; byte !== 0; byte = zopl.HEAPU8[++at]) {
      text += screenGlyphs[byte];
    }
    return text;
  }

  // ---- the screen ----

  const rows = [];
  const drawnRows = [];
  for (let row = 0; row < height; row++) {
    const line = document.createElement("div");
    line.className = "row";
    screen.append(line);
    rows.push(line);
    drawnRows.push(null);
  }

  // Each row as runs of cells in one attribute; the cursor's cell is a run
  // of its own. A row is drawn again only when it has changed.
  function drawScreen() {
    if (!zopl) return;
    const cells = zopl.HEAPU8.subarray(zopl._zoplCells(), zopl._zoplCells() + 2 * width * height);
    const cursorRow = zopl._zoplCursorVisible() ? zopl._zoplCursorRow() : -1;
    const cursorColumn = zopl._zoplCursorColumn();
    for (let row = 0; row < height; row++) {
      const rowCells = cells.subarray(2 * width * row, 2 * width * (row + 1));
      const cursorAt = row === cursorRow ? cursorColumn : -1;
      const drawn = String.fromCharCode.apply(null, rowCells) + cursorAt;
      if (drawn === drawnRows[row]) continue;
      drawnRows[row] = drawn;
      rows[row].replaceChildren(...rowRuns(rowCells, cursorAt));
    }
  }

  function rowRuns(rowCells, cursorAt) {
    const runs = [];
    let column = 0;
    while (column < width) {
      const attribute = rowCells[2 * column + 1];
      let end = column + 1;
      if (column !== cursorAt) {
        while (end < width && end !== cursorAt && rowCells[2 * end + 1] === attribute) end++;
      }
      let text = "";
      for (let at = column; at < end; at++) text += screenGlyphs[rowCells[2 * at]];
      const run = document.createElement("span");
      run.className = `f${attribute & 15} b${attribute >> 4}` + (column === cursorAt ? " cursor" : "");
      run.textContent = text;
      runs.push(run);
      column = end;
    }
    return runs;
  }

  // ---- running ----

  // The states zoplAdvance reports (PageState in web/playground.cpp).
  const ranLine = 0;
  const waitingForKey = 1;
  const waitingForEntry = 2;
  const sleeping = 3;
  const finished = 4;
  const stopped = 5;

  // The milliseconds of a frame that go to the script; the rest are the page's.
  const sliceMilliseconds = 10;

  let frameRequest = 0;
  let wakeTimer = 0;
  let runCount = 0;
  // Milliseconds from the page's loading: the last run's start and end, and
  // the end of the first slice that ran a line; and the milliseconds of the
  // last run's slices (the rest of its time went to the page and the browser).
  const timings = { runStart: null, runEnd: null, firstLine: null, busy: 0 };

  const running = () => body.dataset.state === "running";

  function setState(state) {
    body.dataset.state = state;
    runButton.disabled = state === "loading";
    stopButton.disabled = state !== "running";
  }

  function startRun() {
    if (!zopl) return;
    stopRun();
    withBytes(scriptBytes(), (scriptAt, scriptSize) =>
      withBytes(inputBytes(), (inputAt, inputSize) =>
        zopl._zoplStart(scriptAt, scriptSize, inputAt, inputSize)));
    runCount++;
    body.dataset.runs = String(runCount);
    timings.runStart = performance.now();
    timings.runEnd = null;
    timings.busy = 0;
    setState("running");
    status.textContent = "running";
    drawScreen();
    carryOn();
  }

  function carryOn() {
    clearTimeout(wakeTimer);
    if (!frameRequest) frameRequest = requestAnimationFrame(slice);
  }

  function slice() {
    frameRequest = 0;
    if (!running()) return;
    const sliceStart = performance.now();
    let state;
    try {
      state = zopl._zoplAdvance(sliceMilliseconds);
    } catch (error) {
      // The module has stopped (out of memory, say) and cannot be used again.
      body.dataset.state = "broken";
      status.textContent = `zopl stopped with an error: ${error.message}; reload the page`;
      runButton.disabled = stopButton.disabled = true;
      return;
    }
    drawScreen();
    timings.busy += performance.now() - sliceStart;
    const line = zopl._zoplLineNumber();
    if (timings.firstLine === null && (line > 1 || state !== ranLine)) {
      timings.firstLine = performance.now();
    }
    if (state === finished || state === stopped) {
      endRun(state === finished ? "finished" : "stopped");
      return;
    }
    status.textContent = `running: line ${line}`;
    if (state === ranLine) {
      carryOn();
    } else if (state === sleeping || state === waitingForKey || state === waitingForEntry) {
      // A key carries on a wait for a key or an entry; a time ends a sleep.
      const wakeTime = zopl._zoplWakeTime();
      if (wakeTime >= 0) {
        wakeTimer = setTimeout(carryOn, Math.max(0, wakeTime - performance.now()));
      }
    }
  }

  function endRun(state) {
    timings.runEnd = performance.now();
    const seconds = (timings.runEnd - timings.runStart) / 1000;
    const line = zopl._zoplLineNumber();
    setState(state);
    drawScreen();
    status.textContent = `${state} at line ${line} after ${seconds.toFixed(2)} s`;
  }

  function stopRun() {
    if (!running()) return;
    cancelAnimationFrame(frameRequest);
    frameRequest = 0;
    clearTimeout(wakeTimer);
    zopl._zoplStop();
    endRun("stopped");
  }

  // ---- keys pressed in the screen ----

  // Their numbers in zopl::Key.
  const keyNumbers = {
    Enter: 0, Escape: 1, Backspace: 2, Tab: 3, ArrowLeft: 4, ArrowRight: 5,
    ArrowUp: 6, ArrowDown: 7, Home: 8, End: 9, Delete: 10,
  };
  const byteOfGlyph = new Map(screenGlyphs.map((glyph, byte) => [glyph, byte]));

  screen.addEventListener("keydown", (event) => {
    if (!running() || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key in keyNumbers) {
      zopl._zoplPressKey(keyNumbers[event.key]);
    } else if ([...event.key].length === 1 && byteOfGlyph.has(event.key)) {
      withBytes(Uint8Array.of(byteOfGlyph.get(event.key)), (at, size) => zopl._zoplTypeText(at, size));
    } else {
      return;
    }
    event.preventDefault();
    carryOn();
  });

  // ---- files, examples and links ----

  const examples = element("examples");
  const bundled = typeof zoplExamples === "undefined" ? [] : zoplExamples;
  for (const [name] of bundled) {
    const option = document.createElement("option");
    option.value = name;
    option.textContent = name;
    examples.append(option);
  }
  examples.addEventListener("change", () => {
    const chosen = bundled.find(([name]) => name === examples.value);
    if (chosen) setScript(fromBase64(chosen[1]), chosen[0]);
  });

  element("open").addEventListener("click", () => element("file").click());
  element("file").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    setScript(new Uint8Array(await file.arrayBuffer()), file.name);
    event.target.value = "";
    body.dataset.opened = file.name;
  });

  element("save").addEventListener("click", () => {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([scriptBytes()], { type: "application/octet-stream" }));
    link.download = script.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });

  element("share").addEventListener("click", () => {
    const bytes = scriptBytes();
    if (bytes.length > largestLinkScript) {
      showNotice(`A link holds a script of up to ${largestLinkScript} bytes; this one has ${bytes.length}.`);
      return;
    }
    let hash = `#src=${toBase64Url(bytes)}`;
    const input = inputBytes();
    if (input.length > 0) hash += `&input=${toBase64Url(input)}`;
    history.replaceState(null, "", hash);
    shareBox.value = location.href;
    shareBox.hidden = false;
    shareBox.select();
    if (navigator.clipboard) navigator.clipboard.writeText(location.href).catch(() => {});
  });

  // "#src=BYTES&input=BYTES&run=1", the bytes in base64url. What cannot be
  // read leaves the page as it was, with a word about it. Gives whether a
  // script came from the link and whether it asks to be run.
  function openLink() {
    const fields = new Map();
    for (const field of location.hash.replace(/^#/, "").split("&")) {
      const equals = field.indexOf("=");
      if (equals > 0) fields.set(field.slice(0, equals), field.slice(equals + 1));
    }
    const none = { opened: false, run: false };
    if (!fields.has("src")) return none;
    const text = fields.get("src");
    if (text.length > Math.ceil(largestLinkScript / 3) * 4) {
      showNotice(`The link's script is longer than the ${largestLinkScript} bytes a link may hold.`);
      return none;
    }
    const bytes = fromBase64Url(text);
    if (bytes === null) {
      showNotice("The link's script is not base64url: it was left out.");
      return none;
    }
    showNotice("");
    setScript(bytes, "shared.zopl");
    const input = fromBase64Url(fields.get("input") || "");
    if (input !== null && input.length <= largestLinkScript) setInput(input);
    return { opened: true, run: fields.get("run") === "1" };
  }

  // ---- wiring ----

  source.addEventListener("input", scriptEdited);
  source.addEventListener("scroll", drawGutterLines);
  window.addEventListener("resize", drawGutterLines);
  runButton.addEventListener("click", startRun);
  stopButton.addEventListener("click", stopRun);
  window.addEventListener("hashchange", () => {
    if (openLink().run && zopl) startRun();
  });

  const link = openLink();
  if (!link.opened && bundled.length > 0) examples.dispatchEvent(new Event("change"));
  setState("loading");
  status.textContent = "loading zopl";

  // What the page's tests and a curious user can reach from the console.
  window.zoplPlayground = {
    cp437: screenGlyphs,
    setScript: (bytes, name) => setScript(Uint8Array.from(bytes), name),
    scriptBytes: () => Array.from(scriptBytes()),
    setInput: (bytes) => setInput(Uint8Array.from(bytes)),
    inputBytes: () => Array.from(inputBytes()),
    rows: () => rows.map((row) => row.textContent),
    lineNumber: () => (zopl ? zopl._zoplLineNumber() : 0),
    timings,
    run: startRun,
    stop: stopRun,
  };

  const loading = typeof createZoplModule === "function"
    ? createZoplModule()
    : Promise.reject(new Error("zopl.js did not load"));
  loading.then((module) => {
    zopl = module;
    element("version").textContent = `zopl ${readText(zopl._zoplVersion())}`;
    setState("ready");
    status.textContent = "ready";
    drawScreen();
    check();
    if (link.run) startRun();
  }, (error) => {
    body.dataset.state = "broken";
    status.textContent = `zopl could not be loaded: ${error.message}`;
  });
})();
