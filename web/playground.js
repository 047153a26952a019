// The zopl playground: an editor for a script's bytes, and the emulated
// console of zopl.js (web/playground.cpp) that runs it a slice at a time.
// A classic script, so that the page works from file:// as well.
"use strict";

(function () {
  // ---- a script's bytes as editor text and back ----

  // One function that holds everything of it, using nothing from around it,
  // so that the checker's worker is given the same (its source is this
  // function's own).
  function scriptCoding() {
    // The glyph of each byte of code page 437 on the screen. A zero byte
    // shows as a blank, as on a console.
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

    // In the editor a byte is its glyph too, except a tab, a line feed and
    // the zero byte (which gets a glyph of its own there, so that it stays
    // apart from a blank). Every byte has one character, so bytes that the
    // editor did not change come back as they were. A script whose every
    // line ends in CR LF shows LF alone there and gets its CR LF back when
    // it is turned into bytes again; a CR anywhere else shows as its glyph.
    const editorGlyphs = screenGlyphs.slice();
    editorGlyphs[0x00] = "\u2400";
    editorGlyphs[0x09] = "\t";
    editorGlyphs[0x0a] = "\n";
    const editorCodes = Uint16Array.from(editorGlyphs, (glyph) => glyph.charCodeAt(0));

    // The byte of each UTF-16 unit that stands for one, -1 for the rest: a
    // table rather than a map, so that a script of megabytes turns into
    // bytes in a few milliseconds. The glyphs of a tab and a line feed,
    // typed or pasted, are those bytes too.
    const byteOfCode = new Int16Array(0x10000).fill(-1);
    editorCodes.forEach((code, byte) => (byteOfCode[code] = byte));
    byteOfCode[screenGlyphs[0x09].charCodeAt(0)] = 0x09;
    byteOfCode[screenGlyphs[0x0a].charCodeAt(0)] = 0x0a;
    const unknownCharacterByte = 0x3f; // "?"

    function endsLinesWithCrLf(bytes) {
      if (bytes.indexOf(0x0d) === -1) return false;
      let crLf = 0;
      for (let at = bytes.indexOf(0x0a); at !== -1; at = bytes.indexOf(0x0a, at + 1)) {
        if (at === 0 || bytes[at - 1] !== 0x0d) return false;
        crLf++;
      }
      return crLf > 0;
    }

    const ascii = new TextDecoder("ascii");
    const utf16 = new TextDecoder("utf-16le");
    // Bytes that are their own character in the editor (a tab, a line feed,
    // printable ASCII, and with CR LF line ends a CR before a line feed): the
    // text of most scripts, turned by the browser's own decoder and encoder.
    const notItself = /[^\t\n\x20-\x7e]/;

    function allThemselves(bytes, crLf) {
      for (let at = 0; at < bytes.length; at++) {
        const byte = bytes[at];
        if ((byte >= 0x20 && byte < 0x7f) || byte === 0x0a || byte === 0x09) continue;
        if (!crLf || byte !== 0x0d || bytes[at + 1] !== 0x0a) return false;
      }
      return true;
    }

    function cp437ToText(bytes, crLf) {
      if (allThemselves(bytes, crLf)) {
        const plain = ascii.decode(bytes);
        return crLf ? plain.replace(/\r\n/g, "\n") : plain;
      }
      const codes = new Uint16Array(bytes.length);
      let size = 0;
      for (let at = 0; at < bytes.length; at++) {
        const byte = bytes[at];
        if (crLf && byte === 0x0d && bytes[at + 1] === 0x0a) continue;
        codes[size++] = editorCodes[byte];
      }
      return utf16.decode(codes.subarray(0, size));
    }

    const isHighSurrogate = (code) => code >= 0xd800 && code <= 0xdbff;
    const isLowSurrogate = (code) => code >= 0xdc00 && code <= 0xdfff;
    const utf8 = new TextEncoder();

    // Gives the bytes and how many characters had none (each made "?").
    function textToCp437(text, crLf) {
      if (!notItself.test(text)) return { bytes: utf8.encode(crLf ? text.replace(/\n/g, "\r\n") : text), unknown: 0 };
      const bytes = new Uint8Array(2 * text.length);
      let size = 0;
      let unknown = 0;
      for (let at = 0; at < text.length; at++) {
        const code = text.charCodeAt(at);
        if (code === 0x0a) {
          if (crLf) bytes[size++] = 0x0d;
          bytes[size++] = 0x0a;
          continue;
        }
        // A character outside the 16-bit range is one character all the same.
        if (isHighSurrogate(code) && isLowSurrogate(text.charCodeAt(at + 1))) at++;
        const byte = byteOfCode[code];
        if (byte < 0) unknown++;
        bytes[size++] = byte < 0 ? unknownCharacterByte : byte;
      }
      return { bytes: bytes.slice(0, size), unknown };
    }

    // In UTF-8 a byte that is no part of a character (0x80 to 0xFF) is the
    // lone low surrogate U+DC80 to U+DCFF in the editor: no UTF-8 gives one,
    // so it turns back into its byte and nothing else does.
    const rawByteBase = 0xdc00;
    const rawByte = /[\udc80-\udcff]/u;
    const rawBytes = new RegExp(rawByte.source, "gu");
    const strictUtf8 = new TextDecoder("utf-8", { fatal: true });
    const lenientUtf8 = new TextDecoder("utf-8");

    // The length of the well-formed UTF-8 character at bytes[at], 0 for none.
    function characterSize(bytes, at) {
      const first = bytes[at];
      if (first < 0x80) return 1;
      const within = (offset, low, high) => at + offset < bytes.length && bytes[at + offset] >= low &&
        bytes[at + offset] <= high;
      if (first >= 0xc2 && first <= 0xdf) return within(1, 0x80, 0xbf) ? 2 : 0;
      if (first >= 0xe0 && first <= 0xef) {
        const low = first === 0xe0 ? 0xa0 : 0x80;
        const high = first === 0xed ? 0x9f : 0xbf;
        return within(1, low, high) && within(2, 0x80, 0xbf) ? 3 : 0;
      }
      if (first >= 0xf0 && first <= 0xf4) {
        const low = first === 0xf0 ? 0x90 : 0x80;
        const high = first === 0xf4 ? 0x8f : 0xbf;
        return within(1, low, high) && within(2, 0x80, 0xbf) && within(3, 0x80, 0xbf) ? 4 : 0;
      }
      return 0;
    }

    function utf8ToText(bytes) {
      try {
        return strictUtf8.decode(bytes);
      } catch (error) {
        const parts = [];
        let start = 0;
        for (let at = 0; at < bytes.length;) {
          const size = characterSize(bytes, at);
          if (size > 0) {
            at += size;
            continue;
          }
          parts.push(lenientUtf8.decode(bytes.subarray(start, at)), String.fromCharCode(rawByteBase + bytes[at]));
          start = ++at;
        }
        parts.push(lenientUtf8.decode(bytes.subarray(start)));
        return parts.join("");
      }
    }

    function textToUtf8(text) {
      if (!rawByte.test(text)) return utf8.encode(text);
      const bytes = new Uint8Array(3 * text.length);
      let size = 0;
      let start = 0;
      for (const raw of text.matchAll(rawBytes)) {
        size += utf8.encodeInto(text.slice(start, raw.index), bytes.subarray(size)).written;
        bytes[size++] = text.charCodeAt(raw.index) - rawByteBase;
        start = raw.index + 1;
      }
      size += utf8.encodeInto(text.slice(start), bytes.subarray(size)).written;
      return bytes.slice(0, size);
    }

    // The editor's text of bytes read in a code page ("437" or "utf-8").
    function toText(bytes, codePage, crLf) {
      if (codePage !== "utf-8") return cp437ToText(bytes, crLf);
      const text = utf8ToText(bytes);
      return crLf ? text.replace(/\r\n/g, "\n") : text;
    }

    // The bytes of the editor's text, and how many of its characters had
    // none (in code page 437; in UTF-8 every character has its bytes).
    function toBytes(text, codePage, crLf) {
      if (codePage !== "utf-8") return textToCp437(text, crLf);
      return { bytes: textToUtf8(crLf ? text.replace(/\n/g, "\r\n") : text), unknown: 0 };
    }

    // base64url, for links and the script kept in the browser.
    function toBase64Url(bytes) {
      const pieces = [];
      for (let at = 0; at < bytes.length; at += 0x8000) {
        pieces.push(String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000)));
      }
      return btoa(pieces.join("")).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
    }

    return { screenGlyphs, editorGlyphs, byteOfCode, endsLinesWithCrLf, toText, toBytes, toBase64Url };
  }

  const coding = scriptCoding();
  const { screenGlyphs, editorGlyphs, byteOfCode, endsLinesWithCrLf } = coding;

  // The code page the script's bytes are read in, "437" or "utf-8": in
  // UTF-8 the editor holds the text the bytes encode, and a run's screen
  // shows UTF-8.
  let codePage = "437";
  const codePages = ["437", "utf-8"];
  const utf8Encoder = new TextEncoder();

  const bytesToEditorText = (bytes, crLf) => coding.toText(bytes, codePage, crLf);

  // Characters of the last text made bytes that had none, each made "?".
  let unknownCharacters = 0;

  function editorTextToBytes(text, crLf) {
    const made = coding.toBytes(text, codePage, crLf);
    unknownCharacters = made.unknown;
    return made.bytes;
  }

  const toBase64Url = coding.toBase64Url;

  // ---- base64url, read back ----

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
  const embedded = /(^#|&)embed=1(&|$)/.test(location.hash);
  const body = document.body;
  const screen = element("screen");
  const screenKeys = element("screen-keys");
  const status = element("status");
  const runButton = element("run");
  const stopButton = element("stop");
  const stepButton = element("step");
  const fileInfo = element("file-info");
  const findingsList = element("findings");
  const shareBox = element("share-link");
  const notice = element("notice");

  // The script's bytes, made again after an edit by the checker's worker
  // once typing pauses, or from the editor's text when they are needed
  // before that, so that a key typed into a long script costs no more than
  // into a short one. `base64` is theirs in base64url, when made. `changed`
  // says that the text was typed into since it was opened, and `example`
  // names the bundled example it was opened from.
  const script = { bytes: new Uint8Array(0), base64: null, crLf: false, name: "script.zopl", edited: false,
    changed: false, example: null };

  function scriptBytes() {
    if (script.edited) {
      script.bytes = editorTextToBytes(editor.text(), script.crLf);
      script.base64 = null;
      script.edited = false;
    }
    return script.bytes;
  }

  function scriptBase64() {
    const bytes = scriptBytes();
    if (script.base64 === null) script.base64 = toBase64Url(bytes);
    return script.base64;
  }

  function showNotice(text) {
    notice.textContent = text;
    notice.hidden = text === "";
  }

  // The size is that of the bytes last made: after an edit, until the
  // checker has made them again once typing pauses. The editor ends a line at
  // each line feed, as the bytes do.
  function describeScript() {
    const lines = editor.lineCount() - (editor.lastLineEmpty() ? 1 : 0);
    fileInfo.textContent = `${script.name}: ${script.bytes.length} bytes, ${lines} lines, ` +
      (script.crLf ? "CR LF line ends" : "LF line ends") +
      (codePage === "utf-8" ? ", UTF-8" : "") +
      (unknownCharacters > 0 ? `; ${unknownCharacters} characters with no byte in code page 437 run and save as ?` : "");
  }

  // from.codePage, when given, is the code page the bytes are read in.
  function setScript(bytes, name, from = {}) {
    if (from.codePage) showCodePage(from.codePage);
    script.bytes = bytes;
    script.base64 = null;
    script.crLf = endsLinesWithCrLf(bytes);
    script.edited = false;
    script.changed = Boolean(from.changed);
    script.example = from.example || null;
    unknownCharacters = 0;
    if (name) script.name = name;
    findings = noFindings;
    showBytes(bytes);
    showNames();
  }

  // The editor's text replaced as one edit, which Undo takes back (an example
  // chosen over an edit loses nothing), and checked at once: the checker is
  // given the bytes, which are quicker to hand over than their text.
  function showBytes(bytes) {
    editor.setText(bytesToEditorText(bytes, script.crLf));
    sendWhole({ bytes });
    keepSoon();
  }

  const codePageMenu = element("code-page");

  function showCodePage(page) {
    codePage = codePages.includes(page) ? page : "437";
    codePageMenu.value = codePage;
    body.dataset.codePage = codePage;
  }
  showCodePage(codePage);

  // Another code page reads the same bytes: the editor shows them as it reads them.
  function chooseCodePage(page) {
    const bytes = scriptBytes();
    showCodePage(page);
    unknownCharacters = 0;
    showBytes(bytes);
    describeScript();
    if (!shareArea.hidden) showLink();
  }

  function scriptEdited(update) {
    // The page's own replacing of the text is no edit.
    if (update.transactions.some((transaction) => transaction.isUserEvent("set"))) return;
    script.edited = true;
    editSent(update.changes);
    if (!script.changed) {
      script.changed = true;
      showNames();
      // A link read before the edit would bring back the text as it was.
      if (location.hash) history.replaceState(null, "", location.pathname + location.search);
    }
    keepSoon();
    checkSoon();
  }

  // What is typed or pasted into the editor becomes bytes of code page 437:
  // a control character its byte (shown as that byte's glyph), a character
  // with no byte refused, with a notice that names it. (A composition cannot
  // be refused as it is typed; what of it has no byte is counted when the
  // bytes are made.)
  function keepText(text) {
    // In UTF-8 every character has its bytes.
    if (codePage === "utf-8") return { kept: text.replace(/\r\n?/g, "\n"), refused: [] };
    let kept = "";
    const refused = [];
    for (const character of text) {
      const code = character.codePointAt(0);
      if (character === "\n" || character === "\t") kept += character;
      else if (character === "\r") continue;
      else if (code < 0x20 || code === 0x7f) kept += editorGlyphs[code];
      else if (code < 0x10000 && byteOfCode[code] >= 0) kept += character;
      else refused.push(character);
    }
    return { kept, refused };
  }

  function refusedCharacters(refused) {
    const shown = [...new Set(refused)].slice(0, 20).join(" ");
    showNotice(`Left out ${refused.length} character${refused.length === 1 ? "" : "s"} with no byte in ` +
      `code page 437: ${shown}`);
  }

  // The editor (web/editor/editor.mjs, CodeMirror): line numbers, undo,
  // search, the findings and zopl's colours.
  const editor = zoplEditor.create(element("editor"), {
    keepText, onChange: scriptEdited, onRefused: refusedCharacters, label: "Script",
  });

  // ---- line numbers and the checker's findings ----

  // The findings of the last check: the bytes of their messages, and for
  // each line with any, where its messages lie in them. A message is made
  // a text only when it is shown, so that a script with a finding on every
  // one of its 100,000 lines is checked in some tens of milliseconds.
  const noFindings = { bytes: new Uint8Array(0), count: 0, byLine: new Map() };
  let findings = noFindings;

  function messagesOf(line) {
    const spans = findings.byLine.get(line);
    if (!spans) return null;
    const messages = [];
    for (let at = 0; at < spans.length; at += 2) {
      messages.push(bytesToEditorText(findings.bytes.subarray(spans[at], spans[at + 1]), false));
    }
    return messages;
  }

  // ---- the checker, in a worker of its own ----

  // The checker's side: a copy of the editor's text, kept by the edits sent
  // to it, the latest of it made bytes, checked by zopl's checker (zoplCheck)
  // and put in base64url (up to `base64UpTo` bytes, or when asked), each
  // answer for the text of one version. It uses nothing from around it: the
  // worker's source is this function's own, with scriptCoding's and
  // zopl.js's. `reply(answer, moved)` hands an answer over, `moved` the
  // buffers it gives up.
  function checkerSide(coding, zoplLoading, reply) {
    let text = "";
    let codePage = "437";
    let crLf = false;
    let version = 0;
    let base64UpTo = 0;
    let zopl = null;
    let due = false;

    // A change set's JSON: a number keeps that many units of the text, [n]
    // deletes n, [n, line, ...] puts the lines (joined by line feeds) in
    // place of n.
    function edit(changes) {
      const parts = [];
      let at = 0;
      for (const change of changes) {
        if (typeof change === "number") {
          parts.push(text.slice(at, at + change));
          at += change;
          continue;
        }
        at += change[0];
        if (change.length > 1) parts.push(change.slice(1).join("\n"));
      }
      parts.push(text.slice(at));
      text = parts.join("");
    }

    function check() {
      due = false;
      if (!zopl) return;
      const started = performance.now();
      const made = coding.toBytes(text, codePage, crLf);
      const at = zopl._malloc(Math.max(made.bytes.length, 1));
      zopl.HEAPU8.set(made.bytes, at);
      const found = zopl._zoplCheck(at, made.bytes.length);
      zopl._free(at);
      const findings = zopl.HEAPU8.slice(found, zopl.HEAPU8.indexOf(0, found));
      const base64 = made.bytes.length <= base64UpTo ? coding.toBase64Url(made.bytes) : null;
      reply({ version, bytes: made.bytes, unknown: made.unknown, findings, base64,
        milliseconds: performance.now() - started }, [made.bytes.buffer, findings.buffer]);
    }

    zoplLoading.then((module) => {
      zopl = module;
      if (version > 0) check();
    }, (error) => reply({ failed: String(error) }, []));

    // Edits that come while a check runs wait for it; the text after the
    // last of them is checked next, once.
    return (message) => {
      if (message.base64Of !== undefined) {
        // Asked for a text too long to be put in base64 with every check.
        if (message.base64Of === version) {
          reply({ version, base64: coding.toBase64Url(coding.toBytes(text, codePage, crLf).bytes) }, []);
        }
        return;
      }
      if (message.changes) {
        edit(message.changes);
      } else {
        ({ codePage, crLf } = message);
        text = message.text !== undefined ? message.text : coding.toText(message.bytes, codePage, crLf);
      }
      ({ version, base64UpTo } = message);
      if (!due) {
        due = true;
        setTimeout(check, 0);
      }
    };
  }

  // The worker runs the zopl.js the page has loaded, from its source, so
  // that it needs no file of its own and works from file:// too. Where no
  // worker can be made, or it fails, the same side checks on the page's thread.
  function startChecker() {
    const source = `var _scriptDir;\nvar createZoplModule = ${createZoplModule.toString()};\n` +
      `(function () {\n"use strict";\nconst checker = (${checkerSide})((${scriptCoding})(), createZoplModule(), ` +
      `(answer, moved) => postMessage(answer, moved));\nonmessage = (event) => checker(event.data);\n})();\n`;
    try {
      const worker = new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
      body.dataset.checker = "worker";
      worker.onmessage = (event) => checked(event.data);
      worker.onerror = (event) => {
        event.preventDefault();
        checkerFailed();
      };
      return (message) => worker.postMessage(message);
    } catch (error) {
      return checkOnPage();
    }
  }

  function checkOnPage() {
    body.dataset.checker = "page";
    const side = checkerSide(coding, loading, (answer) => setTimeout(() => checked(answer), 0));
    return (message) => side(message);
  }

  let sendToChecker = null;
  // One more at each change of the editor's text; an answer for another is
  // left, as the text it was for is gone.
  let textVersion = 0;
  // The edits not yet sent, as one change set, or the whole text when one
  // of them is long (an Undo of a script replaced, say).
  let unsentEdits = null;
  const longEdit = 1 << 16;

  // A link's script comes in base64 with each answer; a longer one's, to be
  // kept in the browser, only when asked for (once typing has paused).
  function checkerMessage(more) {
    return { version: textVersion, base64UpTo: largestLinkScript, ...more };
  }

  // The script whole, as { bytes } or { text }.
  function sendWhole(whole) {
    clearTimeout(checkTimer);
    unsentEdits = null;
    textVersion++;
    sendToChecker(checkerMessage({ ...whole, codePage, crLf: script.crLf }));
  }

  function editSent(changes) {
    textVersion++;
    let inserted = 0;
    changes.iterChanges((fromA, toA, fromB, toB, text) => (inserted += text.length));
    if (unsentEdits === "all" || inserted > longEdit) unsentEdits = "all";
    else unsentEdits = unsentEdits ? unsentEdits.compose(changes) : changes;
    checkSoon();
  }

  function checkerFailed() {
    sendToChecker = checkOnPage();
    sendWhole({ text: editor.text() });
  }

  // The checker runs after a pause in typing, which grows with the time the
  // last check took, so that a long script is not checked after every key.
  let checkTimer = 0;
  let lastCheckMilliseconds = 0;
  let findingsMilliseconds = 0;
  let checkCount = 0;
  function checkSoon() {
    clearTimeout(checkTimer);
    checkTimer = setTimeout(() => {
      if (unsentEdits === "all") sendToChecker(checkerMessage({ text: editor.text(), codePage, crLf: script.crLf }));
      else if (unsentEdits) sendToChecker(checkerMessage({ changes: unsentEdits.toJSON() }));
      unsentEdits = null;
    }, 150 + Math.min(2000, 5 * lastCheckMilliseconds));
  }

  // An answer for the text as it stands: its bytes, findings and base64,
  // and the copy in the browser and the link made of them.
  function checked(answer) {
    if (answer.failed) {
      if (body.dataset.checker !== "page") checkerFailed();
      return;
    }
    if (answer.findings === undefined) {
      if (answer.version === textVersion && !script.edited) {
        script.base64 = answer.base64;
        if (keepWanted) keep();
      }
      return;
    }
    lastCheckMilliseconds = answer.milliseconds;
    if (answer.version !== textVersion) return;
    const started = performance.now();
    script.bytes = answer.bytes;
    script.base64 = answer.base64;
    script.edited = false;
    unknownCharacters = answer.unknown;
    showFindings(answer.findings);
    describeScript();
    if (keepWanted) keepWhenEncoded();
    if (!shareArea.hidden) showLink();
    findingsMilliseconds = performance.now() - started;
    body.dataset.checks = String(++checkCount);
  }

  // The list under the editor names this many findings at most; the marks
  // beside the lines show all of them.
  const findingsListed = 100;

  // The checker's findings, beside their lines and listed under the editor.
  function showFindings(bytes) {
    findings = readFindings(bytes);
    const items = [];
    for (const [line, spans] of findings.byLine) {
      for (let at = 0; at < spans.length && items.length < findingsListed; at += 2) {
        const item = document.createElement("li");
        const button = document.createElement("button");
        button.type = "button";
        button.textContent = `line ${line}: ` +
          bytesToEditorText(findings.bytes.subarray(spans[at], spans[at + 1]), false);
        button.addEventListener("click", () => goToLine(line));
        item.append(button);
        items.push(item);
      }
      if (items.length === findingsListed) break;
    }
    if (findings.count > items.length) {
      const more = document.createElement("li");
      more.className = "more";
      more.textContent = `and ${findings.count - items.length} more, marked beside their lines`;
      items.push(more);
    }
    findingsList.replaceChildren(...items);
    editor.setFindings(findings.byLine, messagesOf);
  }

  // zoplCheck's "LINE<tab>MESSAGE<line feed>" lines.
  function readFindings(bytes) {
    const byLine = new Map();
    let count = 0;
    for (let start = 0; start < bytes.length;) {
      let end = bytes.indexOf(0x0a, start);
      if (end === -1) end = bytes.length;
      let line = 0;
      let at = start;
      for (; at < end && bytes[at] >= 0x30 && bytes[at] <= 0x39; at++) line = 10 * line + bytes[at] - 0x30;
      if (at < end && bytes[at] === 0x09) {
        if (!byLine.has(line)) byLine.set(line, []);
        byLine.get(line).push(at + 1, end);
        count++;
      }
      start = end + 1;
    }
    return { bytes, count, byLine };
  }

  // Brings a line into view and marks it (0 for none), without the focus.
  function showLine(line) {
    editor.markLine(line);
  }

  function goToLine(line) {
    editor.selectLine(line);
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

  // The bytes of a zero-terminated text of zopl.js's, copied.
  function readBytes(at) {
    return zopl.HEAPU8.slice(at, zopl.HEAPU8.indexOf(0, at));
  }

  // ---- the screen ----

  const rowsView = element("rows");
  const transcript = element("transcript");
  const rows = [];
  const drawnRows = [];
  for (let row = 0; row < height; row++) {
    const line = document.createElement("div");
    line.className = "row";
    rowsView.append(line);
    rows.push(line);
    drawnRows.push(null);
  }

  // ---- the scrollback ----

  // The rows that scrolled off the screen, above it: as many as zopl.js
  // keeps, the oldest going first. Each is its text, trailing blanks dropped.
  let scrolledShown = 0;

  // The code page of the run under way or the last one: its screen's cells
  // are drawn from their code points in UTF-8.
  let runCodePage = "437";

  // A cell's character: its byte's glyph in 437, the character printed in
  // UTF-8 (none in the right half of a wide one).
  function cellText(cells, codes, at) {
    if (runCodePage !== "utf-8") return screenGlyphs[cells[2 * at]];
    const code = codes[at];
    return code === 0 ? "" : String.fromCodePoint(code);
  }

  function cellCodes(address, count) {
    return new Uint32Array(zopl.HEAPU8.buffer, address, count);
  }

  // A row of the scrollback in 437 is made from its glyphs' UTF-16 units in
  // one call: a run that ends with ten thousand rows to show makes them all.
  const screenCodes = Uint16Array.from(screenGlyphs, (glyph) => glyph.charCodeAt(0));
  const rowUnits = new Uint16Array(width);

  function rowText(cells, codes) {
    if (runCodePage !== "utf-8") {
      for (let at = 0; at < width; at++) rowUnits[at] = screenCodes[cells[2 * at]];
      return String.fromCharCode.apply(null, rowUnits).trimEnd();
    }
    let text = "";
    for (let at = 0; 2 * at < cells.length; at++) text += cellText(cells, codes, at);
    return text.trimEnd();
  }

  // The scrollback is laid out as blocks, one for each time rows are taken,
  // each holding its rows as lines of text: ten thousand rows as one
  // element lay out in a fraction of the time of ten thousand elements.
  // keptRows holds the text of every row shown, oldest first.
  let keptRows = [];
  let blocks = [];

  function drawTranscript() {
    const count = zopl._zoplTakeScrolledRows();
    if (count === 0) return;
    const limit = zopl._zoplScrollbackRows();
    const cells = zopl.HEAPU8.subarray(zopl._zoplScrolledCells(), zopl._zoplScrolledCells() + 2 * width * count);
    const codes = cellCodes(zopl._zoplScrolledCodes(), width * count);
    const added = [];
    for (let row = Math.max(0, count - limit); row < count; row++) {
      added.push(rowText(cells.subarray(2 * width * row, 2 * width * (row + 1)),
        codes.subarray(width * row, width * (row + 1))));
    }
    if (count >= limit) {
      transcript.replaceChildren();
      keptRows = [];
      blocks = [];
    }
    const block = document.createElement("div");
    block.className = "lines";
    fillBlock(block, added);
    transcript.append(block);
    blocks.push({ element: block, count: added.length });
    keptRows = keptRows.concat(added);
    const extra = keptRows.length - limit;
    if (extra > 0) cutOldest(extra);
    scrolledShown += count;
    showNewest();
  }

  // A block's text: its rows a line each; a line break at its end makes no
  // line of its own, so one more keeps a blank last row.
  function fillBlock(block, lines) {
    const text = lines.join("\n");
    block.textContent = lines[lines.length - 1] === "" ? text + "\n" : text;
    block.style.containIntrinsicSize = `auto ${1.2 * lines.length}em`;
  }

  // The oldest rows go in one cut: whole blocks, then the rest of the first.
  function cutOldest(extra) {
    keptRows = keptRows.slice(extra);
    let gone = 0;
    while (gone + blocks[0].count <= extra) {
      gone += blocks[0].count;
      blocks.shift().element.remove();
    }
    if (gone < extra) {
      blocks[0].count -= extra - gone;
      fillBlock(blocks[0].element, keptRows.slice(0, blocks[0].count));
    }
  }

  // The console shows its newest rows unless the user has scrolled back
  // (a scroll of the page's own, or a change of size, is no such sign).
  let followOutput = true;
  let ownScroll = false;
  function showNewest() {
    if (!followOutput || screen.scrollTop >= screen.scrollHeight - screen.clientHeight) return;
    ownScroll = true;
    screen.scrollTop = screen.scrollHeight;
  }
  screen.addEventListener("scroll", () => {
    if (ownScroll) {
      ownScroll = false;
      return;
    }
    followOutput = screen.scrollHeight - screen.scrollTop - screen.clientHeight < 8;
  });
  new ResizeObserver(showNewest).observe(screen);

  function clearTranscript() {
    transcript.replaceChildren();
    keptRows = [];
    blocks = [];
    scrolledShown = 0;
    followOutput = true;
  }

  // The rows of the scrollback and the screen as text, without the blanks
  // after each row nor the blank rows after the last that holds anything.
  function consoleText() {
    const lines = keptRows
      .concat(rows.map((row) => row.textContent.trimEnd()));
    while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
    return lines.join("\n") + (lines.length > 0 ? "\n" : "");
  }

  // What is selected in the console, its rows' trailing blanks left out.
  function tidySelection(text) {
    return text.split("\n").map((line) => line.trimEnd()).join("\n").replace(/\n+$/, "\n");
  }

  screen.addEventListener("copy", (event) => {
    const selected = String(document.getSelection());
    if (selected === "" || !event.clipboardData) return;
    event.preventDefault();
    event.clipboardData.setData("text/plain", tidySelection(selected));
  });

  // The clipboard's own call where the page may use it (a secure page), the
  // older copy of a selection elsewhere (file://).
  async function copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (error) {
      const holder = document.createElement("textarea");
      holder.value = text;
      holder.className = "visually-hidden";
      document.body.append(holder);
      holder.select();
      try {
        return document.execCommand("copy");
      } catch (failed) {
        return false;
      } finally {
        holder.remove();
      }
    }
  }

  function selectConsoleText() {
    const range = document.createRange();
    range.setStartBefore(transcript);
    range.setEndAfter(rowsView);
    const selection = document.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  }

  const copyButton = element("copy");
  copyButton.addEventListener("click", async () => {
    const text = consoleText();
    copyButton.dataset.copied = text;
    copyButton.textContent = (await copyText(text)) ? "Copied" : "Not copied";
    setTimeout(() => (copyButton.textContent = "Copy output"), 3000);
  });

  // ---- what a screen reader is told ----

  // When a run waits or ends, the rows written since the last time it was
  // told, the last few of them; a run of many lines is not read line by line.
  const announce = element("announce");
  const announcedRows = 10;
  let announcedAt = { scrolled: 0, row: 0 };

  function announceOutput() {
    const scrolledNow = scrolledShown;
    const cursorRow = zopl._zoplCursorRow();
    const fromScrolled = keptRows.slice(Math.max(0, keptRows.length - (scrolledNow - announcedAt.scrolled)));
    const firstRow = Math.max(0, announcedAt.row - (scrolledNow - announcedAt.scrolled));
    const fromScreen = rows.slice(firstRow, cursorRow + 1).map((row) => row.textContent.trimEnd());
    const lines = fromScrolled.concat(fromScreen).filter((line) => line !== "").slice(-announcedRows);
    announcedAt = { scrolled: scrolledNow, row: cursorRow };
    if (lines.length > 0) announce.textContent = lines.join("\n");
  }

  // Each row as runs of cells in one attribute; the cursor's cell is a run
  // of its own. A row is drawn again only when it has changed.
  // While lines run, the scrollback is drawn twice a second: the rows a
  // print loop pushes off the screen come by the thousand between frames.
  let transcriptAt = 0;

  function drawScreen(whole = true) {
    if (!zopl) return;
    const now = performance.now();
    if (running() && now - variablesAt > 250) showVariables();
    if (whole || now - transcriptAt > 500) {
      transcriptAt = now;
      drawTranscript();
    }
    placeScreenKeys();
    const cells = zopl.HEAPU8.subarray(zopl._zoplCells(), zopl._zoplCells() + 2 * width * height);
    const codes = cellCodes(zopl._zoplCellCodes(), width * height);
    const cursorRow = zopl._zoplCursorVisible() ? zopl._zoplCursorRow() : -1;
    const cursorColumn = zopl._zoplCursorColumn();
    for (let row = 0; row < height; row++) {
      const rowCells = cells.subarray(2 * width * row, 2 * width * (row + 1));
      const rowCodes = codes.subarray(width * row, width * (row + 1));
      const cursorAt = row === cursorRow ? cursorColumn : -1;
      const drawn = String.fromCharCode.apply(null, rowCells) + cursorAt + runCodePage +
        (runCodePage === "utf-8" ? String.fromCodePoint.apply(null, rowCodes) : "");
      if (drawn === drawnRows[row]) continue;
      drawnRows[row] = drawn;
      rows[row].replaceChildren(...rowRuns(rowCells, rowCodes, cursorAt));
    }
  }

  // The keys' text area follows the cursor, so that a phone shows its
  // keyboard's suggestions and a composition where the text goes.
  function placeScreenKeys() {
    const row = rows[Math.min(height - 1, Math.max(0, zopl._zoplCursorRow()))];
    const cellWidth = row.getBoundingClientRect().width / width;
    screenKeys.style.top = `${row.offsetTop}px`;
    screenKeys.style.left = `${row.offsetLeft + zopl._zoplCursorColumn() * cellWidth}px`;
  }

  function rowRuns(rowCells, rowCodes, cursorAt) {
    const runs = [];
    let column = 0;
    while (column < width) {
      const attribute = rowCells[2 * column + 1];
      let end = column + 1;
      if (column !== cursorAt) {
        while (end < width && end !== cursorAt && rowCells[2 * end + 1] === attribute) end++;
      }
      let text = "";
      for (let at = column; at < end; at++) text += cellText(rowCells, rowCodes, at);
      const run = document.createElement("span");
      run.className = `f${attribute & 15} b${attribute >> 4}` + (column === cursorAt ? " cursor" : "");
      run.textContent = text;
      runs.push(run);
      column = end;
    }
    return runs;
  }

  // ---- running ----

  // The states zoplAdvance reports, zopl::RunState's numbers.
  const ranLine = 0;
  const waitingForKey = 1;
  const waitingForEntry = 2;
  const sleeping = 3;
  // How a run that is over ended: body's data-state then.
  const endings = ["", "", "", "", "finished", "stopped", "variableLimit", "textLimit"];
  // What a waiting run waits for: body's data-waiting then.
  const waits = { [waitingForKey]: "key", [waitingForEntry]: "entry", [sleeping]: "time" };

  // The milliseconds of a slice that go to the script; between two slices
  // the page answers clicks and keys.
  const sliceMilliseconds = 10;

  // Slices are tasks of their own, posted through a message channel: a
  // browser clamps chained timers and stops animation frames in a tab in the
  // background, and neither may hold a run up. Frames only draw.
  const slices = new MessageChannel();
  let sliceQueued = false;
  let frameRequest = 0;
  let wakeTimer = 0;
  let countdownTimer = 0;
  let runCount = 0;
  let sliceCount = 0;
  // Milliseconds from the page's loading: the last run's start and end, and
  // the end of the first slice that ran a line; and the milliseconds of the
  // last run's slices (the rest of its time went to the page and the browser).
  const timings = { runStart: null, runEnd: null, firstLine: null, busy: 0 };

  const running = () => body.dataset.state === "running";

  function setState(state) {
    body.dataset.state = state;
    delete body.dataset.waiting;
    runButton.disabled = state === "loading";
    stepButton.disabled = state === "loading";
    stopButton.disabled = state !== "running";
    if (state !== "running") {
      paused = false;
      stepping = false;
      runButton.textContent = "Run";
      showLine(0);
    }
  }

  // ---- the variables ----

  // Every declared name and its value as print shows it, the newest first
  // (a name declared twice is there twice, the one in use on top). Shown
  // when the run pauses, waits or ends, and once a quarter second while
  // lines run; a long list shows its first thousand.
  const variablesBody = element("variables").tBodies[0];
  const variablesCount = element("variables-count");
  const variablesShown = 1000;
  let variablesAt = 0;

  function showVariables() {
    if (!zopl) return;
    variablesAt = performance.now();
    const lines = readBytes(zopl._zoplVariables());
    const rowsShown = [];
    let count = 0;
    for (let start = 0; start < lines.length; count++) {
      let end = lines.indexOf(0x0a, start);
      if (end === -1) end = lines.length;
      if (rowsShown.length < variablesShown) {
        const tab = lines.indexOf(0x09, start);
        const row = document.createElement("tr");
        const name = document.createElement("td");
        name.textContent = bytesToEditorText(lines.subarray(start, tab), false);
        const value = document.createElement("td");
        value.textContent = bytesToEditorText(lines.subarray(tab + 1, end), false);
        row.append(name, value);
        rowsShown.push(row);
      }
      start = end + 1;
    }
    variablesBody.replaceChildren(...rowsShown);
    variablesCount.textContent = count > variablesShown ? `(${count}, the newest ${variablesShown} shown)`
      : `(${count})`;
  }

  // Step mode: each slice runs up to the end of one line with a statement,
  // then the run waits for Step (the next line) or Run (on to the end).
  let stepping = false;
  let paused = false;
  // The line about to run while paused: marked in the editor.
  let nextLine = 0;

  function startRun(inSteps = false) {
    if (!zopl) return;
    if (paused && !inSteps) {
      goOn(false);
      return;
    }
    stopRun();
    stepping = inSteps === true;
    runCodePage = codePage;
    zopl._zoplSetCodePage(codePage === "utf-8" ? 1 : 0);
    withBytes(scriptBytes(), (at, size) => zopl._zoplStart(at, size));
    runCount++;
    body.dataset.runs = String(runCount);
    timings.runStart = performance.now();
    timings.runEnd = null;
    timings.busy = 0;
    sliceCount = 0;
    announcedAt = { scrolled: 0, row: 0 };
    clearTranscript();
    setState("running");
    status.textContent = "running";
    drawScreen();
    showVariables();
    // What is typed now goes to the script.
    screenKeys.focus({ preventScroll: true });
    if (stepping) pause(1);
    else carryOn();
  }

  // Paused before a line: it is marked, and so are the variables as they stand.
  function pause(line) {
    paused = true;
    nextLine = line;
    body.dataset.waiting = "step";
    status.textContent = `before line ${line}: Step runs it, Run goes on to the end`;
    runButton.textContent = "Run on";
    showLine(line);
    showVariables();
  }

  // Step: the next line (a run in steps starts when none is under way);
  // Run: on to the end.
  function goOn(inSteps) {
    if (!running()) {
      startRun(inSteps);
      return;
    }
    stepping = inSteps;
    if (!paused) return;
    paused = false;
    nextLine = 0;
    runButton.textContent = "Run";
    showLine(0);
    delete body.dataset.waiting;
    carryOn();
  }

  function carryOn() {
    clearTimeout(wakeTimer);
    wakeTimer = 0;
    stopCountdown();
    if (paused || sliceQueued) return;
    sliceQueued = true;
    slices.port2.postMessage(null);
  }
  slices.port1.onmessage = () => {
    sliceQueued = false;
    slice();
  };

  // While lines run, the screen is drawn once a frame at most.
  function drawSoon() {
    if (!frameRequest) {
      frameRequest = requestAnimationFrame(() => {
        frameRequest = 0;
        drawScreen(false);
      });
    }
  }

  function drawNow() {
    cancelAnimationFrame(frameRequest);
    frameRequest = 0;
    drawScreen();
  }

  // The status of a wait with a time counts down, tenth by tenth.
  function startCountdown(state) {
    stopCountdown();
    countdownTimer = setInterval(() => {
      if (running()) status.textContent = `line ${zopl._zoplLineNumber()}: ` + waitingText(state);
    }, 100);
  }

  function stopCountdown() {
    clearInterval(countdownTimer);
    countdownTimer = 0;
  }

  function slice() {
    if (!running()) return;
    const sliceStart = performance.now();
    let state;
    try {
      state = stepping ? zopl._zoplStep(sliceMilliseconds) : zopl._zoplAdvance(sliceMilliseconds);
    } catch (error) {
      // The module has stopped (out of memory, say) and cannot be used again.
      body.dataset.state = "broken";
      status.textContent = `zopl stopped with an error: ${error.message}; reload the page`;
      runButton.disabled = stopButton.disabled = true;
      return;
    }
    if (state === ranLine) {
      drawSoon();
    } else {
      drawNow();
      announceOutput();
    }
    timings.busy += performance.now() - sliceStart;
    body.dataset.slices = String(++sliceCount);
    const line = zopl._zoplLineNumber();
    if (timings.firstLine === null && (line > 1 || state !== ranLine)) {
      timings.firstLine = performance.now();
    }
    if (endings[state]) {
      endRun(endings[state]);
      return;
    }
    if (state === ranLine && stepping) {
      drawNow();
      pause(zopl._zoplToldLine() + 1);
      return;
    }
    if (state === ranLine) {
      delete body.dataset.waiting;
      status.textContent = `running: line ${line}`;
      carryOn();
      return;
    }
    showVariables();
    body.dataset.waiting = waits[state];
    // A step that reached an entry or a wait for a key hands it the keys.
    if ((state === waitingForEntry || state === waitingForKey) && document.activeElement === stepButton) {
      screenKeys.focus({ preventScroll: true });
    }
    status.textContent = `line ${line}: ` + waitingText(state);
    // A key carries on an entry or a wait for a key (the key handler asks
    // for the next slice); a time ends a sleep, and a wait for a key too
    // when it has one.
    const wakeTime = zopl._zoplWakeTime();
    if (wakeTime >= 0) {
      wakeTimer = setTimeout(carryOn, Math.max(0, Math.ceil(wakeTime - performance.now())));
      startCountdown(state);
    }
  }

  function waitingText(state) {
    const seconds = () => `${Math.max(0, (zopl._zoplWakeTime() - performance.now()) / 1000).toFixed(1)} s`;
    if (state === waitingForEntry) return "waiting for an entry: type into the screen, Enter ends it";
    if (state === sleeping) return `waiting for ${seconds()}`;
    if (zopl._zoplWakeTime() >= 0) return `waiting for a key, or for ${seconds()}`;
    return "waiting for a key: press one in the screen";
  }

  function endRun(state) {
    timings.runEnd = performance.now();
    const seconds = (timings.runEnd - timings.runStart) / 1000;
    const line = zopl._zoplLineNumber();
    stopCountdown();
    const onStop = document.activeElement === stopButton;
    setState(state);
    // Not on a button that can no longer be pressed.
    if (onStop) runButton.focus();
    drawNow();
    announceOutput();
    showVariables();
    const how = { finished: "finished", stopped: "stopped",
      variableLimit: "ended: too many variables", textLimit: "ended: too much text" }[state];
    status.textContent = `${how} at line ${line} after ${seconds.toFixed(2)} s`;
  }

  // Ends the run at once, inside a wait or an entry too.
  function stopRun() {
    if (!running()) return;
    clearTimeout(wakeTimer);
    wakeTimer = 0;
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

  function typeByte(byte) {
    withBytes(Uint8Array.of(byte), (at, size) => zopl._zoplTypeText(at, size));
  }

  // In UTF-8 a character is typed as its bytes.
  function typeCharacter(character) {
    withBytes(utf8Encoder.encode(character), (at, size) => zopl._zoplTypeText(at, size));
  }

  // Until the next slice has taken the keys, the run is not known to wait.
  function keysTyped() {
    delete body.dataset.waiting;
    carryOn();
  }

  // Escape is the script's key (its line editor empties an entry with it),
  // and so is Tab; Escape and then Tab or Shift+Tab leaves the screen, as in
  // the editor. With no run under way Escape leaves at once.
  let leaving = false;

  // Keys go to the run whatever it is doing: typed ahead while lines run,
  // they wait in its keyboard buffer for the next entry or wait. The screen's
  // keys arrive in a small text area at the cursor, which is what a phone
  // opens its on-screen keyboard for.
  screenKeys.addEventListener("keydown", (event) => {
    const wasLeaving = leaving;
    leaving = false;
    if (event.isComposing) return;
    const command = event.ctrlKey || event.metaKey;
    if (command && event.key.toLowerCase() === "c" && !event.altKey && !event.shiftKey) {
      // Ctrl+C stops the run, as a terminal ends its program; with text
      // selected it copies, as in a terminal window.
      if (String(document.getSelection()).length > 0) return;
      event.preventDefault();
      stopRun();
      return;
    }
    if (command && event.key.toLowerCase() === "a" && !event.altKey) {
      event.preventDefault();
      selectConsoleText();
      return;
    }
    if (event.key === "Tab" && wasLeaving) return;
    if (!running()) {
      if (event.key === "Escape") {
        event.preventDefault();
        runButton.focus();
      }
      return;
    }
    if (command || event.altKey) return;
    if (event.key in keyNumbers) {
      zopl._zoplPressKey(keyNumbers[event.key]);
      leaving = event.key === "Escape";
    } else if ([...event.key].length === 1 && runCodePage === "utf-8") {
      typeCharacter(event.key);
    } else if ([...event.key].length === 1 && byteOfGlyph.has(event.key)) {
      typeByte(byteOfGlyph.get(event.key));
    } else {
      // An on-screen keyboard or a composition gives its text as input.
      return;
    }
    event.preventDefault();
    keysTyped();
  });

  // What arrives as input - an on-screen keyboard's letters, a composed
  // character, a paste - is typed as keys, each character its byte; a line
  // end is Enter. A character with no byte is left out, with a word.
  function typeInto(text) {
    let dropped = 0;
    for (const character of text.replace(/\r\n?/g, "\n")) {
      if (character === "\n") zopl._zoplPressKey(keyNumbers.Enter);
      else if (character === "\t") zopl._zoplPressKey(keyNumbers.Tab);
      else if (runCodePage === "utf-8") typeCharacter(character);
      else if (byteOfGlyph.has(character)) typeByte(byteOfGlyph.get(character));
      else dropped++;
    }
    if (dropped > 0) showNotice(`${dropped} typed character${dropped === 1 ? " has" : "s have"} no byte in code page 437 and ${dropped === 1 ? "was" : "were"} left out.`);
    keysTyped();
  }

  screenKeys.addEventListener("input", (event) => {
    if (event.isComposing) return;
    const text = screenKeys.value;
    screenKeys.value = "";
    if (running() && text !== "") typeInto(text);
  });
  screenKeys.addEventListener("compositionend", () => {
    const text = screenKeys.value;
    screenKeys.value = "";
    if (running() && text !== "") typeInto(text);
  });
  screenKeys.addEventListener("paste", (event) => {
    event.preventDefault();
    const text = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
    if (running() && text !== "") typeInto(text);
  });

  // A click in the screen that selects nothing puts the keys there.
  screen.addEventListener("mouseup", () => {
    if (String(document.getSelection()).length === 0) screenKeys.focus({ preventScroll: true });
  });

  // Ctrl+Enter or Cmd+Enter runs the script, wherever the focus is.
  document.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey) && !event.altKey && zopl) {
      event.preventDefault();
      startRun();
    }
  }, true);

  // ---- files, examples and links ----

  const examples = element("examples");
  const bundled = typeof zoplExamples === "undefined" ? [] : zoplExamples;
  // The script's own name in the menu while it is not an example as it came.
  const ownOption = document.createElement("option");
  ownOption.value = "";
  examples.append(ownOption);
  for (const [name] of bundled) {
    const option = document.createElement("option");
    option.value = name;
    option.textContent = name;
    examples.append(option);
  }

  // The menu, the line under the editor and Save all give the script's one name.
  function showNames() {
    const asItCame = script.example !== null && !script.changed;
    ownOption.hidden = asItCame;
    ownOption.textContent = script.changed ? `${script.name} (edited)` : script.name;
    examples.value = asItCame ? script.example : "";
    describeScript();
  }

  // Typed work is replaced only when the user says so.
  function mayReplace(what) {
    return !script.changed || window.confirm(`Replace your edited ${script.name} with ${what}?`);
  }

  function openExample(name) {
    const chosen = bundled.find(([example]) => example === name);
    if (chosen) setScript(fromBase64(chosen[1]), chosen[0], { example: chosen[0] });
  }

  examples.addEventListener("change", () => {
    const name = examples.value;
    if (name === "") return;
    if (mayReplace(name)) openExample(name);
    else showNames();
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

  // ---- the script kept in the browser ----

  // The script as it stands, kept in the browser's storage after each pause
  // in typing (with the checker's answer, which brings its base64) and when
  // the page goes away, so that a reload brings it back.
  const keptKey = "zopl-playground-script";
  let keepWanted = false;
  let keepFailed = false;
  // One byte less than the shortest script the browser would not keep: a
  // longer one is not tried again.
  let keepUpTo = Infinity;

  function keepSoon() {
    // A page framed in another keeps nothing: the user's own script is not its to replace.
    if (!embedded) keepWanted = true;
  }

  // Kept at once when the base64 is there or the script too long to keep; else once the checker has made it.
  function keepWhenEncoded() {
    if (script.base64 !== null || script.bytes.length > keepUpTo) keep();
    else sendToChecker({ base64Of: textVersion });
  }

  function keep() {
    keepWanted = false;
    const size = scriptBytes().length;
    try {
      if (size > keepUpTo) throw new RangeError("too long to keep");
      localStorage.setItem(keptKey, JSON.stringify({ name: script.name, example: script.example,
        changed: script.changed, codePage, bytes: scriptBase64() }));
      if (keepFailed) showNotice("");
      keepFailed = false;
    } catch (error) {
      keepUpTo = Math.min(keepUpTo, size - 1);
      if (!keepFailed) {
        showNotice("This script is too long to be kept in the browser: Save keeps it in a file.");
      }
      keepFailed = true;
    }
  }

  // null when nothing is kept, or what is kept cannot be read.
  function keptScript() {
    try {
      const kept = JSON.parse(localStorage.getItem(keptKey));
      const bytes = kept && fromBase64Url(kept.bytes);
      if (!bytes || typeof kept.name !== "string") return null;
      return { bytes, name: kept.name, example: kept.example || null, changed: Boolean(kept.changed),
        codePage: kept.codePage === "utf-8" ? "utf-8" : "437" };
    } catch (error) {
      return null;
    }
  }

  window.addEventListener("pagehide", () => keepWanted && keep());
  document.addEventListener("visibilitychange", () => document.hidden && keepWanted && keep());

  // ---- links ----

  const shareArea = element("share-area");
  const runAtOnce = element("share-run");
  const copied = element("share-copied");

  // A link names its code page when it is not 437.
  const codePageField = () => (codePage === "utf-8" ? "&codepage=utf-8" : "");

  function linkToScript() {
    return `${location.href.replace(/#.*$/, "")}#src=${scriptBase64()}` + codePageField() +
      (runAtOnce.checked ? "&run=1" : "");
  }

  // The link in the box is always for the text as it stands.
  function showLink() {
    const bytes = scriptBytes();
    if (bytes.length > largestLinkScript) {
      shareBox.value = "";
      copied.textContent = `a link holds up to ${largestLinkScript} bytes; this script has ${bytes.length}`;
      return false;
    }
    shareBox.value = linkToScript();
    return true;
  }


  element("share").addEventListener("click", async () => {
    shareArea.hidden = false;
    copied.textContent = "";
    if (!showLink()) return;
    copied.textContent = (await copyText(shareBox.value)) ? "copied" : "select it and copy";
    shareBox.select();
  });
  runAtOnce.addEventListener("change", () => {
    copied.textContent = "";
    showLink();
  });

  // "#src=BYTES&codepage=utf-8&run=1", the bytes in base64url, read in 437
  // without a code page. What cannot be read leaves
  // the page as it was, with a word about it. Gives whether a script came
  // from the link and whether it asks to be run. (An "&input=" of older
  // links is passed over: the answers are typed into the screen now.)
  function openLink(ask) {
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
    if (ask && !mayReplace("the link's script")) return none;
    showNotice("");
    setScript(bytes, "shared.zopl", { codePage: fields.get("codepage") === "utf-8" ? "utf-8" : "437" });
    return { opened: true, run: fields.get("run") === "1" };
  }

  // A link opened as the page loads replaces an edit kept from before, which
  // one button brings back.
  function offerKept(kept) {
    const again = document.createElement("button");
    again.type = "button";
    again.id = "bring-back";
    again.textContent = `Bring back your edited ${kept.name}`;
    again.addEventListener("click", () => {
      setScript(kept.bytes, kept.name, kept);
      showNotice("");
    });
    notice.replaceChildren("The link opened its script in place of yours. ", again);
    notice.hidden = false;
  }

  // ---- embedded in another page ----

  // "#embed=1": the editor and the screen alone, for a page that frames a
  // script; a link opens the whole playground with the script as it stands.
  function updateFullLink() {
    fullLink.href = `${location.href.replace(/#.*$/, "")}#src=${scriptBase64()}` + codePageField();
  }
  const fullLink = element("open-full");
  if (embedded) {
    body.dataset.embed = "1";
    fullLink.hidden = false;
    fullLink.addEventListener("focus", updateFullLink);
    fullLink.addEventListener("pointerdown", updateFullLink);
  }

  // ---- wiring ----

  codePageMenu.addEventListener("change", () => chooseCodePage(codePageMenu.value));
  runButton.addEventListener("click", () => startRun(false));
  stepButton.addEventListener("click", () => goOn(true));
  stopButton.addEventListener("click", stopRun);
  window.addEventListener("hashchange", () => {
    if (openLink(true).run && zopl) startRun();
  });

  // zopl.js for the page's runs, and again in the checker's worker.
  const loading = typeof createZoplModule === "function"
    ? createZoplModule()
    : Promise.reject(new Error("zopl.js did not load"));
  sendToChecker = startChecker();

  const kept = embedded ? null : keptScript();
  const link = openLink(false);
  if (link.opened) {
    if (kept && kept.changed) offerKept(kept);
  } else if (kept) {
    setScript(kept.bytes, kept.name, kept);
  } else if (bundled.length > 0) {
    openExample(bundled[0][0]);
  }
  setState("loading");
  status.textContent = "loading zopl";

  // What the page's tests and a curious user can reach from the console.
  window.zoplPlayground = {
    cp437: screenGlyphs,
    codePage: () => codePage,
    setScript: (bytes, name) => setScript(Uint8Array.from(bytes), name),
    keep,
    scriptBytes: () => Array.from(scriptBytes()),
    lastBytes: (count) => Array.from(scriptBytes().subarray(-count)),
    rows: () => rows.map((row) => row.textContent),
    transcript: () => keptRows.slice(),
    consoleText,
    findings: () => Array.from(findings.byLine.keys(), (line) => [line, messagesOf(line)]),
    lineNumber: () => (zopl ? zopl._zoplLineNumber() : 0),
    timings,
    checkMilliseconds: () => lastCheckMilliseconds,
    findingsMilliseconds: () => findingsMilliseconds,
    run: () => startRun(false),
    variables: () => [...variablesBody.rows].map((row) => [...row.cells].map((cell) => cell.textContent)),
    stop: stopRun,
    editorText: () => editor.text(),
    selectedText: () => editor.selectedText(),
    markedLine: () => editor.markedLine(),
    lineOf: (node) => editor.lineOf(node),
  };

  loading.then((module) => {
    zopl = module;
    element("version").textContent = `zopl ${bytesToEditorText(readBytes(zopl._zoplVersion()), false)}`;
    setState("ready");
    status.textContent = "ready";
    drawScreen();
    if (link.run) startRun();
  }, (error) => {
    body.dataset.state = "broken";
    status.textContent = `zopl could not be loaded: ${error.message}`;
  });
})();
