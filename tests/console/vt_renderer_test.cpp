// Tests of VtRenderer, drawn into a small VT terminal of the test's own.
#include "terminal/vt_renderer.h"

#include "console/console_writer.h"
#include "console/emulated_console.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zopl {
namespace {

// A small VT terminal to render into: it knows only the sequences a renderer
// may send and fails the test on anything else, a raw control byte above
// all. Rows come back as text, glyphs in UTF-8.
class MiniTerminal {
 public:
  // The colour is kept as the parameters of the SGR sequence in force when the cell was written,
  // so tests compare it as text.
  struct Cell {
    std::string glyph = " ";
    std::string sgr = "0";
  };

  // Autowrap is on at first, so the fed bytes must turn it off before anything is written to the
  // last column.
  MiniTerminal(int width, int height)
      : width_(width), height_(height), cells_(height, std::vector<Cell>(width)) {}

  void feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<uint8_t>(bytes[i]);
      if (byte == 0x1B) {
        i = sequence(bytes, i);
      } else if (byte == '\n') {
        lineFeed();
        if (lineFeedReturns) column = 0;
      } else if (byte == '\r' && carriageIsLineFeed) {
        lineFeed();
      } else if (byte == '\r') {
        column = 0;
      } else if (byte == '\a') {
        ++bells;
      } else if (byte < 0x20 || byte == 0x7F) {
        ADD_FAILURE() << "raw control byte " << int{byte} << " at " << i;
      } else if (byte >= 0x80) {
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        EXPECT_GE(byte, 0xC0) << "a stray UTF-8 continuation byte at " << i;
        const std::string glyph(bytes.substr(i, length));
        const int columns = columnsOf(glyph);
        if (columns == 0) {
          join(glyph);
        } else {
          put(glyph, columns);
        }
        i += length - 1;
      } else {
        put(std::string(1, static_cast<char>(byte)));
      }
    }
  }

  std::vector<std::string> rows() const {
    std::vector<std::string> result;
    for (int row = 0; row < height_; ++row) result.push_back(rowText(row));
    return result;
  }

  const Cell& cell(int column, int row) const { return cells_[row][column]; }

  // Prints text as a shell would before the program starts.
  void preset(const std::vector<std::string>& rows) {
    for (size_t row = 0; row < rows.size(); ++row) preset(static_cast<int>(row), rows[row]);
  }
  // Writes straight into the cells; cursor, colours and scroll-back stay as they are. The text
  // must fit into the width, one byte to a cell.
  void preset(int row, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) cells_[row][i].glyph = std::string(1, text[i]);
  }

  // Cursor, counted from 0. The column equals the width only after a write to the last column with
  // autowrap on, which is the pending wrap.
  int column = 0;
  int row = 0;
  bool cursorVisible = true;
  bool autowrap = true;
  bool metaSendsEscape = false;
  // BEL is counted, not reported as a failure, so a test that forbids it has to check this count
  // itself.
  int bells = 0;
  std::string sgr = "0";
  // Output processing between the program and the terminal: a line feed
  // that also returns the carriage (onlcr), a carriage return that arrives
  // as a line feed (ocrnl).
  bool lineFeedReturns = false;
  bool carriageIsLineFeed = false;
  // Oldest row first, as text without trailing blanks or colours.
  std::vector<std::string> scrollback;

 private:
  std::string rowText(int row) const {
    std::string text;
    for (const Cell& cell : cells_[row]) text += cell.glyph;
    // In a row of blanks find_last_not_of() gives npos, and npos + 1 wraps to 0, so everything is
    // erased and the row reads as "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  // Moves down and keeps the column. On the bottom row the top row passes into the scroll-back
  // instead, and the cursor stays where it is.
  void lineFeed() {
    if (row < height_ - 1) {
      ++row;
      return;
    }
    scrollback.push_back(rowText(0));
    cells_.erase(cells_.begin());
    // The new row takes the colour in force, as on terminals that erase with the current
    // background: a line feed sent under blue brings in a blue row.
    cells_.emplace_back(width_, Cell{" ", sgr});
  }

  // This terminal's own widths, for the characters the tests draw: the
  // combining accents take no column, CJK ideographs and emoji two.
  static int columnsOf(const std::string& glyph) {
    char32_t code = static_cast<uint8_t>(glyph[0]) & (glyph.size() == 2   ? 0x1F
                                                      : glyph.size() == 3 ? 0x0F
                                                                          : 0x07);
    for (size_t i = 1; i < glyph.size(); ++i) code = (code << 6) | (glyph[i] & 0x3F);
    if (code >= 0x300 && code <= 0x36F) return 0;
    if ((code >= 0x4E00 && code <= 0x9FFF) || (code >= 0x1F300 && code <= 0x1FAFF)) return 2;
    return 1;
  }

  // A mark goes with the character written last, right before it.
  void join(const std::string& mark) {
    if (lastWritten_ < 0 || lastRow_ != row) {
      ADD_FAILURE() << "a mark after no character";
      return;
    }
    cells_[row][lastWritten_].glyph += mark;
  }

  void put(const std::string& glyph, int columns = 1) {
    if (column >= width_) {
      column = 0;
      lineFeed();
    }
    // A terminal without a pending wrap would scroll at once here.
    if (column + columns - 1 == width_ - 1 && autowrap)
      ADD_FAILURE() << "the last column written with autowrap on";
    if (column + columns > width_) {
      ADD_FAILURE() << "a wide character cut by the edge";
      return;
    }
    // A wide character that loses one half loses the other, as on xterm.
    std::vector<Cell>& cells = cells_[row];
    if (cells[column].glyph.empty() && column > 0) cells[column - 1].glyph = " ";
    const int after = column + columns;
    if (after < width_ && cells[after].glyph.empty()) cells[after].glyph = " ";
    cells[column] = {glyph, sgr};
    if (columns == 2) cells[column + 1] = {"", sgr};
    lastWritten_ = column;
    lastRow_ = row;
    column += columns;
    if (column == width_ && !autowrap) column = width_ - 1;
  }

  // Reads the CSI sequence whose ESC stands at `at`: parameter bytes from 0x30 to 0x3F, then a
  // final byte, which act() carries out. An intermediate byte is not skipped but taken for the
  // final one, and so reported as unexpected.
  size_t sequence(std::string_view bytes, size_t at) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      ADD_FAILURE() << "an ESC that starts no CSI sequence at " << at;
      // Skips the ESC alone; the bytes behind it are read as ordinary output.
      return at;
    }
    size_t end = at + 2;
    while (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x3F) ++end;
    if (end >= bytes.size()) {
      ADD_FAILURE() << "a sequence cut off at " << at;
      return bytes.size();
    }
    const std::string parameters(bytes.substr(at + 2, end - at - 2));
    act(parameters, bytes[end]);
    return end;
  }

  void act(const std::string& parameters, char final) {
    if (final == 'H') lastWritten_ = -1;
    if (final == 'H') {
      int first = 1, second = 1;
      if (!parameters.empty()) sscanf(parameters.c_str(), "%d;%d", &first, &second);
      row = std::clamp(first - 1, 0, height_ - 1);
      column = std::clamp(second - 1, 0, width_ - 1);
    } else if (final == 'K' && parameters.empty()) {
      for (int c = std::min(column, width_ - 1); c < width_; ++c) cells_[row][c] = {" ", sgr};
    } else if (final == 'J' && parameters == "2") {
      for (auto& cells : cells_) std::fill(cells.begin(), cells.end(), Cell{" ", sgr});
    } else if (final == 'J' && parameters.empty()) {
      for (int c = std::min(column, width_ - 1); c < width_; ++c) cells_[row][c] = {" ", sgr};
      for (int r = row + 1; r < height_; ++r) {
        std::fill(cells_[r].begin(), cells_[r].end(), Cell{" ", sgr});
      }
    } else if (final == 'm') {
      sgr = parameters.empty() ? "0" : parameters;
    } else if (final == 'h' || final == 'l') {
      if (parameters == "?25") {
        cursorVisible = final == 'h';
      } else if (parameters == "?7") {
        autowrap = final == 'h';
      } else if (parameters == "?1036") {
        metaSendsEscape = final == 'h';
      } else {
        ADD_FAILURE() << "unexpected mode " << parameters;
      }
    } else {
      ADD_FAILURE() << "unexpected sequence " << parameters << final;
    }
  }

  int width_;
  int height_;
  std::vector<std::vector<Cell>> cells_;
  int lastWritten_ = -1;
  int lastRow_ = -1;
};

