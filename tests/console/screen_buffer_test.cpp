// Tests of ScreenBuffer against a plain grid of rows.
#include "console/screen_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zopl {
namespace {

// What row() hands out, as text: the renderer reads rows this way.
std::string rowText(const ScreenBuffer& screen, int row) {
  std::string text;
  for (const ScreenCell& cell : screen.row(row)) text += cell.byte;
  return text;
}

// The buffer after a run of random operations agrees with a plain grid of
// rows that does the same by copying: the rows that whole-buffer scrolls
// only move the start of are the rows row() and rows() show.
TEST(ScreenBuffer, RandomOperationsMatchAPlainGrid) {
  constexpr int width = 7;
  constexpr int height = 5;
  std::mt19937 random(7031);
  ScreenBuffer screen(width, height);
  std::vector<std::string> grid(height, std::string(width, ' '));
  for (int step = 0; step < 2000; ++step) {
    const auto column = static_cast<int16_t>(random() % width);
    const auto row = static_cast<int16_t>(random() % height);
    const char byte = static_cast<char>('a' + random() % 26);
    switch (random() % 4) {
      case 0: {
        const std::string text(random() % 10, byte);
        screen.writeCells({column, row}, text, 7);
        grid[row].replace(column, std::min<size_t>(text.size(), width - column),
                          text.substr(0, width - column));
        break;
      }
      case 1: {
        // Mostly the whole buffer, sometimes a part of it.
        const int rows = 1 + static_cast<int>(random() % (height + 1));
        CellRect area{0, 0, width - 1, height - 1};
        if (random() % 3 == 0) area = {1, row, 4, static_cast<int16_t>(height - 1)};
        screen.scrollUp(area, rows, 7);
        for (int r = area.top; r <= area.bottom; ++r) {
          const std::string moved = r + rows <= area.bottom
                                        ? grid[r + rows].substr(area.left, 4)
                                        : std::string(area.right - area.left + 1, ' ');
          if (area.left == 0 && area.right == width - 1) {
            grid[r] = r + rows <= area.bottom ? grid[r + rows] : std::string(width, ' ');
          } else {
            grid[r].replace(area.left, 4, moved);
          }
        }
        break;
      }
      case 2: {
        int count = static_cast<int>(random() % 20);
        screen.fillCharacters({column, row}, count, byte);
        for (int r = row, c = column; count > 0 && r < height; ++r, c = 0) {
          for (; c < width && count > 0; ++c, --count) grid[r][c] = byte;
        }
        break;
      }
      default:
        screen.setCursorPosition({column, row});
        break;
    }
    for (int r = 0; r < height; ++r) ASSERT_EQ(rowText(screen, r), grid[r]) << step << " " << r;
  }
  std::vector<std::string> trimmed = grid;
  for (std::string& text : trimmed) text.erase(text.find_last_not_of(' ') + 1);
  EXPECT_EQ(screen.rows(), trimmed);
}

TEST(ScreenBuffer, ResizeAfterScrollingKeepsTheRowsInTheirOrder) {
  ScreenBuffer screen(3, 4);
  screen.preset({0, 0}, "aaabbbcccddd");
  screen.scrollUp({0, 0, 2, 3}, 1, 7);
  screen.setCursorPosition({2, 3});
  screen.resize(4, 3);
  EXPECT_EQ(screen.rows(), (std::vector<std::string>{"bbb", "ccc", "ddd"}));
  EXPECT_EQ(rowText(screen, 2), "ddd ");
  EXPECT_EQ(screen.cursor(), (CellPosition{2, 2}));
  EXPECT_EQ(screen.window(), (CellRect{0, 0, 2, 2}));
}

// A terminal's resize keeps the rows around the cursor, moving them up when
// the cursor would fall off a lower screen, and counts as a change of shape
// even when a later one takes the size back.
TEST(ScreenBuffer, AResizeAroundTheCursorKeepsItsRows) {
  struct Case {
    const char* name;
    CellPosition cursor;
    int16_t width;
    int16_t height;
    std::vector<std::string> rows;
    CellPosition cursorAfter;
  };
  const Case cases[] = {
      {"lower, the cursor at the bottom", {1, 3}, 3, 2, {"ccc", "ddd"}, {1, 1}},
      {"lower, the cursor above the cut", {1, 1}, 3, 2, {"aaa", "bbb"}, {1, 1}},
      {"narrower and lower", {2, 2}, 2, 1, {"cc"}, {1, 0}},
      {"higher and wider", {2, 3}, 5, 5, {"aaa", "bbb", "ccc", "ddd", ""}, {2, 3}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScreenBuffer screen(3, 4);
    screen.preset({0, 0}, "aaabbbcccddd");
    screen.setCursorPosition(test.cursor);
    const uint32_t before = screen.info().shapeChanges;
    screen.resizeAroundCursor(test.width, test.height);
    EXPECT_EQ(screen.rows(), test.rows);
    EXPECT_EQ(screen.cursor(), test.cursorAfter);
    EXPECT_EQ(screen.window(), (CellRect{0, 0, static_cast<int16_t>(test.width - 1),
                                         static_cast<int16_t>(test.height - 1)}));
    EXPECT_EQ(screen.info().shapeChanges, before + 1);
    screen.resizeAroundCursor(3, 4);
    EXPECT_EQ(screen.info().shapeChanges, before + 2);
    screen.resizeAroundCursor(3, 4);
    EXPECT_EQ(screen.info().shapeChanges, before + 2);
  }
}

}  // namespace
}  // namespace zopl
