// The C interface as a C host uses it; written in C++ only for GoogleTest.
#include <gtest/gtest.h>
#include <zopl/zopl_c.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Calls the C functions the way a host program would: make a context, make a run of a script on
// it, step or run it, then read back rows, cells and variables. Contexts are either emulated, fed
// by text or by keys, or pass their output to the host's callbacks along with a user pointer. A
// run is freed before its context except where outliving it is the point. Null handles, bad
// arguments, limits and calls made from inside a hook are checked by the status they return. This
// helper names its scripts t.zopl and passes no zopl_error.
zopl_run* textRun(zopl_context* context, const std::string& text) {
  return zopl_run_new_text(context, text.data(), text.size(), "t.zopl", nullptr);
}

// Reads a screen row as a string. The buffer holds 127 characters and the terminator, enough for
// the widest context here, 80 columns; the length that zopl_context_row returns is not needed.
std::string row(zopl_context* context, int index) {
  char buffer[128];
  zopl_context_row(context, index, buffer, sizeof buffer);
  return buffer;
}

// A NULL handle is what a failed zopl_*_new gives: every call answers for it,
// and a run that could not be made reads as failed, never as finished.
TEST(CInterface, EveryFunctionTakesANullHandle) {
  EXPECT_EQ(zopl_context_now(nullptr), 0);
  EXPECT_EQ(zopl_context_set_clock(nullptr, nullptr, nullptr), ZOPL_NO_HANDLE);
  EXPECT_EQ(zopl_context_set_input(nullptr, "1", 1), ZOPL_NO_HANDLE);
  EXPECT_EQ(zopl_context_type_text(nullptr, "1", 1), 0u);
  EXPECT_EQ(zopl_context_press_key(nullptr, ZOPL_KEY_ENTER), 0);
  EXPECT_EQ(zopl_context_limit_queued_keys(nullptr, 5), ZOPL_NO_HANDLE);
  EXPECT_EQ(zopl_context_width(nullptr), 0);
  EXPECT_EQ(zopl_context_height(nullptr), 0);
  // Filled beforehand, so the empty string below shows that the call wrote a terminator even
  // without a context.
  char buffer[4] = "xyz";
  EXPECT_EQ(zopl_context_row(nullptr, 0, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(zopl_context_cell_character(nullptr, 0, 0), ' ');
  EXPECT_EQ(zopl_context_cell_attribute(nullptr, 0, 0), 7);
  EXPECT_EQ(zopl_context_cell_code_point(nullptr, 0, 0), U' ');
  EXPECT_EQ(zopl_context_set_code_page(nullptr, ZOPL_CODE_PAGE_UTF8), ZOPL_NO_HANDLE);
  EXPECT_EQ(zopl_context_cursor_row(nullptr), 0);
  EXPECT_EQ(zopl_context_cursor_column(nullptr), 0);
  EXPECT_EQ(zopl_context_free(nullptr), ZOPL_NO_HANDLE);

  zopl_error error{};
  EXPECT_EQ(zopl_run_new_text(nullptr, "", 0, nullptr, &error), nullptr);
  // A constructor has no handle to answer with, so the reason for its null result comes through
  // the error struct.
  EXPECT_EQ(error.code, EINVAL);
  EXPECT_EQ(zopl_run_new_file(nullptr, "x", &error), nullptr);
  EXPECT_EQ(zopl_run_step(nullptr), ZOPL_FAILED);
  EXPECT_EQ(zopl_run_run(nullptr), ZOPL_FAILED);
  EXPECT_EQ(zopl_run_advance(nullptr), ZOPL_FAILED);
  EXPECT_EQ(zopl_run_state(nullptr), ZOPL_FAILED);
  EXPECT_EQ(zopl_run_wake_time(nullptr, nullptr), 0);
  EXPECT_EQ(zopl_run_stop(nullptr), ZOPL_NO_HANDLE);
  EXPECT_EQ(zopl_run_set_line_hook(nullptr, nullptr, nullptr), ZOPL_NO_HANDLE);
  EXPECT_EQ(zopl_run_set_limits(nullptr, 1, 1), ZOPL_NO_HANDLE);
  const zopl_limits limits{};
  EXPECT_EQ(zopl_run_set_all_limits(nullptr, &limits), ZOPL_NO_HANDLE);
  // Finished answers 1 although the state is ZOPL_FAILED, so a host that loops until the run is
  // finished also stops on a null run.
  EXPECT_EQ(zopl_run_finished(nullptr), 1);
  EXPECT_EQ(zopl_run_line_number(nullptr), 0);
  EXPECT_EQ(zopl_run_error_code(nullptr), 0);
  EXPECT_EQ(zopl_run_variable(nullptr, "a", nullptr), 0);
  EXPECT_EQ(zopl_run_set_variable(nullptr, "a", 1), ZOPL_NO_HANDLE);
  EXPECT_EQ(zopl_run_variable_count(nullptr), 0u);
  EXPECT_EQ(zopl_run_variable_at(nullptr, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(zopl_run_free(nullptr), ZOPL_NO_HANDLE);

  zopl_findings* none = zopl_check_file(nullptr, &error);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(zopl_findings_count(nullptr), 0u);
  EXPECT_EQ(zopl_finding_line(nullptr, 0), 0);
  // The message is an empty string and not null, so a host can print it without a test.
  EXPECT_STREQ(zopl_finding_message(nullptr, 0), "");
  zopl_findings_free(nullptr);
}

TEST(CInterface, ARunOutlivingItsContextIsFinished) {
  zopl_context* context = zopl_context_new_emulated(20, 4, 0);
  zopl_run* run = textRun(context, "dim a = 1\ndim b = 2\n");
  EXPECT_EQ(zopl_run_step(run), ZOPL_RAN_LINE);
  // Freed with the second line still to run. The run handle stays valid, but it has no more lines
  // and no variables, and it still needs its own zopl_run_free.
  zopl_context_free(context);
  EXPECT_EQ(zopl_run_step(run), ZOPL_FINISHED);
  EXPECT_EQ(zopl_run_finished(run), 1);
  EXPECT_EQ(zopl_run_variable_count(run), 0u);
  zopl_run_free(run);
}

TEST(CInterface, TextsComeBackAsSnprintfGivesThem) {
  zopl_context* context = zopl_context_new_emulated(20, 4, 0);
  // The variable's name has 13 letters and the printed text 11 characters, both too long for the
  // buffer of 6 below, so each call has to cut its text.
  zopl_run* run = textRun(context, "dim aVeryLongName = 3\nprint \"hello world\"\n");
  EXPECT_EQ(zopl_run_run(run), ZOPL_FINISHED);
  char small[6];
  // The result is the full length, 11, while the buffer gets five characters and the terminator. A
  // host can thus tell that the text was cut when the result is not less than the size it passed.
  EXPECT_EQ(zopl_context_row(context, 0, small, sizeof small), 11u);
  EXPECT_STREQ(small, "hello");
  // A null buffer of size 0 asks for the length alone, which lets a host allocate 12 bytes and
  // call again.
  EXPECT_EQ(zopl_context_row(context, 0, nullptr, 0), 11u);
  EXPECT_EQ(zopl_context_row(context, 99, small, sizeof small), 0u);
  double value = 0;
  EXPECT_EQ(zopl_run_variable_at(run, 0, small, sizeof small, &value), 13u);
  // Names are given back in lower case, here cut to five letters.
  EXPECT_STREQ(small, "avery");
  EXPECT_EQ(value, 3);
  // The script makes one variable, so index 1 is past the end.
  EXPECT_EQ(zopl_run_variable_at(run, 1, small, sizeof small, &value), 0u);
  EXPECT_EQ(zopl_context_cell_character(context, 0, 4), 'o');
  // Column 40 lies outside the 20 columns and reads as a blank.
  EXPECT_EQ(zopl_context_cell_character(context, 0, 40), ' ');
  zopl_run_free(run);
  zopl_context_free(context);
}

// The code page is chosen from C too; a cell tells its character either way.
TEST(CInterface, ChoosesTheCodePage) {
  struct Case {
    int codePage;
    char32_t first;
    char32_t second;
  };
  // The script prints the two bytes C3 A9 and an x. Under code page 437 each byte is a character
  // of its own, so the first two cells hold '├' and '⌐'; under UTF-8 the pair is one 'é' and the x
  // follows in the second cell. The number 7 is no known code page: it is accepted and behaves as
  // 437.
  for (const Case& given : {Case{ZOPL_CODE_PAGE_437, U'├', U'⌐'},
                            Case{ZOPL_CODE_PAGE_UTF8, U'é', U'x'}, Case{7, U'├', U'⌐'}}) {
    zopl_context* context = zopl_context_new_emulated(20, 3, 0);
    EXPECT_EQ(zopl_context_set_code_page(context, static_cast<zopl_code_page>(given.codePage)),
              ZOPL_OK);
    // The x after \xA9 is no hexadecimal digit, so the escape ends before it and the x stays a
    // letter of its own.
    const char script[] = "print \"\xC3\xA9x\"\n";
    // The size leaves out the terminator that sizeof counts; the script is passed by length.
    zopl_run* run = zopl_run_new_text(context, script, sizeof script - 1, nullptr, nullptr);
    zopl_run_run(run);
    EXPECT_EQ(zopl_context_cell_code_point(context, 0, 0), uint32_t{given.first}) << given.codePage;
    EXPECT_EQ(zopl_context_cell_code_point(context, 0, 1), uint32_t{given.second})
        << given.codePage;
    zopl_run_free(run);
    zopl_context_free(context);
  }
}

// What the callbacks share through the user pointer. It must outlive the context, since they reach
// it whenever the context reads, writes or flushes.
struct HostLog {
  std::string written;
  std::string input = "5\n";
  int flushes = 0;
};

TEST(CInterface, AHostConsoleOfCallbacksGetsTheBytes) {
  HostLog log;
  zopl_host_console console{};
  console.user = &log;
  // Callbacks for C must be plain function pointers, so these lambdas capture nothing and find the
  // log through user.
  console.write = [](void* user, const char* bytes, size_t size) {
    static_cast<HostLog*>(user)->written.append(bytes, size);
  };
  // Hands out at most size bytes and removes them from the front, so the next call goes on where
  // this one ended. Once the input is used up it returns 0, which stands for the end of input.
  console.read = [](void* user, char* buffer, size_t size) -> size_t {
    std::string& input = static_cast<HostLog*>(user)->input;
    const size_t count = std::min(size, input.size());
    std::memcpy(buffer, input.data(), count);
    input.erase(0, count);
    return count;
  };
  console.flush = [](void* user) { ++static_cast<HostLog*>(user)->flushes; };
  zopl_context* context = zopl_context_new_host(&console);
  zopl_run* run = textRun(context, "dim a\ninput a\nprint \"a=\"; a\n");
  EXPECT_EQ(zopl_run_run(run), ZOPL_FINISHED);
  // The line ends in CR LF, and neither a prompt nor the entered 5 is written to the host.
  EXPECT_EQ(log.written, "a=5\r\n");
  EXPECT_GE(log.flushes, 1);
  zopl_run_free(run);
  zopl_context_free(context);

  // No callbacks at all: output dropped, no input.
  zopl_host_console empty{};
  context = zopl_context_new_host(&empty);
  run = textRun(context, "dim a = 2\ninput a\nprint a\n");
  EXPECT_EQ(zopl_run_run(run), ZOPL_FINISHED);
  double a = -1;
  EXPECT_EQ(zopl_run_variable(run, "A", &a), 1);
  // With nothing to read, the input statement replaces the earlier 2 with 0. The lookup by "A"
  // finds the variable a, as case does not matter.
  EXPECT_EQ(a, 0);
  zopl_run_free(run);
  zopl_context_free(context);
}

TEST(CInterface, TheLineHookAndStopWork) {
  zopl_context* context = zopl_context_new_emulated(20, 4, 1);
  zopl_run* run = textRun(context, "dim a\nprin 1\nsleep 100000, 1\n");
  struct Seen {
    std::vector<std::string> lines;
    zopl_run* run;
  } seen{{}, run};
  // The hook gets the line's text as a pointer and a size, so the string is built from both and
  // not from a terminator. Its last argument is 0 for a line that is ignored, such as the misspelt
  // "prin 1".
  zopl_run_set_line_hook(
      run,
      [](void* user, const char* name, int line, const char* text, size_t size, int runs) {
        auto* into = static_cast<Seen*>(user);
        into->lines.push_back(std::string(name) + ":" + std::to_string(line) + ":" +
                              std::string(text, size) + (runs ? "" : " (ignored)"));
      },
      &seen);
  // The clock reads this variable, which stays 0 for the whole test: the sleep is due at 0 +
  // 100000 and cannot end by itself.
  int64_t now = 0;
  zopl_context_set_clock(
      context, [](void* user) { return *static_cast<int64_t*>(user); }, &now);
  EXPECT_EQ(zopl_run_advance(run), ZOPL_RAN_LINE);
  // An ignored line still takes one advance and answers ZOPL_RAN_LINE.
  EXPECT_EQ(zopl_run_advance(run), ZOPL_RAN_LINE);
  // The advance starts the sleep and returns at once; the host asks for the wake time and chooses
  // when to call again.
  EXPECT_EQ(zopl_run_advance(run), ZOPL_SLEEPING);
  int64_t wake = 0;
  EXPECT_EQ(zopl_run_wake_time(run, &wake), 1);
  EXPECT_EQ(wake, 100000);
  // Stopping works in the middle of the sleep: the next advance answers ZOPL_STOPPED though the
  // clock has not moved.
  zopl_run_stop(run);
  EXPECT_EQ(zopl_run_advance(run), ZOPL_STOPPED);
  EXPECT_EQ(seen.lines, std::vector<std::string>({"t.zopl:1:dim a", "t.zopl:2:prin 1 (ignored)",
                                                  "t.zopl:3:sleep 100000, 1"}));
  zopl_run_free(run);
  zopl_context_free(context);
}

TEST(CInterface, FilesThatCannotBeReadSayWhy) {
  zopl_context* context = zopl_context_new_emulated(20, 4, 0);
  zopl_error error{};
#if !defined(_WIN32)
  // The device exists and can be opened, so this checks the refusal of anything but a regular
  // file, which has its own code and message.
  EXPECT_EQ(zopl_run_new_file(context, "/dev/null", &error), nullptr);
  EXPECT_EQ(error.code, ENODEV);
  EXPECT_STREQ(error.message, "cannot read '/dev/null': not a regular file");
#endif
  EXPECT_EQ(zopl_check_file("/nonexistent/x.zopl", &error), nullptr);
  EXPECT_EQ(error.code, ENOENT);
  // The error pointer may be null; the null result alone then tells of the failure.
  EXPECT_EQ(zopl_run_new_file(context, "/nonexistent/x.zopl", nullptr), nullptr);
  zopl_context_free(context);
}

// Two runs of one context stepped from two threads take turns: each line
// runs whole, and both runs read their own lines to the end.
TEST(CInterfaceThreaded, TwoRunsOfOneContextTakeTurns) {
  zopl_context* context = zopl_context_new_emulated(80, 25, 0);
  std::string first;
  std::string second;
  for (int line = 0; line < 300; ++line) {
    // Each pair of lines makes one new variable, so a count of 300 at the end shows that the run
    // carried out each of its dim lines. The printed word shows whose line a row came from.
    first += "dim a" + std::to_string(line) + " = rnd\nprint \"first\"\n";
    second += "dim b" + std::to_string(line) + " = rnd\nprint \"second\"\n";
  }
  zopl_run* one = textRun(context, first);
  zopl_run* two = textRun(context, second);
  // The other run goes on this thread at the same time. Both write to the same screen, so a line
  // broken up by the other run would leave a mixed row such as "firsecond".
  std::thread stepper([one] { zopl_run_run(one); });
  zopl_run_run(two);
  // Joined before anything is read, so both runs are at their end when counts and rows are
  // compared.
  stepper.join();
  EXPECT_EQ(zopl_run_variable_count(one), 300u);
  EXPECT_EQ(zopl_run_variable_count(two), 300u);
  // The cursor waits on the bottom row, below the last line written.
  for (int index = 0; index < 24; ++index) {
    const std::string shown = row(context, index);
    EXPECT_TRUE(shown == "first" || shown == "second") << index << ": " << shown;
  }
  zopl_run_free(one);
  zopl_run_free(two);
  zopl_context_free(context);
}

}  // namespace

namespace {

// What a C line hook tries on its own run, and what each call answered.
struct HookTries {
  // Both handles are filled in before the hook is set, because the hook calls back through them.
  zopl_run* run = nullptr;
  zopl_context* context = nullptr;
  std::vector<int> answers;
};

}  // namespace

// From inside its own step a run cannot be stepped or freed, nor its
// context freed: each call says so and does nothing; the queries answer.
TEST(CInterface, CallsFromTheRunsOwnHookAreRefusedWithAStatus) {
  HookTries tries;
  tries.context = zopl_context_new_emulated(20, 4, 1);
  tries.run = textRun(tries.context, "dim a = 1\nsleep 100, 1\ndim b = 2\n");
  ASSERT_EQ(zopl_run_set_line_hook(
                tries.run,
                [](void* user, const char*, int line, const char*, size_t, int) {
                  auto& t = *static_cast<HookTries*>(user);
                  // Acts on the last line alone, so the run is plainly inside a step and the
                  // earlier lines pass undisturbed.
                  if (line != 3) return;
                  t.answers = {zopl_run_step(t.run),
                               zopl_run_advance(t.run),
                               zopl_run_run(t.run),
                               zopl_run_free(t.run),
                               zopl_context_free(t.context),
                               zopl_run_state(t.run),
                               zopl_run_wake_time(t.run, nullptr),
                               zopl_run_line_number(t.run)};
                },
                &tries),
            ZOPL_OK);
  // The clock is moved by hand: the sleep begins at 0 and is due at 100, and it ends on the first
  // advance after now is set to 100.
  int64_t now = 0;
  ASSERT_EQ(zopl_context_set_clock(
                tries.context, [](void* user) { return *static_cast<int64_t*>(user); }, &now),
            ZOPL_OK);
  EXPECT_EQ(zopl_run_advance(tries.run), ZOPL_RAN_LINE);
  EXPECT_EQ(zopl_run_advance(tries.run), ZOPL_SLEEPING);
  int64_t wake = 0;
  EXPECT_EQ(zopl_run_wake_time(tries.run, &wake), 1);
  EXPECT_EQ(wake, 100);
  now = 100;
  // This advance ends the sleep line; the third line, where the hook makes its calls, runs on the
  // next one.
  EXPECT_EQ(zopl_run_advance(tries.run), ZOPL_RAN_LINE);
  EXPECT_EQ(zopl_run_advance(tries.run), ZOPL_RAN_LINE);
  // The three ways to step are refused, and the two frees answer that the run is in its own step.
  // The queries still work: the state is that of the last finished advance, there is no wake time,
  // and the line is 3.
  EXPECT_EQ(tries.answers,
            (std::vector<int>{ZOPL_REFUSED, ZOPL_REFUSED, ZOPL_REFUSED, ZOPL_IN_OWN_STEP,
                              ZOPL_IN_OWN_STEP, ZOPL_RAN_LINE, 0, 3}));
  double b = 0;
  EXPECT_EQ(zopl_run_variable(tries.run, "b", &b), 1);
  // The line ran in full after the hook returned, so the refused calls left the run intact.
  EXPECT_EQ(b, 2);
  EXPECT_EQ(zopl_run_advance(tries.run), ZOPL_FINISHED);
  // The same frees succeed once no step is under way.
  EXPECT_EQ(zopl_run_free(tries.run), ZOPL_OK);
  EXPECT_EQ(zopl_context_free(tries.context), ZOPL_OK);
}

TEST(CInterface, KeysTakenAreCountedAndTheStatusesSayWhy) {
  zopl_context* keys = zopl_context_new_emulated(20, 4, 1);
  zopl_context* text = zopl_context_new_emulated(20, 4, 0);
  // Whole input text belongs to the context made with 0 and key presses to the one made with 1;
  // each turns down the other's calls, with a status or with a count of 0.
  EXPECT_EQ(zopl_context_set_input(keys, "1\n", 2), ZOPL_NOT_THIS_CONSOLE);
  EXPECT_EQ(zopl_context_set_input(text, "1\n", 2), ZOPL_OK);
  EXPECT_EQ(zopl_context_type_text(text, "1\n", 2), 0u);
  EXPECT_EQ(zopl_context_press_key(text, ZOPL_KEY_ENTER), 0);
  // The queue holds three keys: "12" fits, of "34" the 3 alone is taken, and Enter finds no room.
  // The returned counts tell the host what to send again.
  EXPECT_EQ(zopl_context_limit_queued_keys(keys, 3), ZOPL_OK);
  EXPECT_EQ(zopl_context_type_text(keys, "12", 2), 2u);
  EXPECT_EQ(zopl_context_type_text(keys, "34", 2), 1u);
  EXPECT_EQ(zopl_context_press_key(keys, ZOPL_KEY_ENTER), 0);
  zopl_run* run = textRun(keys, "dim a\ninput a\n");
  EXPECT_EQ(zopl_run_set_limits(run, 10, 1000), ZOPL_OK);
  EXPECT_EQ(zopl_run_advance(run), ZOPL_RAN_LINE);
  // The entry has taken 1, 2 and 3 out of the queue and waits for more, so the Enter refused
  // before is now accepted and completes 123.
  EXPECT_EQ(zopl_run_advance(run), ZOPL_WAITING_FOR_ENTRY);
  EXPECT_EQ(zopl_context_press_key(keys, ZOPL_KEY_ENTER), 1);
  EXPECT_EQ(zopl_run_advance(run), ZOPL_RAN_LINE);
  double a = 0;
  EXPECT_EQ(zopl_run_variable(run, "a", &a), 1);
  EXPECT_EQ(a, 123);
  // Setting a name the script never declared creates it, which makes the count 2 below.
  EXPECT_EQ(zopl_run_set_variable(run, "c", 5), ZOPL_OK);
  EXPECT_EQ(zopl_run_set_variable(run, nullptr, 5), ZOPL_NO_HANDLE);
  EXPECT_EQ(zopl_run_variable_count(run), 2u);
  // Given a value beforehand to show that an index past the end empties the name but leaves the
  // number as it was.
  char name[8] = "x";
  a = -1;
  EXPECT_EQ(zopl_run_variable_at(run, 2, name, sizeof name, &a), 0u);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(a, -1) << "past the last the value is left alone";
  EXPECT_EQ(zopl_run_stop(run), ZOPL_OK);
  // Allowed while the run still exists; its handle has to be freed separately further down.
  EXPECT_EQ(zopl_context_free(keys), ZOPL_OK);
  // The run outlived its context: a finished run whose calls say it has gone.
  EXPECT_EQ(zopl_run_state(run), ZOPL_FINISHED);
  // ZOPL_GONE differs from ZOPL_NO_HANDLE: the handle is real, but the context behind it has been
  // freed.
  EXPECT_EQ(zopl_run_stop(run), ZOPL_GONE);
  EXPECT_EQ(zopl_run_set_limits(run, 1, 1), ZOPL_GONE);
  EXPECT_EQ(zopl_run_set_line_hook(run, nullptr, nullptr), ZOPL_GONE);
  EXPECT_EQ(zopl_run_set_variable(run, "a", 1), ZOPL_GONE);
  EXPECT_EQ(zopl_run_free(run), ZOPL_OK);
  EXPECT_EQ(zopl_context_free(text), ZOPL_OK);
}

// The calls the other cases make only with NULL, here with real handles and
// every result checked.
TEST(CInterface, TheRestWithRealHandles) {
  EXPECT_STRNE(zopl_version(), "");
  zopl_context* context = zopl_context_new_emulated(12, 3, 0);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(zopl_context_width(context), 12);
  EXPECT_EQ(zopl_context_height(context), 3);
  EXPECT_EQ(zopl_context_now(context), 0);
  zopl_run* run = textRun(context, "dim 9lives = 2\nprint \"ab\";\n");
  EXPECT_EQ(zopl_run_run(run), ZOPL_FINISHED);
  // The malformed dim leaves an error code behind, yet the run goes on to the print and finishes.
  EXPECT_EQ(zopl_run_error_code(run), 1);
  EXPECT_EQ(zopl_context_cursor_row(context), 0);
  // The closing semicolon keeps the cursor on the same row, just after the two letters.
  EXPECT_EQ(zopl_context_cursor_column(context), 2);
  EXPECT_EQ(zopl_context_cell_character(context, 0, 1), 'b');
  EXPECT_EQ(zopl_context_cell_attribute(context, 0, 1), 7);
  EXPECT_EQ(zopl_run_free(run), ZOPL_OK);

  // The length 12 takes in all but the final newline, so the last line is also checked when
  // nothing ends it.
  zopl_findings* findings = zopl_check_text("dim a\nprin a\n", 12);
  ASSERT_NE(findings, nullptr);
  ASSERT_EQ(zopl_findings_count(findings), 1u);
  EXPECT_EQ(zopl_finding_line(findings, 0), 2);
  EXPECT_STREQ(zopl_finding_message(findings, 0), "'prin' is not a statement: the line is ignored");
  EXPECT_EQ(zopl_finding_line(findings, 1), 0);
  EXPECT_STREQ(zopl_finding_message(findings, 1), "");
  zopl_findings_free(findings);

  const std::string path = testing::TempDir() + "c_interface_real.zopl";
  // Opened in binary mode so the newlines reach the file unchanged on each platform. If the file
  // cannot be made, the assertion on the run below reports it.
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fputs("dim a = 4\nprin a\n", file);
    std::fclose(file);
  }
  zopl_error error{};
  run = zopl_run_new_file(context, path.c_str(), &error);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(zopl_run_run(run), ZOPL_FINISHED);
  double a = 0;
  EXPECT_EQ(zopl_run_variable(run, "a", &a), 1);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(zopl_run_free(run), ZOPL_OK);
  findings = zopl_check_file(path.c_str(), &error);
  ASSERT_NE(findings, nullptr);
  // The misspelt second line is a finding for the checker, while the run above simply passed over
  // it and finished.
  EXPECT_EQ(zopl_findings_count(findings), 1u);
  zopl_findings_free(findings);
  std::remove(path.c_str());
  // With the file removed the same path now fails, and the code changes from 0 to ENOENT.
  EXPECT_EQ(zopl_check_file(path.c_str(), &error), nullptr);
  EXPECT_EQ(error.code, ENOENT);
  EXPECT_EQ(zopl_context_free(context), ZOPL_OK);
}

// Each key does what its name says in an entry (and one that is none of them
// is not taken), any keys_input but 0 types keys, and each limit ends a run
// with its own state.
TEST(CInterface, KeysAndLimitsDoWhatTheirNamesSay) {
  zopl_context* keys = zopl_context_new_emulated(20, 4, -1);
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(zopl_context_set_input(keys, "1\n", 2), ZOPL_NOT_THIS_CONSOLE);
  zopl_run* run = textRun(keys, "dim a\ninput a\n");
  EXPECT_EQ(zopl_run_advance(run), ZOPL_RAN_LINE);
  EXPECT_EQ(zopl_run_advance(run), ZOPL_WAITING_FOR_ENTRY);
  // The entry is edited step by step: "235", Backspace gives "23", Home and 1 give "123", End and
  // 4 give "1234". A key that did something else would change the number read at the end.
  EXPECT_EQ(zopl_context_type_text(keys, "235", 3), 3u);
  // Values outside the enumeration, above or below, are not taken and so do not disturb the entry.
  EXPECT_EQ(zopl_context_press_key(keys, static_cast<zopl_key>(99)), 0);
  EXPECT_EQ(zopl_context_press_key(keys, static_cast<zopl_key>(-1)), 0);
  EXPECT_EQ(zopl_context_press_key(keys, ZOPL_KEY_BACKSPACE), 1);
  EXPECT_EQ(zopl_context_press_key(keys, ZOPL_KEY_HOME), 1);
  EXPECT_EQ(zopl_context_type_text(keys, "1", 1), 1u);
  EXPECT_EQ(zopl_context_press_key(keys, ZOPL_KEY_END), 1);
  EXPECT_EQ(zopl_context_type_text(keys, "4", 1), 1u);
  EXPECT_EQ(zopl_context_press_key(keys, ZOPL_KEY_ENTER), 1);
  EXPECT_EQ(zopl_run_run(run), ZOPL_FINISHED);
  double a = 0;
  EXPECT_EQ(zopl_run_variable(run, "a", &a), 1);
  EXPECT_EQ(a, 1234);
  EXPECT_EQ(zopl_run_free(run), ZOPL_OK);

  struct Case {
    const char* script;
    size_t variables;
    size_t textBytes;
    zopl_state ending;
  };
  // One variable is allowed and the second dim goes past it; a 28-character text is past 10 bytes;
  // the last script stays within both limits and finishes. Each ending is the run's own state, so
  // a host can tell which limit was met.
  for (const Case& given :
       {Case{"dim a\ndim b\ndim c\n", 1, 1000, ZOPL_VARIABLE_LIMIT},
        Case{"print \"a text longer than the limit\"\n", 1000, 10, ZOPL_TEXT_LIMIT},
        Case{"dim a\ndim b\ndim c\nprint \"short\"\n", 1000, 1000, ZOPL_FINISHED}}) {
    run = textRun(keys, given.script);
    // Set before the run starts, since zopl_run_run returns only when the script has ended.
    EXPECT_EQ(zopl_run_set_limits(run, given.variables, given.textBytes), ZOPL_OK);
    EXPECT_EQ(zopl_run_run(run), given.ending) << given.script;
    EXPECT_EQ(zopl_run_free(run), ZOPL_OK);
  }
  EXPECT_EQ(zopl_context_free(keys), ZOPL_OK);
}

// Each field of zopl_limits by what it does: "1234567" and Enter typed at
// once into an entry, with the run's states and the entry's row after each
// advance; a struct of zeros is no limit and the default share; NULL limits
// change nothing.
TEST(CInterface, EveryLimitOfTheStructDoesWhatItsNameSays) {
  // What one advance should answer and how the entry's row, prompt included, should look right
  // after it.
  struct Call {
    zopl_state state;
    const char* row;
  };
  struct Case {
    const char* name;
    zopl_limits limits;
    std::vector<Call> calls;
    zopl_state ending;
    double a;  // after the entry
  };
  // The limits stand in the order variables, text bytes, entry bytes, keys per advance. With 3
  // keys per advance, the 8 queued keys are taken as 3, 3 and 2, so two advances answer ZOPL_BUSY
  // before Enter is reached. With 4 entry bytes, 5, 6 and 7 are dropped but Enter still ends the
  // entry, giving 1234. The variable and text limits let the entry pass and end the run on the
  // third line.
  const std::vector<Case> cases = {
      {"zeros", {0, 0, 0, 0}, {{ZOPL_RAN_LINE, "? 1234567"}}, ZOPL_FINISHED, 1234567},
      {"keys per advance",
       {0, 0, 0, 3},
       {{ZOPL_BUSY, "? 123"}, {ZOPL_BUSY, "? 123456"}, {ZOPL_RAN_LINE, "? 1234567"}},
       ZOPL_FINISHED,
       1234567},
      {"entry bytes", {0, 0, 4, 0}, {{ZOPL_RAN_LINE, "? 1234"}}, ZOPL_FINISHED, 1234},
      {"variables", {1, 0, 0, 0}, {{ZOPL_RAN_LINE, "? 1234567"}}, ZOPL_VARIABLE_LIMIT, 1234567},
      {"text bytes", {0, 12, 0, 0}, {{ZOPL_RAN_LINE, "? 1234567"}}, ZOPL_TEXT_LIMIT, 1234567},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zopl_context* keys = zopl_context_new_emulated(20, 4, 1);
    ASSERT_NE(keys, nullptr);
    // 5, 7 and 21 bytes: the third line is past a text limit of 12.
    zopl_run* run = textRun(keys, "dim a\ninput a\ndim b, c ' a long one\n");
    EXPECT_EQ(zopl_run_set_all_limits(run, &c.limits), ZOPL_OK);
    EXPECT_EQ(zopl_run_advance(run), ZOPL_RAN_LINE);
    // The entry has to be open before the typing, so that the first advance after it meets the
    // whole queue.
    EXPECT_EQ(zopl_run_advance(run), ZOPL_WAITING_FOR_ENTRY);
    // Seven digits and the newline, which counts as Enter, make 8 keys.
    EXPECT_EQ(zopl_context_type_text(keys, "1234567\n", 8), 8u);
    for (const Call& call : c.calls) {
      EXPECT_EQ(zopl_run_advance(run), call.state);
      EXPECT_EQ(row(keys, 0), call.row);
    }
    double a = 0;
    EXPECT_EQ(zopl_run_variable(run, "a", &a), 1);
    EXPECT_EQ(a, c.a);
    // The value was read before this, while the run was still between lines; here the third line
    // runs or meets its limit.
    EXPECT_EQ(zopl_run_run(run), c.ending);
    EXPECT_EQ(zopl_run_set_all_limits(run, nullptr), ZOPL_NO_HANDLE);
    EXPECT_EQ(zopl_run_free(run), ZOPL_OK);
    EXPECT_EQ(zopl_context_free(keys), ZOPL_OK);
  }
}

// The answers the header gives for what a C host passes wrong: NULL where a
// buffer, a name or bytes go, a hook that replaces itself, a clock that
// steps its own run.
TEST(CInterface, WrongArgumentsGetTheAnswersTheHeaderGives) {
  zopl_error error{};
  EXPECT_EQ(zopl_run_new_file(nullptr, "x.zopl", &error), nullptr);
  EXPECT_EQ(error.code, EINVAL);
  // Null text gives an empty list of findings, not a null one, so it is freed like any other. A
  // null path to zopl_check_file gives null instead.
  zopl_findings* none = zopl_check_text(nullptr, 5);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(zopl_findings_count(none), 0u);
  zopl_findings_free(none);

  zopl_context* context = zopl_context_new_emulated(20, 4, 0);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(zopl_context_set_input(context, nullptr, 3), ZOPL_OK);
  // Null text is taken as an empty script whatever length comes with it; the run finishes and its
  // line number reads 1.
  zopl_run* empty = zopl_run_new_text(context, nullptr, 4, nullptr, &error);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(zopl_run_run(empty), ZOPL_FINISHED);
  EXPECT_EQ(zopl_run_line_number(empty), 1);
  EXPECT_EQ(zopl_run_free(empty), ZOPL_OK);

  struct Told {
    zopl_run* run = nullptr;
    std::vector<std::string> lines;
  } told;
  told.run = textRun(context, "print \"abc\"\nsleep 50\ndim a\n");
  ASSERT_EQ(
      zopl_run_set_line_hook(
          told.run,
          [](void* user, const char*, int, const char* text, size_t size, int) {
            auto& t = *static_cast<Told*>(user);
            // Replaced from inside itself: the new one from the next line on.
            zopl_run_set_line_hook(
                t.run,
                [](void* later, const char*, int, const char* bytes, size_t length, int) {
                  static_cast<Told*>(later)->lines.push_back("new " + std::string(bytes, length));
                },
                &t);
            t.lines.emplace_back(text, size);
          },
          &told),
      ZOPL_OK);
  EXPECT_EQ(zopl_run_step(told.run), ZOPL_RAN_LINE);
  // A step carries the sleep through and answers ZOPL_RAN_LINE, so no wake time is left to ask
  // for.
  EXPECT_EQ(zopl_run_step(told.run), ZOPL_RAN_LINE);
  EXPECT_EQ(zopl_run_wake_time(told.run, nullptr), 0);
  EXPECT_EQ(zopl_run_run(told.run), ZOPL_FINISHED);
  EXPECT_EQ(told.lines, (std::vector<std::string>{"print \"abc\"", "new sleep 50", "new dim a"}));
  // The row as snprintf gives it: with no buffer, only its length.
  EXPECT_EQ(zopl_context_row(context, 0, nullptr, 0), 3u);
  EXPECT_EQ(zopl_context_row(context, -1, nullptr, 0), 0u);
  EXPECT_EQ(zopl_context_cell_character(context, -1, 0), ' ');
  // A cell outside the screen has the attribute 7, the same answer as for a null context.
  EXPECT_EQ(zopl_context_cell_attribute(context, 0, 99), 7);
  double value = 5;
  // A null name finds nothing and leaves value at 5, which is checked below.
  EXPECT_EQ(zopl_run_variable(told.run, nullptr, &value), 0);
  // A null place for the value just asks whether the variable exists.
  EXPECT_EQ(zopl_run_variable(told.run, "a", nullptr), 1);
  EXPECT_EQ(zopl_run_set_variable(told.run, nullptr, 1), ZOPL_NO_HANDLE);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(zopl_run_free(told.run), ZOPL_OK);
  EXPECT_EQ(zopl_context_free(context), ZOPL_OK);
}

namespace {

// What the host's screen has received. Writes counts each attempt, failed ones too, because the
// callback uses it to choose the moment of failure.
struct Screen {
  std::string written;
  int clears = 0;
  int writes = 0;
};

}  // namespace

// A C host that draws its own screen: it hears of each "cls", and a write
// that fails is told back with its error number, which ends the output.
TEST(CInterface, AHostScreenHearsOfClsAndReportsAFailedWrite) {
  Screen screen;
  zopl_host_screen host{};
  host.console.user = &screen;
  host.clear = [](void* user) { ++static_cast<Screen*>(user)->clears; };
  // Returns 0 on success or an error number. The first two calls succeed and together carry "a"
  // and its line end; the third answers EPIPE before it appends, so "b" is not recorded.
  host.write_checked = [](void* user, const char* bytes, size_t size) {
    auto& s = *static_cast<Screen*>(user);
    if (++s.writes >= 3) return EPIPE;
    s.written.append(bytes, size);
    return 0;
  };
  zopl_context* context = zopl_context_new_host_screen(&host);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(zopl_context_output_error(context), 0);
  zopl_run* run = textRun(context, "print \"a\"\ncls\nprint \"b\"\ncls\ndim done = 1\n");
  // A failed output does not end the script: the lines after it still run and the state is
  // ZOPL_FINISHED.
  EXPECT_EQ(zopl_run_run(run), ZOPL_FINISHED);
  EXPECT_EQ(screen.written, "a\r\n");
  // The first cls came before the failure and was passed on; the second came after it and is not
  // told to the host.
  EXPECT_EQ(screen.clears, 1);
  // The callback's own error number is kept on the context, where the host can ask for it after
  // the run.
  EXPECT_EQ(zopl_context_output_error(context), EPIPE);
  EXPECT_EQ(zopl_context_output_error(nullptr), 0);
  EXPECT_EQ(zopl_run_free(run), ZOPL_OK);
  EXPECT_EQ(zopl_context_free(context), ZOPL_OK);
  // A null host is accepted too and gives a real context that has to be freed.
  zopl_context* plain = zopl_context_new_host_screen(nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(zopl_context_free(plain), ZOPL_OK);
}
