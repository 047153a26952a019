// The C face against the C++ face: one script run in each, driven from the
// same tape (keys, clock, stops, limits, variables set and read), must give
// the same answers at every step: states, wake times, line numbers, error
// codes, the screen's rows, cells and cursor, the variables. The input is the
// script, a zero byte, then the tape, whose first two bytes give the limits.
#include <zopl/zopl.h>
#include <zopl/zopl_c.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The C face's state as the C++ face names it; a value of neither aborts.
zopl::RunState cppState(zopl_state state) {
  // Matched name by name, so the two enums need not number their states alike.
  switch (state) {
    case ZOPL_RAN_LINE:
      return zopl::RunState::ranLine;
    case ZOPL_WAITING_FOR_KEY:
      return zopl::RunState::waitingForKey;
    case ZOPL_WAITING_FOR_ENTRY:
      return zopl::RunState::waitingForEntry;
    case ZOPL_SLEEPING:
      return zopl::RunState::sleeping;
    case ZOPL_FINISHED:
      return zopl::RunState::finished;
    case ZOPL_STOPPED:
      return zopl::RunState::stopped;
    case ZOPL_FAILED:
      return zopl::RunState::failed;
    case ZOPL_VARIABLE_LIMIT:
      return zopl::RunState::variableLimit;
    case ZOPL_TEXT_LIMIT:
      return zopl::RunState::textLimit;
    case ZOPL_BUSY:
      return zopl::RunState::busy;
    default:
      std::abort();
  }
}

// Every check goes through here, including those whose argument makes the C call itself, so it has
// to run in each build. An abort is what the fuzzer reports as a crash.
void same(bool agree) {
  if (!agree) std::abort();
}