// Attribute 7 is grey on black, the default. Bytes are stored in cells without being acted on, so
// a tab takes up one cell.
ScreenBuffer screenOf(int16_t width, int16_t height, const std::vector<std::string>& rows) {
  ScreenBuffer screen(width, height);
  for (size_t row = 0; row < rows.size(); ++row) {
    screen.writeCells({0, static_cast<int16_t>(row)}, rows[row], 7);
  }
  return screen;
}

// Rows that scrolled off, in the console's default colours.
ScrolledRows scrolledOf(const std::vector<std::string>& rows) {
  ScrolledRows scrolled;
  for (const std::string& text : rows) {
    ScreenRow row;
    // The row ends with its text and is not padded to a screen's width, so the renderer gets short
    // rows as well.
    for (char byte : text) row.push_back({byte, 7});
    scrolled.add(row);
  }
  return scrolled;
}

void putByte(ScreenBuffer& screen, int16_t column, int16_t row, char byte) {
  screen.fillCharacters({column, row}, 1, byte);
}

void putAttribute(ScreenBuffer& screen, int16_t column, int16_t row, uint16_t attribute) {
  screen.fillAttributes({column, row}, 1, attribute);
}

// Cuts the "\x1b[" in front and the "m" behind, to match a cell's sgr: "\x1b[0;97;44m" has 10
// bytes, and the 7 from index 2 on are "0;97;44".
std::string sgrParameters(uint16_t attribute) {
  const std::string sgr = sgrFor(attribute);
  return sgr.substr(2, sgr.size() - 3);
}

// Counts the sequences that end in H after digits and semicolons. In "\x1b[?25l" the scan stops at
// the question mark, so it does not count.
size_t cursorMoves(const std::string& bytes) {
  size_t moves = 0;
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 2)) {
    const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && bytes[end] == 'H') ++moves;
  }
  return moves;
}

// How the terminal's output settings treat CR and LF, and whether the
// renderer is told that a CR arrives as one.
struct OutputMode {
  const char* name;
  bool lineFeedReturns;
  bool carriageIsLineFeed;
  bool rendererUsesCarriageReturns;
};

// In the last mode a CR would go down a row instead of back to column 0, so the renderer is told
// to do without it. The first two differ in whether a line feed returns the carriage.
constexpr OutputMode outputModes[] = {
    {"raw line feeds", false, false, true},
    {"line feeds return", true, false, true},
    {"carriage returns turn into line feeds", true, true, false},
};

MiniTerminal terminalFor(const OutputMode& mode, int width, int height) {
  MiniTerminal terminal(width, height);
  terminal.lineFeedReturns = mode.lineFeedReturns;
  terminal.carriageIsLineFeed = mode.carriageIsLineFeed;
  return terminal;
}

// Each frame is drawn over the one before, so leftovers must be erased: from "indented" to
// "indent" two cells have to turn blank. The last row's 24 characters reach the last column, where
// a write with autowrap on fails the test.
TEST(VtRenderer, FramesInTurnShowAsTheirRows) {
  const std::vector<std::vector<std::string>> frames = {
      {"hello", "", "? 12"},
      {"hello", "world", "? 12"},
      {"", "", ""},
      {"a\tb", "  indented", "last row, last column!!!"},
      {"a\tb", "  indent", "last row, last column!!!"},
  };
  VtRenderer renderer;
  MiniTerminal terminal(24, 3);
  terminal.feed(renderer.start(24, 3));
  for (const auto& frame : frames) {
    terminal.feed(renderer.render(screenOf(24, 3, frame)));
    std::vector<std::string> expected = frame;
    for (std::string& row : expected) {
      // The tab's byte shows as a circle in a single cell. Replacing the first one is enough, as
      // no row here has two.
      if (row.find('\t') != std::string::npos) row.replace(row.find('\t'), 1, "\u25CB");
    }
    EXPECT_EQ(terminal.rows(), expected);
  }
  EXPECT_FALSE(terminal.autowrap);
}

