// zopl::Context and the free functions of the public face, over RunContext.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "console/code_page.h"
#include "console/key_layout.h"
#include "console/prompt_line.h"
#include "console/standard_console.h"
#include "embed/context_state.h"
#include "embed/host_console_device.h"
#include "engine/script_check.h"
#include "runtime/number_text.h"
#include "runtime/shown_bytes.h"
#include "zopl/version.h"

namespace zopl {

// A call of a Context that uses its console or its services (a StepTurn in
// it) takes the context's turn, as a step does: from another thread it waits
// for a step under way to return, and from inside a step on this thread (a
// line hook, a console callback) it goes on at once.

const char* version() {
  return ZOPL_VERSION_STRING;
}

std::string numberText(double value) {
  return numberToText(value).str();
}

std::string shownBytes(std::string_view bytes) {
  std::string shown;
  appendShown(shown, bytes);
  return shown;
}

char* writeShownBytes(char* to, std::string_view bytes) {
  return writeShown(to, bytes);
}

namespace {

// A screen of one row or one column is no console to the writer (its output
// would go out as plain bytes), and a side beyond a thousand cells is more
// memory than any host's screen needs.
constexpr int smallestSide = 2;
constexpr int largestSide = 1000;

int16_t screenSide(int cells) {
  return static_cast<int16_t>(std::clamp(cells, smallestSide, largestSide));
}

// The virtual key of each key a host can press.
struct KeyName {
  Key key;
  uint16_t virtualKey;
};
constexpr KeyName virtualKeys[] = {
    {Key::enter, virtualKey::returnKey},
    {Key::escape, virtualKey::escape},
    {Key::backspace, virtualKey::back},
    {Key::tab, virtualKey::tab},
    {Key::left, virtualKey::left},
    {Key::right, virtualKey::right},
    {Key::up, virtualKey::up},
    {Key::down, virtualKey::down},
    {Key::home, virtualKey::home},
    {Key::end, virtualKey::end},
    {Key::deleteKey, virtualKey::deleteKey},
};

uint16_t virtualKeyOf(Key key) {
  for (const KeyName& name : virtualKeys) {
    if (name.key == key) return name.virtualKey;
  }
  return 0;
}

// What a host that hands over no console of its own gets: output dropped, no input.
class DiscardingConsole final : public HostConsole {
 public:
  void write(std::string_view) override {}
};

}  // namespace

Context::Context() = default;

Context Context::emulated(int width, int height, Input input, CodePage codePage) {
  auto state = std::make_unique<State>();
  const bool keys = input == Input::keys;
  // The host reads the screen from its own thread while the script's draws.
  auto screen = std::make_unique<EmulatedConsole>(screenSide(width), screenSide(height),
                                                  ScreenSharing{.locked = true, .realTime = keys});
  screen->setInputConsole(keys);
  state->screen = screen.get();
  state->ownedRun = std::make_unique<RunContext>(std::move(screen));
  state->run = state->ownedRun.get();
  state->run->useCodePage(codePage == CodePage::utf8 ? ConsoleCodePage::utf8
                                                     : ConsoleCodePage::cp437);
  // Never the process's standard input: until the host gives some, there is none.
  state->run->input().setStream(std::make_unique<TextByteStream>(""));
  Context context;
  context.state_ = std::move(state);
  return context;
}

Context::Context(std::unique_ptr<HostConsole> console) : state_(std::make_unique<State>()) {
  if (!console) console = std::make_unique<DiscardingConsole>();
  state_->hostConsole = std::move(console);
  state_->ownedRun =
      std::make_unique<RunContext>(std::make_unique<HostConsoleDevice>(*state_->hostConsole));
  state_->run = state_->ownedRun.get();
  state_->run->input().setStream(std::make_unique<HostConsoleInput>(*state_->hostConsole));
}

Context& Context::standard() {
  // Never destroyed: the process's run context hands its terminal back at exit.
  static Context* const standard = [] {
    auto* context = new Context;
    context->state_ = std::make_unique<State>();
    context->state_->run = &defaultContext();
    return context;
  }();
  return *standard;
}

// A context destroyed from inside a step of one of its runs is freed once
// that step has returned.
Context::~Context() {
  if (state_ && state_->steppingHere()) {
    state_->doomed = true;
    static_cast<void>(state_.release());
  }
}

Context::Context(Context&&) noexcept = default;

Context& Context::operator=(Context&& other) noexcept {
  if (this != &other) {
    Context gone(std::move(*this));
    state_ = std::move(other.state_);
  }
  return *this;
}

std::vector<std::string> Context::screenRows() const {
  if (!state_ || !state_->screen) return {};
  return state_->screen->rows(ScreenPart::window);
}

int Context::cursorRow() const {
  return state_ && state_->screen ? state_->screen->windowCursor().row : 0;
}

int Context::cursorColumn() const {
  return state_ && state_->screen ? state_->screen->windowCursor().column : 0;
}

int Context::width() const {
  return state_ && state_->screen ? state_->screen->windowSize().column : 0;
}

int Context::height() const {
  return state_ && state_->screen ? state_->screen->windowSize().row : 0;
}

namespace {

Context::Cell shownCell(const ScreenCell& cell) {
  Context::Cell shown;
  shown.character = static_cast<unsigned char>(cell.byte);
  shown.attribute = static_cast<std::uint8_t>(cell.attribute);
  shown.codePoint = cell.kind() == CellKind::byte
                        ? codePage437Glyph(static_cast<uint8_t>(cell.byte))
                        : cell.character();
  if (cell.kind() == CellKind::wideLeft) shown.columns = 2;
  if (cell.kind() == CellKind::wideRight) shown.columns = 0;
  return shown;
}

}  // namespace

Context::Cell Context::cell(int row, int column) const {
  if (!state_ || !state_->screen) return {};
  if (std::optional<ScreenCell> cell = state_->screen->windowCell(row, column)) {
    return shownCell(*cell);
  }
  return {};
}

// The rows are kept in room taken at once: a count past the most a host's
// scrollback needs is taken as the most.
constexpr std::size_t mostKeptRows = 100000;

void Context::keepScrolledRows(std::size_t rows) {
  if (state_ && state_->screen) state_->screen->keepScrolledRows(std::min(rows, mostKeptRows));
}

std::vector<Context::Cell> Context::takeScrolledRows() {
  std::vector<Cell> rows;
  if (!state_ || !state_->screen) return rows;
  const std::vector<ScreenCell> cells = state_->screen->takeScrolledRows();
  rows.reserve(cells.size());
  for (const ScreenCell& cell : cells) rows.push_back(shownCell(cell));
  return rows;
}

void Context::setCodePage(CodePage codePage) {
  if (!state_) return;
  StepTurn turn(*state_);
  state_->run->useCodePage(codePage == CodePage::utf8 ? ConsoleCodePage::utf8
                                                      : ConsoleCodePage::cp437);
}

CodePage Context::codePage() const {
  if (!state_) return CodePage::cp437;
  StepTurn turn(*state_);
  return state_->run->codePage() == ConsoleCodePage::utf8 ? CodePage::utf8 : CodePage::cp437;
}

namespace {

// Whether the console shows what UTF-8 spells, and whether it wants UTF-8
// whatever a script holds.
struct Utf8Screen {
  bool shows = false;
  bool always = false;
};

Utf8Screen utf8ScreenOf(const Context::State* state) {
  if (state == nullptr || state->hostConsole) return {};
  if (state->screen) return {true, false};
#if defined(_WIN32)
  // A console in code page 65001 has chosen UTF-8 itself.
  if (standardConsoleShowsUtf8()) return {true, true};
  return {};
#else
  return {standardConsoleShowsUtf8(), false};
#endif
}

}  // namespace

CodePage Context::codePageFor(std::string_view scriptText) const {
  const Utf8Screen screen = utf8ScreenOf(state_.get());
  if (screen.always || (screen.shows && isUtf8Text(scriptText))) return CodePage::utf8;
  return CodePage::cp437;
}

CodePage Context::codePageForFile(const std::string& fileName) const {
  const Utf8Screen screen = utf8ScreenOf(state_.get());
  if (screen.always) return CodePage::utf8;
  if (!screen.shows) return CodePage::cp437;
  // Only a file's bytes are read: a FIFO or a device could block.
  std::error_code unknown;
  if (!std::filesystem::is_regular_file(fileName, unknown)) return CodePage::cp437;
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (file == nullptr) return CodePage::cp437;
  Utf8Judge judge;
  std::string block(size_t{1} << 16, '\0');
  while (judge.stillValid()) {
    const size_t read = std::fread(block.data(), 1, block.size(), file);
    if (read == 0) break;
    judge.feed(std::string_view(block.data(), read));
  }
  std::fclose(file);
  return judge.isUtf8Text() ? CodePage::utf8 : CodePage::cp437;
}

bool Context::cursorVisible() const {
  return state_ && state_->screen && state_->screen->cursorVisible();
}

bool Context::setInput(std::string text) {
  if (!state_ || !state_->screen || state_->screen->isInputConsole()) return false;
  StepTurn turn(*state_);
  state_->run->input().setStream(std::make_unique<TextByteStream>(std::move(text)));
  return true;
}

std::size_t Context::typeText(std::string_view text) {
  if (!state_ || !state_->screen || !state_->screen->isInputConsole()) return 0;
  return state_->screen->typeKeys(text, state_->run->codePage());
}

bool Context::pressKey(Key key) {
  if (!state_ || !state_->screen || !state_->screen->isInputConsole()) return false;
  return state_->screen->typeKey(virtualKeyOf(key));
}

void Context::limitQueuedKeys(std::size_t most) {
  if (state_ && state_->screen) state_->screen->limitTypedKeys(most);
}

void Context::setClock(std::function<std::int64_t()> milliseconds) {
  if (!state_) return;
  StepTurn turn(*state_);
  state_->run->useHostClock(std::move(milliseconds));
}

std::int64_t Context::now() const {
  if (!state_) return 0;
  StepTurn turn(*state_);
  return state_->run->milliseconds();
}

bool Context::interactive() const {
  if (!state_) return false;
  if (state_->screen) return state_->screen->isInputConsole();
  return !state_->ownedRun && standardStreamsAreConsole();
}

bool Context::lineOpen() const {
  if (!state_) return false;
  StepTurn turn(*state_);
  ConsoleWriter& writer = state_->run->console().writer();
  if (writer.isByteStream()) return writer.columnCounter() != 0;
  ScreenInfo info;
  Screen* screen = writer.screen();
  if (screen == nullptr || !screen->queryScreen(info)) return false;
  return writer.pendingLineFeed() || info.cursor.column != writer.area().left;
}

void Context::flush() {
  if (!state_) return;
  StepTurn turn(*state_);
  state_->run->console().flush();
}

std::error_code Context::outputError() const {
  if (!state_) return {};
  StepTurn turn(*state_);
  const int error = state_->run->console().device().outputError();
  return error != 0 ? std::error_code(error, std::generic_category()) : std::error_code();
}

void Context::onOutputError(std::function<void(std::error_code)> handler) {
  if (!state_) return;
  StepTurn turn(*state_);
  if (!handler) {
    state_->run->onOutputError(nullptr);
    return;
  }
  state_->run->onOutputError([handler = std::move(handler)](int error) {
    handler(std::error_code(error, std::generic_category()));
  });
}

void Context::useLineFeeds(bool on) {
  if (!state_) return;
  StepTurn turn(*state_);
  state_->run->useLineFeeds(on);
}

void Context::drawFromCursor(bool on) {
  if (!state_) return;
  StepTurn turn(*state_);
  state_->run->drawFromCursor(on);
}

// Only the process's own console is handed back; an emulated or a host's
// console stays the context's (its output pushed out), so that its screen
// and its next run stay where they were.
void Context::close() {
  if (!state_) return;
  StepTurn turn(*state_);
  if (state_->ownedRun) {
    state_->run->console().flush();
  } else {
    state_->run->closeConsole();
  }
}

void Context::print(std::string_view text) {
  if (!state_) return;
  StepTurn turn(*state_);
  state_->run->printText(text, printLineEnd);
}

void Context::printAside(std::string_view line) {
  if (!state_) return;
  StepTurn turn(*state_);
  RunContext& run = *state_->run;
  const bool open = lineOpen();
  if (run.console().device().writeAside(line, open)) return;
  if (open) run.printText("", printLineEnd);
  run.printText(line, printLineEnd);
}

void Context::waitForKey() {
  if (!state_) return;
  StepTurn turn(*state_);
  state_->run->timedWait(-1);
}

namespace {

std::optional<std::string> promptedLine(Context::State* state, std::string_view prompt,
                                        const std::vector<std::string>* history) {
  if (state == nullptr) return std::nullopt;
  StepTurn turn(*state);
  std::optional<Text> line = readPromptLine(state->run->console(), Text(prompt), history);
  if (!line) return std::nullopt;
  return line->str();
}

}  // namespace

std::optional<std::string> Context::promptLine(std::string_view prompt) {
  return promptedLine(state_.get(), prompt, nullptr);
}

std::optional<std::string> Context::promptLine(std::string_view prompt,
                                               const std::vector<std::string>& history) {
  return promptedLine(state_.get(), prompt, &history);
}

void Context::onInterrupt(std::function<bool()> handler) {
  if (state_) state_->run->console().keys().onInterrupt(std::move(handler));
}

namespace {

using FindingSink = std::function<void(const Finding&)>;

// Checks the lines to their end, each line's findings handed on before the
// next line is read, so that nothing grows with the findings.
void checkLines(LineSource& lines, const FindingSink& found, CodePage codePage) {
  ScriptCheck check;
  check.expectUtf8(codePage == CodePage::utf8);
  std::vector<Finding>& made = check.newFindings();
  while (check.readLine(lines)) {
    for (const Finding& one : made) found(one);
    made.clear();
  }
}

// The lines stop at a byte 0x1A, so what it hides is found in the bytes
// once the lines are checked: its finding comes after theirs.
void checkBytes(std::string bytes, const FindingSink& found, CodePage codePage) {
  std::optional<Finding> dataEnd = findDataEnd(bytes);
  // A table of its own: checking touches nothing a run would use.
  FileTable files;
  files.openInputText(std::move(bytes), 1);
  FileLines lines(files, 1);
  checkLines(lines, found, codePage);
  if (dataEnd) found(*dataEnd);
}

std::vector<Finding> collected(const std::function<void(const FindingSink&)>& check) {
  std::vector<Finding> findings;
  check([&findings](const Finding& finding) { findings.push_back(finding); });
  return findings;
}

// The whole file, for what its lines do not show; throws FileError when it
// cannot be read.
std::string wholeFile(const std::string& fileName) {
  OpenFailure failure;
  int64_t length = 0;
  std::FILE* file = openRegularFile(fileName, length, failure);
  std::string bytes;
  if (file != nullptr) {
    // The length measured, in one piece, and what a file still growing adds after it.
    const auto size = static_cast<std::size_t>(std::max<int64_t>(length, 0));
    bytes.reserve(size + FileTable::textRoom);
    bytes.resize(size);
    bytes.resize(std::fread(bytes.data(), 1, size, file));
    char block[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
    if (std::ferror(file) != 0) failure = {EIO, std::strerror(EIO), true};
    std::fclose(file);
  }
  if (file == nullptr || failure.error != 0) throw fileErrorOf(fileName, failure);
  return bytes;
}

}  // namespace

void checkText(std::string_view text, CodePage codePage, const FindingSink& found) {
  checkBytes(textForReading(text), found, codePage);
}

void checkText(std::string_view text, const FindingSink& found) {
  checkText(text, CodePage::cp437, found);
}

std::vector<Finding> checkText(std::string_view text) {
  return collected([text](const FindingSink& found) { checkText(text, found); });
}

void checkFile(const std::string& fileName, const FindingSink& found) {
  checkFile(fileName, CodePage::cp437, found);
}

void checkFile(const std::string& fileName, CodePage codePage, const FindingSink& found) {
  // A zero byte would cut the name short and open some other file.
  if (fileName.find('\0') != std::string::npos) {
    throw fileErrorOf(fileName, {ENOENT, std::strerror(ENOENT)});
  }
  FileTable files;
  OpenFailure failure;
  if (files.openExactly(Text(fileName), 1, failure) != 0) throw fileErrorOf(fileName, failure);
  FileLines lines(files, 1);
  checkLines(lines, found, codePage);
  if (!files.endedEarly(1)) return;
  files.closeFile(1);
  // The lines stopped at a byte 0x1A: its finding is read from the bytes.
  if (std::optional<Finding> dataEnd = findDataEnd(wholeFile(fileName))) {
    found(*dataEnd);
  }
}

std::vector<Finding> checkFile(const std::string& fileName) {
  return collected([&fileName](const FindingSink& found) { checkFile(fileName, found); });
}

}  // namespace zopl