// NaN equals nothing, itself included, so two NaNs are accepted as agreement. Zeros of either sign
// also count as equal.
bool sameNumber(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// `user` is the address of the pair's cNow, handed over when the clock is set.
std::int64_t readClock(void* user) {
  return *static_cast<std::int64_t*>(user);
}

// The two faces of one run.
struct Pair {
  zopl::Context context = zopl::Context::emulated(40, 8, zopl::Context::Input::keys);
  zopl_context* c = zopl_context_new_emulated(40, 8, 1);
  // Each face reads a clock variable of its own. The two must be moved together, or wake times and
  // sleeps drift apart without either face being wrong.
  std::int64_t now = 0;
  std::int64_t cNow = 0;
  // Empty until the constructor has set the clock. Declared after `context`, so it is destroyed
  // before it.
  std::optional<zopl::ScriptRun> run;
  zopl_run* cRun = nullptr;

  // Both faces get the same clock, script and limits in the same order before the first advance,
  // since every later comparison rests on an equal start.
  Pair(std::string_view script, zopl::Limits limits) {
    if (c == nullptr) std::abort();
    context.setClock([this] { return now; });
    same(zopl_context_set_clock(c, readClock, &cNow) == ZOPL_OK);
    run.emplace(zopl::ScriptRun::fromText(script, context));
    // The script is a slice of the fuzzer's input with no zero byte of its own to rely on, so its
    // length goes with it.
    cRun = zopl_run_new_text(c, script.data(), script.size(), nullptr, nullptr);
    if (cRun == nullptr) std::abort();
    run->setLimits(limits);
    same(zopl_run_set_limits(cRun, limits.variables, limits.textBytes) == ZOPL_OK);
  }
  ~Pair() {
    // The run goes before the context it was made on.
    zopl_run_free(cRun);
    zopl_context_free(c);
  }
  // The clock callback holds `this` and the C context holds the address of cNow, so a pair must
  // stay where it was built.
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;

  void compareRun() const {
    same(cppState(zopl_run_state(cRun)) == run->state());
    same((zopl_run_finished(cRun) != 0) == run->finished());
    same(zopl_run_line_number(cRun) == run->lineNumber());
    same(zopl_run_error_code(cRun) == run->errorCode());
    std::int64_t when = -1;
    const std::optional<std::int64_t> wake = run->wakeTime();
    same((zopl_run_wake_time(cRun, &when) != 0) == wake.has_value());
    if (wake) same(when == *wake);
    same(zopl_context_now(c) == context.now());
  }

  // A row copied into a buffer of `size` bytes, snprintf-style.
  void compareScreen(std::size_t size) const {
    same(zopl_context_width(c) == context.width());
    same(zopl_context_height(c) == context.height());
    same(zopl_context_cursor_row(c) == context.cursorRow());
    same(zopl_context_cursor_column(c) == context.cursorColumn());
    const std::vector<std::string> rows = context.screenRows();
    char buffer[64];
    // One row beyond each edge is asked for too; there the C face must answer as for an empty row.
    for (int row = -1; row <= context.height(); ++row) {
      const std::string expected =
          row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : std::string();
      // The filler makes a missing terminator show, since no byte is zero beforehand.
      std::memset(buffer, 'x', sizeof buffer);
      same(zopl_context_row(c, row, buffer, size) == expected.size());
      if (size > 0) {
        // The length returned is that of the whole row even when the copy is cut: with size 3 and
        // a row "abcdef" it is 6, and the buffer holds "ab" and a zero byte. With size 0 only the
        // length is checked.
        const std::size_t written = std::min(expected.size(), size - 1);
        same(std::memcmp(buffer, expected.data(), written) == 0 && buffer[written] == '\0');
      }
      for (int column = -1; column <= context.width(); ++column) {
        const zopl::Context::Cell cell = context.cell(row, column);
        same(zopl_context_cell_character(c, row, column) == cell.character);
        same(zopl_context_cell_attribute(c, row, column) == cell.attribute);
      }
    }
  }

  void compareVariables(std::size_t size) const {
    const auto variables = run->variables();
    same(zopl_run_variable_count(cRun) == variables.size());
    char name[64];
    // Goes one index past the last variable, where the C face must return length 0.
    for (std::size_t index = 0; index <= variables.size(); ++index) {
      double value = -1;
      std::memset(name, 'x', sizeof name);
      const std::size_t length = zopl_run_variable_at(cRun, index, name, size, &value);
      if (index == variables.size()) {
        same(length == 0);
        continue;
      }
      const std::string& expected = variables[index].first;
      same(length == expected.size() && sameNumber(value, variables[index].second));
      if (size > 0) {
        const std::size_t written = std::min(expected.size(), size - 1);
        same(std::memcmp(name, expected.data(), written) == 0 && name[written] == '\0');
      }
      double found = 0;
      const std::optional<double> byName = run->variable(expected);
      same((zopl_run_variable(cRun, expected.c_str(), &found) != 0) == byName.has_value());
      if (byName) same(sameNumber(found, *byName));
    }
  }

  void advance() {
    const zopl::RunState state = run->advance();
    same(cppState(zopl_run_advance(cRun)) == state);
    compareRun();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Without a zero byte, find gives npos and the whole input is script. The min in the tape's
  // start then keeps substr from throwing for a position past the end.
  const std::size_t split = std::min(input.find('\0'), input.size());
  const std::string_view script = input.substr(0, split);
  std::string_view tape = input.substr(std::min(split + 1, input.size()));
  // The tape's first two bytes are the limits: a few variables, and text
  // by 16 bytes; 0 is none.
  zopl::Limits limits{1000, 1 << 20};
  if (tape.size() >= 2) {
    // Bytes 0x13 and 0x02, for example, give 19 % 16 = 3 variables and 2 * 16 = 32 bytes of text.
    limits = {static_cast<unsigned char>(tape[0]) % 16u, static_cast<unsigned char>(tape[1]) * 16u};
    tape.remove_prefix(2);
  }
  Pair pair(script, limits);

  // A round runs a line, uses up a tape byte or, once the tape is empty, wakes or stops the run,
  // so the bound grows with both lengths: a script of 10 bytes and a tape of 4 get 44 rounds.
  const std::size_t mostSteps = 2 * (script.size() + tape.size()) + 16;
  for (std::size_t steps = 0; steps < mostSteps; ++steps) {
    pair.advance();
    const zopl::RunState state = pair.run->state();
    if (pair.run->finished()) {
      pair.compareScreen(64);
      pair.compareVariables(64);
      return 0;
    }
    // Only a run that waits takes a byte from the tape.
    if (state == zopl::RunState::ranLine || state == zopl::RunState::busy) continue;
    if (tape.empty()) {
      // With no tape left, a sleep is ended by moving both clocks to its wake time; a wait for a
      // key or an entry has no such time and is stopped.
      if (std::optional<std::int64_t> wake = pair.run->wakeTime()) {
        pair.now = pair.cNow = *wake;
      } else {
        pair.run->stop();
        same(zopl_run_stop(pair.cRun) == ZOPL_OK);
      }
      continue;
    }
    const auto byte = static_cast<unsigned char>(tape.front());
    tape.remove_prefix(1);
    if (byte < 0x80) {
      const char typed = static_cast<char>(byte);
      pair.context.typeText(std::string_view(&typed, 1));
      same(zopl_context_type_text(pair.c, &typed, 1) == 1);
    } else if (byte <= 0x8A) {
      // One number is cast to both key enums, so their values must match from 0 to 10.
      pair.context.pressKey(static_cast<zopl::Key>(byte - 0x80));
      same(zopl_context_press_key(pair.c, static_cast<zopl_key>(byte - 0x80)) == 1);
    } else if (byte <= 0xEF) {
      // From 37 for 0x8B up to 101 * 37 = 3737 for 0xEF.
      pair.now += (byte - 0x8A) * 37;  // a clock that only moves on
      pair.cNow = pair.now;
    } else if (byte <= 0xF7) {
      // The texts copied into buffers of every size from 0 up.
      pair.compareScreen((byte - 0xF0) * 3);
      // Sizes run from 0 to 21 in steps of 3, all within the 64-byte buffers.
      pair.compareVariables((byte - 0xF0) * 3);
    } else if (byte <= 0xFD) {
      // The byte picks name and value together: 0xF8 sets "a" to -3, 0xF9 sets "B" to -0.5, 0xFD
      // sets "timer" to 9.5. The last two names are built-in ones, so assignments to those are
      // compared as well.
      const double value = (byte - 0xF8) * 2.5 - 3;
      const char* names[] = {"a", "B", "x", "someVar", "rnd", "timer"};
      pair.run->setVariable(names[byte - 0xF8], value);
      same(zopl_run_set_variable(pair.cRun, names[byte - 0xF8], value) == ZOPL_OK);
    } else {
      pair.run->stop();
      same(zopl_run_stop(pair.cRun) == ZOPL_OK);
    }
  }
  std::abort();  // a run that neither ends nor waits for what it was given
}