TEST(VtRenderer, SendsOnlyWhatChanged) {
  VtRenderer renderer;
  ScreenBuffer screen = screenOf(80, 25, {"first row", "second row"});
  renderer.start(80, 25);
  const std::string full = renderer.render(screen);
  // Neither cells nor cursor changed, so not even a cursor move may go out.
  EXPECT_EQ(renderer.render(screen), "");

  putByte(screen, 3, 1, 'X');
  const std::string one = renderer.render(screen);
  // Column 3 and row 1, counted from 0, go out as 2;4: row first, counted from 1.
  EXPECT_NE(one.find("\x1b[2;4HX"), std::string::npos) << one;
  EXPECT_LT(one.size(), 40u) << one;
  EXPECT_EQ(one.find("first"), std::string::npos);

  // Changes close together go out as one run, not a jump per cell.
  putByte(screen, 0, 0, 'F');
  putByte(screen, 2, 0, 'R');
  const std::string two = renderer.render(screen);
  // The unchanged i between the two is sent again: that takes one byte, where a move such as
  // "\x1b[1;3H" takes six.
  EXPECT_NE(two.find("FiR"), std::string::npos) << two;
  EXPECT_EQ(two.find("second"), std::string::npos) << two;
}

TEST(VtRenderer, CursorPositionAndVisibilityFollowTheModel) {
  VtRenderer renderer;
  MiniTerminal terminal(10, 4);
  terminal.feed(renderer.start(10, 4));
  ScreenBuffer screen = screenOf(10, 4, {"? 5"});
  screen.setCursorPosition({3, 0});
  terminal.feed(renderer.render(screen));
  EXPECT_EQ(terminal.column, 3);
  EXPECT_EQ(terminal.row, 0);
  EXPECT_TRUE(terminal.cursorVisible);

  screen.setCursorVisible(false);
  screen.setCursorPosition({9, 3});
  const std::string moved = renderer.render(screen);
  terminal.feed(moved);
  // The cells are the same as before, so the move and the hiding are all that may go out, in this
  // order.
  EXPECT_EQ(moved, "\x1b[4;10H\x1b[?25l");
  EXPECT_FALSE(terminal.cursorVisible);
  EXPECT_EQ(terminal.column, 9);
  EXPECT_EQ(terminal.row, 3);
}

// A byte in a cell is a glyph, not a control code. Those above 0x7F here follow code page 437,
// where 0x9B is the cent sign; sent raw, it could be read as the one-byte form of CSI.
TEST(VtRenderer, BytesThatAreNotTextShowAsGlyphs) {
  struct Case {
    char byte;
    const char* utf8;
  };
  const Case cases[] = {
      {'\x1b', "\u2190"}, {'\x07', "\u2022"}, {'\x00', " "},      {'\x0d', "\u266A"},
      {'\x7f', "\u2302"}, {'\x9b', "\u00A2"}, {'\x82', "\u00E9"}, {'\xff', "\u00A0"},
      {'\xdb', "\u2588"}, {'\x84', "\u00E4"},
  };
  for (const Case& test : cases) {
    for (TerminalCharset charset : {TerminalCharset::utf8, TerminalCharset::ascii}) {
      VtRenderer renderer(charset);
      MiniTerminal terminal(4, 2);
      ScreenBuffer screen(4, 2);
      putByte(screen, 1, 0, test.byte);
      terminal.feed(renderer.start(4, 2));
      terminal.feed(renderer.render(screen));
      // In ASCII a byte 0 stays a blank and the other cases become a question mark, 0xFF too,
      // although its UTF-8 glyph is a space.
      const std::string expected = charset == TerminalCharset::utf8 ? test.utf8
                                   : test.byte == 0                 ? " "
                                                                    : "?";
      EXPECT_EQ(terminal.cell(1, 0).glyph, expected) << "byte " << int{uint8_t(test.byte)};
    }
  }
}

TEST(VtRenderer, EscapeSequencesInTheModelNeverReachTheTerminal) {
  // A script printing its own sequence: clear screen, set a title, ring.
  const std::string hostile =
      "\x1b[2J\x1b]0;owned\x07\x1b[?1049h\x9b"
      "31m\r\n";
  VtRenderer renderer;
  ScreenBuffer screen(40, 2);
  screen.writeCells({0, 0}, hostile, 7);
  MiniTerminal terminal(40, 2);
  terminal.feed(renderer.start(40, 2));
  const std::string bytes = renderer.render(screen);
  terminal.feed(bytes);  // fails on any control byte or unknown sequence
  EXPECT_EQ(bytes.find('\x07'), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b]"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(terminal.bells, 0);
}

// The low four bits are the foreground, the next four the background. The console counts blue as 1
// and red as 4, SGR the other way round, and bit 8 selects the bright range. In 0x1F the
// foreground 7 + 8 gives 97 and the background 1, blue, gives 44. Grey on black names no colour at
// all, which leaves the terminal its own defaults.
TEST(VtRenderer, AttributesAsSgr) {
  struct Case {
    uint16_t attribute;
    const char* sgr;
  };
  const Case cases[] = {
      {0x07, "\x1b[0m"},           // grey on black: the terminal's defaults
      {0x1F, "\x1b[0;97;44m"},     // bright white on blue
      {0x4C, "\x1b[0;91;41m"},     // bright red on red
      {0x70, "\x1b[0;30;47m"},     // black on grey
      {0x8E, "\x1b[0;93;100m"},    // yellow on dark grey
      {0x02, "\x1b[0;32;40m"},     // green on black
      {0x35, "\x1b[0;35;46m"},     // magenta on cyan
      {0x4007, "\x1b[0;7m"},       // reverse video
      {0x8001, "\x1b[0;34;40;4m"}  // blue, underscored
  };
  for (const Case& test : cases) EXPECT_EQ(sgrFor(test.attribute), test.sgr) << test.attribute;
}

