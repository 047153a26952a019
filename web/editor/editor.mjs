// The playground's editor: CodeMirror 6 with line numbers, undo, search,
// the checker's findings (in the gutter, under the text and after the line),
// zopl's colours, and a mark on the line a run in steps is about to run.
// Bundled by esbuild into build/web/editor.js, which gives zoplEditor.
import { EditorSelection, EditorState, StateEffect, StateField, Transaction } from "@codemirror/state";
import { Decoration, EditorView, ViewPlugin, WidgetType, drawSelection, highlightSpecialChars, keymap, lineNumbers }
  from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, isolateHistory } from "@codemirror/commands";
import { highlightSelectionMatches, searchKeymap } from "@codemirror/search";
import { lintGutter, setDiagnostics } from "@codemirror/lint";
import { StreamLanguage, syntaxHighlighting } from "@codemirror/language";
import { classHighlighter } from "@lezer/highlight";

// ---- zopl's colours: the statement word, texts, numbers, names ----

const statementWords = new Set(["dim", "print", "input", "sleep", "cls", "end"]);
const builtInNames = new Set(["rnd", "timer"]);

// A line's first word names its statement; a line whose first word is none
// is ignored by a run, and shown as a comment.
const zoplLanguage = StreamLanguage.define({
  name: "zopl",
  startState: () => ({ ignored: false }),
  token(stream, state) {
    if (stream.sol()) state.ignored = false;
    if (stream.eatSpace()) return null;
    if (stream.column() === stream.indentation()) {
      const word = stream.match(/^[^\s]+/);
      if (word && statementWords.has(word[0].toLowerCase())) return "keyword";
      state.ignored = true;
      stream.skipToEnd();
      return "comment";
    }
    if (stream.peek() === "\"") {
      stream.next();
      stream.skipTo("\"") ? stream.next() : stream.skipToEnd();
      return "string";
    }
    if (stream.match(/^[=;,]/)) return "punctuation";
    const word = stream.match(/^[^\s;,"]+/);
    if (!word) {
      stream.next();
      return null;
    }
    if (/^[0-9]/.test(word[0])) return "number";
    return builtInNames.has(word[0].toLowerCase()) ? "atom" : "variableName";
  },
});

// ---- the checker's messages after their lines, for the lines in view ----

const setFindings = StateEffect.define();

class MessageWidget extends WidgetType {
  constructor(text) {
    super();
    this.text = text;
  }
  eq(other) {
    return other.text === this.text;
  }
  toDOM() {
    const element = document.createElement("span");
    element.className = "cm-finding";
    element.textContent = this.text;
    return element;
  }
  ignoreEvent() {
    return true;
  }
}

function findingDecorations(view, messagesOf) {
  const widgets = [];
  if (!messagesOf) return Decoration.none;
  for (const { from, to } of view.visibleRanges) {
    for (let at = from; at <= to;) {
      const line = view.state.doc.lineAt(at);
      const found = messagesOf(line.number);
      if (found) {
        widgets.push(Decoration.widget({ widget: new MessageWidget(found.join("; ")), side: 1 }).range(line.to));
      }
      at = line.to + 1;
    }
  }
  return Decoration.set(widgets);
}

const findingsField = StateField.define({
  create: () => null,
  update: (value, transaction) => {
    for (const effect of transaction.effects) if (effect.is(setFindings)) value = effect.value;
    return value;
  },
});

const findingMessages = ViewPlugin.fromClass(class {
  constructor(view) {
    this.decorations = findingDecorations(view, view.state.field(findingsField));
  }
  update(update) {
    const changed = update.transactions.some((t) => t.effects.some((e) => e.is(setFindings)));
    if (changed || update.docChanged || update.viewportChanged) {
      this.decorations = findingDecorations(update.view, update.state.field(findingsField));
    }
  }
}, { decorations: (plugin) => plugin.decorations });

// ---- the line a run in steps is about to run ----

const setNextLine = StateEffect.define();
const nextLineMark = Decoration.line({ class: "cm-next-line" });

const nextLineField = StateField.define({
  create: () => 0,
  update(line, transaction) {
    for (const effect of transaction.effects) if (effect.is(setNextLine)) line = effect.value;
    return transaction.docChanged && line > transaction.state.doc.lines ? 0 : line;
  },
  provide: (field) => EditorView.decorations.from(field, (line) => (view) => {
    if (line < 1 || line > view.state.doc.lines) return Decoration.none;
    return Decoration.set([nextLineMark.range(view.state.doc.line(line).from)]);
  }),
});

// ---- bytes that are no character ----

// In UTF-8 a byte that is no part of a character stands in the text as a lone
// low surrogate, U+DC80 for 0x80 to U+DCFF for 0xFF (what no UTF-8 gives):
// it shows as the byte's two hex digits, marked, and keeps its byte.
const rawByteBase = 0xdc00;
const rawBytes = /[\udc80-\udcff]/u;

function renderSpecial(code) {
  if (code < rawByteBase + 0x80 || code > rawByteBase + 0xff) return null;
  const byte = (code - rawByteBase).toString(16).toUpperCase();
  const element = document.createElement("span");
  element.className = "cm-raw-byte";
  element.textContent = byte;
  element.title = `the byte 0x${byte}, no part of a UTF-8 character`;
  element.setAttribute("aria-label", element.title);
  return element;
}

// ---- the editor ----

// Up to this many lines with findings are marked whole; more, in view only.
const wholeMarkingLimit = 5000;

// keepText(text) gives { kept, refused } for what is typed or pasted: the
// page keeps the script to the bytes it can hold. onChange is told of each
// edit; onRefused of the characters left out.
function create(parent, { keepText, onChange, onRefused, label }) {
  const keepToBytes = EditorState.transactionFilter.of((transaction) => {
    if (!transaction.docChanged || transaction.isUserEvent("input.type.compose") ||
        !["input", "paste", "drop"].some((event) => transaction.isUserEvent(event))) {
      return transaction;
    }
    const changes = [];
    const refused = [];
    let altered = false;
    transaction.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
      const text = inserted.toString();
      const kept = keepText(text);
      if (kept.kept !== text) altered = true;
      refused.push(...kept.refused);
      changes.push({ from: fromA, to: toA, insert: kept.kept });
    });
    if (!altered) return transaction;
    if (refused.length > 0) onRefused(refused);
    const changeSet = transaction.startState.changes(changes);
    return {
      changes: changeSet,
      selection: EditorSelection.cursor(changeSet.mapPos(transaction.startState.selection.main.head, 1)),
      annotations: Transaction.userEvent.of(transaction.annotation(Transaction.userEvent)),
      scrollIntoView: true,
    };
  });

  let findings = { byLine: new Map(), messagesOf: () => null };
  let markedAll = true;
  let remarking = 0;

  function diagnosticOf(number) {
    const line = view.state.doc.line(number);
    return {
      from: line.from,
      to: line.to,
      severity: "warning",
      get message() {
        return (findings.messagesOf(number) || []).join("\n");
      },
    };
  }

  function markFindings() {
    const doc = view.state.doc;
    const diagnostics = [];
    markedAll = findings.byLine.size <= wholeMarkingLimit;
    if (markedAll) {
      for (const number of findings.byLine.keys()) {
        if (number >= 1 && number <= doc.lines) diagnostics.push(diagnosticOf(number));
      }
    } else {
      const first = doc.lineAt(view.viewport.from).number;
      const last = doc.lineAt(view.viewport.to).number;
      for (let number = first; number <= last; number++) {
        if (findings.byLine.has(number)) diagnostics.push(diagnosticOf(number));
      }
    }
    view.dispatch(setDiagnostics(view.state, diagnostics));
  }

  const remarkInView = EditorView.updateListener.of((update) => {
    if (markedAll || !update.viewportChanged || remarking) return;
    remarking = requestAnimationFrame(() => {
      remarking = 0;
      markFindings();
    });
  });

  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: "",
      extensions: [
        lineNumbers(),
        lintGutter(),
        history(),
        drawSelection(),
        // Control characters (in UTF-8) and lone bytes shown, never hidden.
        highlightSpecialChars({ addSpecialChars: rawBytes, render: renderSpecial }),
        // A line ends at a line feed alone: a CR is a character of its line,
        // kept as it is.
        EditorState.lineSeparator.of("\n"),
        highlightSelectionMatches(),
        zoplLanguage,
        syntaxHighlighting(classHighlighter),
        EditorState.tabSize.of(8),
        findingsField,
        findingMessages,
        nextLineField,
        keepToBytes,
        remarkInView,
        keymap.of([...defaultKeymap.filter((binding) => binding.key !== "Mod-Enter"), ...historyKeymap,
          ...searchKeymap]),
        EditorView.contentAttributes.of({ "aria-label": label, spellcheck: "false", autocorrect: "off",
          autocapitalize: "off" }),
        EditorView.updateListener.of((update) => {
          if (update.docChanged) onChange(update);
        }),
      ],
    }),
  });

  return {
    view,
    text: () => view.state.doc.toString(),
    lineCount: () => view.state.doc.lines,
    lastLineEmpty: () => view.state.doc.line(view.state.doc.lines).length === 0,
    // Replaces the whole text as one edit, which Undo takes back.
    setText(text) {
      view.dispatch({
        changes: { from: 0, to: view.state.doc.length, insert: text },
        selection: EditorSelection.cursor(0),
        effects: [setNextLine.of(0), EditorView.scrollIntoView(0)],
        annotations: [Transaction.userEvent.of("set"), isolateHistory.of("full")],
      });
    },
    // The findings: a map whose keys are the lines that have any, and
    // their messages when shown. Many are marked for the lines in view
    // alone, again as the view moves, so that a finding on each of 100,000
    // lines costs no more than a few.
    setFindings(byLine, messagesOf) {
      findings = { byLine, messagesOf };
      markFindings();
      view.dispatch({ effects: setFindings.of(messagesOf) });
    },
    selectLine(number, focus = true) {
      if (number < 1 || number > view.state.doc.lines) return;
      const line = view.state.doc.line(number);
      view.dispatch({ selection: EditorSelection.range(line.from, line.to), scrollIntoView: true });
      if (focus) view.focus();
    },
    // Marks the line about to run (0 for none) and brings it into view.
    markLine(number) {
      const effects = [setNextLine.of(number)];
      if (number >= 1 && number <= view.state.doc.lines) {
        effects.push(EditorView.scrollIntoView(view.state.doc.line(number).from, { y: "nearest" }));
      }
      view.dispatch({ effects });
    },
    markedLine: () => view.state.field(nextLineField),
    selectedText: () => view.state.sliceDoc(view.state.selection.main.from, view.state.selection.main.to),
    focus: () => view.focus(),
    // The number of the line an element of the editor's text stands in.
    lineOf: (node) => view.state.doc.lineAt(view.posAtDOM(node)).number,
  };
}

window.zoplEditor = { create };