TEST(VtRenderer, CellsTakeTheirColours) {
  VtRenderer renderer;
  MiniTerminal terminal(8, 2);
  ScreenBuffer screen = screenOf(8, 2, {"ab  cd"});
  putAttribute(screen, 1, 0, 0x1E);
  putAttribute(screen, 2, 0, 0x1E);  // a blank on blue is not blank
  terminal.feed(renderer.start(8, 2));
  terminal.feed(renderer.render(screen));
  EXPECT_EQ(terminal.cell(0, 0).sgr, "0");
  EXPECT_EQ(terminal.cell(1, 0).sgr, "0;93;44");
  EXPECT_EQ(terminal.cell(2, 0).sgr, "0;93;44");
  // The coloured run ends before this cell, so the colour has to be reset in the middle of the
  // row.
  EXPECT_EQ(terminal.cell(3, 0).sgr, "0");
  EXPECT_EQ(terminal.cell(4, 0).sgr, "0");
  // Bits that do not change the look change nothing.
  putAttribute(screen, 0, 0, 0x0107);
  EXPECT_EQ(renderer.render(screen), "");
}

TEST(VtRenderer, RowsThatScrolledOffPassIntoTheScrollBack) {
  VtRenderer renderer;
  MiniTerminal terminal(10, 4);
  terminal.feed(renderer.start(10, 4));
  terminal.feed(renderer.render(screenOf(10, 4, {"one", "two", "three", "four"})));
  ASSERT_EQ(terminal.rows(), (std::vector<std::string>{"one", "two", "three", "four"}));
  // start() may have moved rows into the scroll-back already, so the checks count from here.
  const size_t before = terminal.scrollback.size();

  const std::string scrolled = renderer.render(screenOf(10, 4, {"three", "four", "five", "six"}),
                                               scrolledOf({"one", "two"}));
  terminal.feed(scrolled);
  EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"three", "four", "five", "six"}));
  ASSERT_EQ(terminal.scrollback.size(), before + 2);
  EXPECT_EQ(terminal.scrollback[before], "one");
  EXPECT_EQ(terminal.scrollback[before + 1], "two");
  // The terminal moved the rows itself: only the new ones were written.
  EXPECT_EQ(scrolled.find("three"), std::string::npos) << scrolled;

  // Rows written and scrolled off between two renders are kept too.
  terminal.feed(renderer.render(screenOf(10, 4, {"c", "d", "e", "f"}),
                                scrolledOf({"three", "four", "five", "six", "a", "b"})));
  EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"c", "d", "e", "f"}));
  // Six rows leave a screen of four: "three" to "six" were on the terminal already, while "a" and
  // "b" have to be written just to scroll off.
  EXPECT_EQ(std::vector<std::string>(terminal.scrollback.end() - 6, terminal.scrollback.end()),
            (std::vector<std::string>{"three", "four", "five", "six", "a", "b"}));
}

// Without a start position the renderer takes the whole screen. It must scroll the old rows off,
// because a clear would lose them: MiniTerminal saves nothing when it erases.
TEST(VtRenderer, StartKeepsWhatTheTerminalShowedInItsScrollBack) {
  VtRenderer renderer;
  MiniTerminal terminal(20, 3);
  terminal.preset(0, "$ ./zopl-demo");
  terminal.feed(renderer.start(20, 3));
  EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"", "", ""}));
  ASSERT_FALSE(terminal.scrollback.empty());
  EXPECT_EQ(terminal.scrollback.front(), "$ ./zopl-demo");
  EXPECT_EQ(terminal.column, 0);
  EXPECT_EQ(terminal.row, 0);
}

TEST(VtRenderer, AfterInvalidateOrResizeEverythingIsDrawnAgain) {
  VtRenderer renderer;
  MiniTerminal terminal(10, 3);
  const ScreenBuffer screen = screenOf(10, 3, {"keep", "this"});
  terminal.feed(renderer.start(10, 3));
  terminal.feed(renderer.render(screen));
  // Changes the terminal without the renderer's knowledge. Without invalidate() the same screen
  // would render to nothing, as in SendsOnlyWhatChanged.
  terminal.preset(0, "garbage!!");
  renderer.invalidate();
  terminal.feed(renderer.render(screen));
  EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"keep", "this", ""}));

  // Stands for the terminal after a resize, with old text left on it. The renderer gets no other
  // notice than the new size of the screen passed to render(), and must then erase row 1 as well.
  MiniTerminal wider(14, 2);
  wider.preset(1, "reflowed text");
  wider.feed(renderer.render(screenOf(14, 2, {"now wider"})));
  EXPECT_EQ(wider.rows(), (std::vector<std::string>{"now wider", ""}));
}

// A new line is started only where the cursor is not at column 0 already. From {4, 0} the terminal
// ends up in row 1; from {0, 2} the hand-back sequence goes out alone, so no empty row is left
// behind.
TEST(VtRenderer, FinishHandsTheTerminalBackOnAFreshLine) {
  VtRenderer renderer;
  MiniTerminal terminal(10, 3);
  ScreenBuffer screen = screenOf(10, 3, {"? 12"});
  screen.setCursorPosition({4, 0});
  screen.setCursorVisible(false);
  terminal.feed(renderer.start(10, 3));
  terminal.feed(renderer.render(screen));
  terminal.feed(renderer.finish());
  EXPECT_TRUE(terminal.autowrap);
  EXPECT_TRUE(terminal.cursorVisible);
  EXPECT_EQ(terminal.sgr, "0");
  EXPECT_EQ(terminal.column, 0);
  EXPECT_EQ(terminal.row, 1);

  screen.setCursorPosition({0, 2});
  VtRenderer atLineStart;
  atLineStart.start(10, 3);
  atLineStart.render(screen);
  EXPECT_EQ(atLineStart.finish(), handBackSequence);
}

// While the terminal is drawn on, Alt with a key sends ESC and the key; it is
// handed back at the end, and taken again after a stop handed it back.
TEST(VtRenderer, AltSendsEscapeWhileTheTerminalIsDrawnOn) {
  for (const bool fromCursor : {false, true}) {
    SCOPED_TRACE(fromCursor ? "from the cursor" : "the whole screen");
    VtRenderer renderer;
    MiniTerminal terminal(10, 3);
    terminal.feed(fromCursor ? renderer.start(10, 3, {0, 1}) : renderer.start(10, 3));
    EXPECT_TRUE(terminal.metaSendsEscape);
    const ScreenBuffer screen = screenOf(10, 3, {"", "? 1"});
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(terminal.metaSendsEscape);
    // A stop hands the terminal back from its signal handler.
    terminal.feed(handBackSequence);
    EXPECT_FALSE(terminal.metaSendsEscape);
    // The hand-back sequence did not come from the renderer, which still takes its modes as set.
    // invalidate() makes the next render send them again.
    renderer.invalidate();
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(terminal.metaSendsEscape);
    terminal.feed(renderer.finish());
    EXPECT_FALSE(terminal.metaSendsEscape);
  }
}

// A write of the model: text from a cell on.
struct ModelWrite {
  CellPosition at;
  std::string text;
};

// Taken from the cursor, the terminal keeps what stands before it and shows
// the model's output from there on, the rows below blanked.
TEST(VtRenderer, StartingFromTheCursorLeavesTheShellsCells) {
  // `shell` is on the terminal before start(), and `start` is where the shell left the cursor.
  // `cursor` is the model's cursor when it is rendered, and `rows` is what must show afterwards.
  struct Case {
    const char* name;
    std::vector<std::string> shell;
    CellPosition start;
    std::vector<ModelWrite> writes;
    CellPosition cursor;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"below the shell's rows",
       {"$ seq 3; zopl hi", "1", "2", "3"},
       {0, 4},
       {{{0, 4}, "hi"}},
       {0, 5},
       {"$ seq 3; zopl hi", "1", "2", "3", "hi", "", ""}},
      {"after the text on the cursor's row",
       {"$ printf x", "x"},
       {1, 1},
       {{{1, 1}, "hi"}},
       {3, 1},
       {"$ printf x", "xhi", "", "", "", "", ""}},
      {"the rows below blanked",
       {"$ cmd", "stale", "stale", "", "stale"},
       {0, 1},
       {},
       {0, 1},
       {"$ cmd", "", "", "", "", "", ""}},
      {"on the bottom row",
       {"a", "b", "c", "d", "e", "f", "$ go"},
       {4, 6},
       {{{4, 6}, "out"}},
       {7, 6},
       {"a", "b", "c", "d", "e", "f", "$ goout"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    VtRenderer renderer;
    MiniTerminal terminal(20, 7);
    terminal.preset(test.shell);
    terminal.feed(renderer.start(20, 7, test.start));
    EXPECT_EQ(terminal.column, test.start.column);
    EXPECT_EQ(terminal.row, test.start.row);
    // The model is blank where the shell's text stands, and this difference must not be drawn.
    ScreenBuffer screen(20, 7);
    for (const ModelWrite& write : test.writes) screen.writeCells(write.at, write.text, 7);
    screen.setCursorPosition(test.cursor);
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.rows(), test.rows);
    // Unlike start() without a position, taking the terminal from its cursor pushes nothing off
    // the screen.
    EXPECT_TRUE(terminal.scrollback.empty());
    EXPECT_EQ(terminal.column, test.cursor.column);
    EXPECT_EQ(terminal.row, test.cursor.row);
    // Handed back, the shell's prompt follows on a row of its own.
    terminal.feed(renderer.finish());
    EXPECT_EQ(terminal.column, 0);
    // At column 0 the cursor keeps its row. Otherwise it goes down one, but on row 6, the bottom,
    // the new line scrolls and the row stays 6.
    EXPECT_EQ(terminal.row,
              test.cursor.column == 0 ? test.cursor.row : std::min(test.cursor.row + 1, 6));
  }
}

// Output that reaches the bottom moves the shell's rows up into the
// scroll-back with it, in order, whether it comes in one render or in many.
TEST(VtRenderer, OutputFromTheCursorScrollsTheShellsRowsAway) {
  for (const OutputMode& mode : outputModes) {
    // One render per line; one per three lines, with a single line left for the end; and one for
    // all 40, ten screenfuls at once.
    for (const int linesPerRender : {1, 3, 40}) {
      SCOPED_TRACE(std::string(mode.name) + ", lines per render " + std::to_string(linesPerRender));
      VtRenderer renderer(TerminalCharset::utf8, mode.rendererUsesCarriageReturns);
      MiniTerminal terminal = terminalFor(mode, 12, 4);
      terminal.preset({"$ seq 2", "1", "2"});
      terminal.feed(renderer.start(12, 4, {0, 3}));
      ScreenBuffer screen(12, 4);
      ScrolledRows scrolledOff;
      std::vector<std::string> expected{"$ seq 2", "1", "2"};
      int16_t row = 3;
      for (int line = 0; line < 40; ++line) {
        // The line and its line end, which scrolls on the bottom row.
        screen.writeCells({0, row}, "line " + std::to_string(line), 7);
        expected.push_back("line " + std::to_string(line));
        if (++row == 4) {
          // For the first three lines the model's top row is blank, since it knows nothing of the
          // shell's rows, yet the scroll-back must get the shell's text. The row is taken before
          // scrollUp() drops it.
          scrolledOff.add(screen.row(0));
          screen.scrollUp({0, 0, 11, 3}, 1, 7);
          row = 3;
        }
        screen.setCursorPosition({0, row});
        if ((line + 1) % linesPerRender == 0) {
          terminal.feed(renderer.render(screen, scrolledOff));
          // These rows were handed over; passing them again would put them into the scroll-back
          // twice.
          scrolledOff.clear();
        }
      }
      terminal.feed(renderer.render(screen, scrolledOff));
      EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"line 37", "line 38", "line 39", ""}));
      EXPECT_EQ(terminal.scrollback,
                std::vector<std::string>(expected.begin(), expected.end() - 3));
    }
  }
}

// Once the model takes the whole screen (a clear), the shell's cells are
// drawn as the model has them, also when output scrolls in the same render.
TEST(VtRenderer, TakingTheWholeScreenDrawsOverTheShellsCells) {
  for (const int linesAfterTheClear : {1, 6}) {
    SCOPED_TRACE(linesAfterTheClear);
    VtRenderer renderer;
    MiniTerminal terminal(10, 4);
    terminal.preset({"$ zopl", "abc"});
    terminal.feed(renderer.start(10, 4, {3, 1}));
    ScreenBuffer screen(10, 4);
    screen.writeCells({3, 1}, "de", 7);
    terminal.feed(renderer.render(screen));
    ASSERT_EQ(terminal.rows(), (std::vector<std::string>{"$ zopl", "abcde", "", ""}));

    screen = ScreenBuffer(10, 4);
    ScrolledRows scrolledOff;
    std::vector<std::string> lines;
    for (int line = 0; line < linesAfterTheClear; ++line) {
      if (line >= 4) {
        scrolledOff.add(screen.row(0));
        screen.scrollUp({0, 0, 9, 3}, 1, 7);
      }
      lines.push_back("l" + std::to_string(line));
      screen.writeCells({0, static_cast<int16_t>(std::min(line, 3))}, lines.back(), 7);
    }
    // Must come before the render: until then the cells before {3, 1} count as the shell's and
    // would be kept.
    renderer.takeWholeScreen();
    terminal.feed(renderer.render(screen, scrolledOff));
    // With six lines l2 to l5 are shown; with one, l0 is, and resize() adds three empty rows. The
    // shell's rows may appear neither here nor in the scroll-back, as they are drawn over and not
    // scrolled away.
    std::vector<std::string> shown(lines.end() - std::min<size_t>(lines.size(), 4), lines.end());
    shown.resize(4);
    EXPECT_EQ(terminal.rows(), shown);
    EXPECT_EQ(
        terminal.scrollback,
        std::vector<std::string>(lines.begin(), lines.end() - std::min<size_t>(lines.size(), 4)));
  }
}

// Output that scrolls goes out as the lines themselves: each new row after
// a line feed, with no cursor move per row, as plain text would.
TEST(VtRenderer, ScrollingOutputGoesOutLineByLine) {
  for (const OutputMode& mode : outputModes) {
    SCOPED_TRACE(mode.name);
    VtRenderer renderer(TerminalCharset::utf8, mode.rendererUsesCarriageReturns);
    MiniTerminal terminal = terminalFor(mode, 12, 3);
    terminal.feed(renderer.start(12, 3));
    ScreenBuffer screen = screenOf(12, 3, {"line 0", "line 1"});
    screen.setCursorPosition({0, 2});
    terminal.feed(renderer.render(screen));
    const size_t before = terminal.scrollback.size();
    ScrolledRows scrolledOff;
    std::vector<std::string> expected{"line 0", "line 1"};
    for (int line = 2; line < 40; ++line) {
      scrolledOff.add(screen.row(0));
      screen.scrollUp({0, 0, 11, 2}, 1, 7);
      // Text goes to row 1, and row 2 stays blank under the cursor, as after a line end.
      screen.writeCells({0, 1}, "line " + std::to_string(line), 7);
      expected.push_back("line " + std::to_string(line));
    }
    const std::string bytes = renderer.render(screen, scrolledOff);
    terminal.feed(bytes);
    EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"line 38", "line 39", ""}));
    // Of the 40 lines the last two are still on the screen, so 38 must have been added.
    EXPECT_EQ(
        std::vector<std::string>(terminal.scrollback.begin() + before, terminal.scrollback.end()),
        std::vector<std::string>(expected.begin(), expected.end() - 2));
    if (mode.rendererUsesCarriageReturns) {
      // One move may be needed to get to where the output starts; a move per row would make
      // dozens.
      EXPECT_LE(cursorMoves(bytes), 1u) << bytes;
    } else {
      // In this mode a CR would arrive as a line feed and move the output down a row too many.
      EXPECT_EQ(bytes.find('\r'), std::string::npos);
    }
    EXPECT_EQ(terminal.column, 0);
    EXPECT_EQ(terminal.row, 2);
  }
}

// Rows drawn one below the other go on with a carriage return and line
// feeds from where the cursor stands at the end of the row above, also over
// an unchanged row.
TEST(VtRenderer, RowsBelowEachOtherNeedNoCursorMoves) {
  for (const OutputMode& mode : outputModes) {
    SCOPED_TRACE(mode.name);
    VtRenderer renderer(TerminalCharset::utf8, mode.rendererUsesCarriageReturns);
    MiniTerminal terminal = terminalFor(mode, 10, 4);
    terminal.feed(renderer.start(10, 4));
    const std::vector<std::string> rows{"first", "second", "", "fourth"};
    ScreenBuffer screen = screenOf(10, 4, rows);
    // This is the cell right behind "fourth", where drawing ends, so placing the cursor takes no
    // move of its own and the bound below can be 0.
    screen.setCursorPosition({6, 3});
    const std::string bytes = renderer.render(screen);
    terminal.feed(bytes);
    EXPECT_EQ(terminal.rows(), rows);
    EXPECT_EQ(terminal.column, 6);
    EXPECT_EQ(terminal.row, 3);
    // Without carriage returns each row but the first takes a cursor move.
    EXPECT_LE(cursorMoves(bytes), mode.rendererUsesCarriageReturns ? 0u : 2u) << bytes;
  }
}

// Random screens one after the other: the terminal always shows the model,
// glyph and colour, and never receives a raw control byte.
TEST(VtRenderer, RandomFramesAlwaysMatchTheModel) {
  // The seed is fixed and mt19937 gives the same numbers on every platform, so a failure comes
  // back at the same frame.
  std::mt19937 random(20240611);
  for (const OutputMode& mode : outputModes) {
    for (TerminalCharset charset : {TerminalCharset::utf8, TerminalCharset::ascii}) {
      SCOPED_TRACE(mode.name);
      VtRenderer renderer(charset, mode.rendererUsesCarriageReturns);
      MiniTerminal terminal = terminalFor(mode, 16, 6);
      terminal.feed(renderer.start(16, 6));
      ScreenBuffer screen(16, 6);
      for (int frame = 0; frame < 300; ++frame) {
        const int changes = static_cast<int>(random() % 20);
        for (int i = 0; i < changes; ++i) {
          const auto column = static_cast<int16_t>(random() % 16);
          const auto row = static_cast<int16_t>(random() % 6);
          // One byte in four is any of the 256 values, control bytes included; the others run from
          // 0x20 to 0x7E.
          const auto byte =
              static_cast<char>(random() % 4 == 0 ? random() % 256 : ' ' + random() % 95);
          const auto attribute = random() % 3 == 0 ? static_cast<uint16_t>(random() % 256) : 7;
          screen.writeCells({column, row}, std::string(1, byte), attribute);
        }
        // Now and then lines scroll off, up to two screenfuls, each with a
        // new bottom row.
        ScrolledRows scrolledOff;
        const int lines = random() % 8 == 0 ? static_cast<int>(random() % 13) : 0;
        for (int line = 0; line < lines; ++line) {
          scrolledOff.add(screen.row(0));
          screen.scrollUp({0, 0, 15, 5}, 1, 7);
          // Up to 16 characters, so some lines fill the row to its last column. The letter tells
          // the lines of one frame apart.
          const std::string text(random() % 17, static_cast<char>('a' + line));
          screen.writeCells({0, 5}, text, static_cast<uint16_t>(random() % 2 == 0 ? 7 : 0x1E));
        }
        screen.setCursorPosition(
            {static_cast<int16_t>(random() % 16), static_cast<int16_t>(random() % 6)});
        screen.setCursorVisible(random() % 2 == 0);
        terminal.feed(renderer.render(screen, scrolledOff));
        // The rows that scrolled off are the newest of the scroll-back.
        ASSERT_GE(terminal.scrollback.size(), scrolledOff.size());
        for (size_t line = 0; line < scrolledOff.size(); ++line) {
          std::string text;
          for (const ScreenCell& cell : scrolledOff[line]) {
            appendGlyph(text, static_cast<uint8_t>(cell.byte), charset);
          }
          // Trimmed the way MiniTerminal trims its rows. A byte 0 shows as a blank, so it is cut
          // at the end as well.
          text.erase(text.find_last_not_of(' ') + 1);
          ASSERT_EQ(terminal.scrollback[terminal.scrollback.size() - scrolledOff.size() + line],
                    text)
              << frame << " " << line;
        }
        for (int row = 0; row < 6; ++row) {
          for (int column = 0; column < 16; ++column) {
            const ScreenCell cell =
                screen.cell({static_cast<int16_t>(column), static_cast<int16_t>(row)});
            std::string glyph;
            appendGlyph(glyph, static_cast<uint8_t>(cell.byte), charset);
            ASSERT_EQ(terminal.cell(column, row).glyph, glyph)
                << frame << " " << column << "," << row;
            // The colour of a space in attribute 7 is not compared. That of a space on blue is,
            // and so is that of a byte 0 in attribute 7.
            const bool blank = cell.byte == ' ' && cell.attribute == 7;
            if (!blank) {
              ASSERT_EQ(terminal.cell(column, row).sgr, sgrParameters(cell.attribute)) << frame;
            }
          }
        }
        ASSERT_EQ(terminal.column, screen.cursor().column);
        ASSERT_EQ(terminal.row, screen.cursor().row);
        ASSERT_EQ(terminal.cursorVisible, screen.cursorVisible());
      }
    }
  }
}

// Random frames on a terminal taken from its cursor: the cells before the
// start keep the shell's text, moved up as the output scrolls, until a change
// reaches one of them and the model takes the whole screen; every other cell,
// and the rows that scroll off, show the model.
TEST(VtRenderer, RandomFramesFromTheCursorKeepTheShellsCells) {
  constexpr int width = 16;
  constexpr int height = 6;
  std::mt19937 random(20240612);
  for (const OutputMode& mode : outputModes) {
    SCOPED_TRACE(mode.name);
    for (int run = 0; run < 30; ++run) {
      VtRenderer renderer(TerminalCharset::utf8, mode.rendererUsesCarriageReturns);
      MiniTerminal terminal = terminalFor(mode, width, height);
      const CellPosition start{static_cast<int16_t>(random() % width),
                               static_cast<int16_t>(random() % height)};
      // The rows have the full width, so that shownAt() can index any column of them.
      std::vector<std::string> shell(height, std::string(width, ' '));
      // Cells are numbered in reading order: a start at {3, 2} leaves 2 * 16 + 3 = 35 cells to the
      // shell. They hold capitals and the model writes small letters, so a mix-up shows.
      for (int cell = 0; cell < start.row * width + start.column; ++cell) {
        shell[cell / width][cell % width] = static_cast<char>('A' + random() % 26);
      }
      terminal.preset(shell);
      terminal.feed(renderer.start(width, height, start));
      ScreenBuffer screen(width, height);
      screen.setCursorPosition(start);
      int shellCells = start.row * width + start.column;
      // Works out what a cell must show now. It captures by reference, so it follows the screen,
      // the shell's rows and shellCells through each scroll and takeover.
      const auto shownAt = [&](int column, int row) {
        if (row * width + column < shellCells) return std::string(1, shell[row][column]);
        std::string glyph;
        appendGlyph(
            glyph,
            static_cast<uint8_t>(
                screen.cell({static_cast<int16_t>(column), static_cast<int16_t>(row)}).byte),
            TerminalCharset::utf8);
        return glyph;
      };
      std::vector<std::string> expectedScrollback;
      for (int frame = 0; frame < 40; ++frame) {
        for (int change = static_cast<int>(random() % 6); change > 0; --change) {
          const int cell = static_cast<int>(random() % (width * height));
          // A change to one of the shell's cells is mostly dropped, to keep them over several
          // frames. When one goes through, the model has the whole screen for the rest of the run,
          // since shellCells does not grow again.
          if (cell < shellCells) {
            // Now and then a change reaches the shell's cells, as a clear does.
            if (random() % 8 != 0) continue;
            renderer.takeWholeScreen();
            shellCells = 0;
          }
          screen.writeCells(
              {static_cast<int16_t>(cell % width), static_cast<int16_t>(cell / width)},
              std::string(1, static_cast<char>('a' + random() % 26)), 7);
        }
        ScrolledRows scrolledOff;
        for (int line = random() % 5 == 0 ? static_cast<int>(random() % 9) : 0; line > 0; --line) {
          // The leaving row has to be read before the scroll below, which changes the screen, the
          // shell's rows and shellCells, and with them what shownAt() returns.
          std::string leaving;
          for (int column = 0; column < width; ++column) leaving += shownAt(column, 0);
          leaving.erase(leaving.find_last_not_of(' ') + 1);
          expectedScrollback.push_back(leaving);
          // This row is blank where the shell's cells stand, while the expected text has their
          // letters, so the renderer has to let the terminal's own row scroll off.
          scrolledOff.add(screen.row(0));
          screen.scrollUp({0, 0, width - 1, height - 1}, 1, 7);
          shell.erase(shell.begin());
          shell.emplace_back(width, ' ');
          // With 35 cells, 19 are left, and the model's part now begins at row 1, column 3. Fewer
          // than 16 become 0.
          shellCells = std::max(shellCells - width, 0);
          // The bottom row is the model's by now: of at most 95 shell cells 79 are left after a
          // scroll, and this row begins at cell 80. So it can be written without taking the whole
          // screen.
          screen.writeCells({0, height - 1}, std::string(random() % width, 'z'), 7);
        }
        screen.setCursorPosition(
            {static_cast<int16_t>(random() % width), static_cast<int16_t>(random() % height)});
        terminal.feed(renderer.render(screen, scrolledOff));
        // The whole scroll-back is compared, so start() and a takeover may not add rows of their
        // own.
        ASSERT_EQ(terminal.scrollback, expectedScrollback) << run << " " << frame;
        for (int row = 0; row < height; ++row) {
          for (int column = 0; column < width; ++column) {
            ASSERT_EQ(terminal.cell(column, row).glyph, shownAt(column, row))
                << run << " " << frame << " " << column << "," << row;
          }
        }
        ASSERT_EQ(terminal.column, screen.cursor().column);
        ASSERT_EQ(terminal.row, screen.cursor().row);
      }
    }
  }
}

}  // namespace
}  // namespace zopl

namespace zopl {
namespace {

// UTF-8 text written by the console's writer, frame after frame: wide
// characters, marks, bytes outside any sequence, overwritten halves. The
// terminal always shows what the model holds, character for character.
TEST(VtRenderer, Utf8FramesMatchTheModel) {
  const std::vector<std::string> pieces = {
      "a",
      "xyz ",
      "\xC3\xA9",
      "\xE4\xB8\xAD",
      "\xF0\x9F\x98\x80",
      "e\xCC\x81",
      "\xE9",
      "\xDA\xC4",
      "\r",
      "\b",
      "\r\n",
      "\xE6\x96\x87\xE5\xAD\x97",
  };
  std::mt19937 random(20270104);
  for (const OutputMode& mode : outputModes) {
    SCOPED_TRACE(mode.name);
    EmulatedConsole console(9, 4);
    ConsoleWriter writer(console);
    writer.setCodePage(ConsoleCodePage::utf8);
    VtRenderer renderer(TerminalCharset::utf8, mode.rendererUsesCarriageReturns);
    MiniTerminal terminal = terminalFor(mode, 9, 4);
    terminal.feed(renderer.start(9, 4));
    for (int frame = 0; frame < 300; ++frame) {
      std::string text;
      for (int piece = std::uniform_int_distribution(1, 6)(random); piece > 0; --piece) {
        text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
      }
      writer.writeConsole(text, 0);
      // The model's rows as UTF-8, a byte outside a sequence as its glyph.
      std::vector<std::string> expected;
      for (int row = 0; row < 4; ++row) {
        std::string shown;
        for (const ScreenCell& cell : console.screen().row(row)) {
          if (cell.kind() == CellKind::byte) {
            appendUtf8(shown, codePage437Glyph(static_cast<uint8_t>(cell.byte)));
          } else if (cell.kind() != CellKind::wideRight) {
            appendUtf8(shown, cell.character());
            if (cell.mark() != 0) appendUtf8(shown, cell.mark());
          }
        }
        shown.erase(shown.find_last_not_of(' ') + 1);
        expected.push_back(shown);
      }
      terminal.feed(renderer.render(console.screen()));
      ASSERT_EQ(terminal.rows(), expected) << "frame " << frame << " after " << text;
      EXPECT_EQ(terminal.column, console.cursor().column);
      EXPECT_EQ(terminal.row, console.cursor().row);
    }
  }
}

// A change to the left half alone still moves the terminal's cursor over
// both: the cursor then placed on the right half is moved there.
TEST(VtRenderer, AWideCharactersLeftHalfAloneIsDrawnWhole) {
  EmulatedConsole console(10, 2);
  ConsoleWriter writer(console);
  writer.setCodePage(ConsoleCodePage::utf8);
  writer.writeConsole("\xE4\xB8\xAD", 0);
  VtRenderer renderer;
  MiniTerminal terminal(10, 2);
  terminal.feed(renderer.start(10, 2));
  terminal.feed(renderer.render(console.screen()));
  console.fillAttributes({0, 0}, 1, 0x1E);
  console.setCursorPosition({1, 0});
  terminal.feed(renderer.render(console.screen()));
  EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"\xE4\xB8\xAD", ""}));
  EXPECT_EQ(terminal.cell(0, 0).sgr, sgrParameters(0x1E));
  EXPECT_EQ(terminal.column, 1);
}

// Where the terminal takes no UTF-8, each column of a character shows '?',
// so that the columns stay where the model has them.
TEST(VtRenderer, CharactersShowAsQuestionMarksWithoutUtf8) {
  EmulatedConsole console(10, 2);
  ConsoleWriter writer(console);
  writer.setCodePage(ConsoleCodePage::utf8);
  writer.writeConsole("\xC3\xA9\xE4\xB8\xAD!e\xCC\x81", 0);
  VtRenderer renderer(TerminalCharset::ascii);
  MiniTerminal terminal(10, 2);
  terminal.feed(renderer.start(10, 2));
  terminal.feed(renderer.render(console.screen()));
  EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"??"
                                                       "?!?",
                                                       ""}));
  EXPECT_EQ(terminal.column, 5);
}

}  // namespace
}  // namespace zopl
