// The C interface over the C++ one: handles that own a Context or a
// ScriptRun, and no exception that leaves a function.
#include "zopl/zopl_c.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "embed/context_state.h"
#include "zopl/zopl.h"

namespace zopl {
namespace {

// What the handles stand for. The handle types stay incomplete here, so that
// the library defines no C++ name outside namespace zopl.
struct CRun;

// The mutex makes this type impossible to move, so a CContext is made with new and keeps its
// address, which is what the host's handle holds, until zopl_context_free deletes it.
struct CContext {
  explicit CContext(Context made) : context(std::move(made)) {}
  Context context;
  // The runs made here that are still alive, so that freeing the context
  // first leaves them finished instead of dangling.
  std::mutex runsLock;
  // These pointers do not own the runs. newRun inserts one, zopl_run_free erases it, and
  // zopl_context_free walks what is left, each under runsLock.
  std::set<CRun*> runs;
};

// A run handle has two stages. While its context lives, `owner` and `run` are both set. Once the
// context is freed both are empty, yet the CRun itself stays allocated until the host passes it to
// zopl_run_free.
struct CRun {
  CContext* owner = nullptr;
  // Optional, so that zopl_context_free can destroy the ScriptRun and leave the handle pointing at
  // valid memory.
  std::optional<ScriptRun> run;
};

// Owns the message strings that zopl_finding_message points into, so such a pointer lasts as long
// as this object.
struct CFindings {
  std::vector<Finding> findings;
};

// The handle is the object's address under another type, so NULL stays NULL in both directions.
// Nothing is checked here; the overloads keep one kind of handle from being read as another.
CContext* own(zopl_context* context) {
  return reinterpret_cast<CContext*>(context);
}
CRun* own(zopl_run* run) {
  return reinterpret_cast<CRun*>(run);
}
const CFindings* own(const zopl_findings* findings) {
  return reinterpret_cast<const CFindings*>(findings);
}
zopl_context* handle(CContext* context) {
  return reinterpret_cast<zopl_context*>(context);
}
zopl_run* handle(CRun* run) {
  return reinterpret_cast<zopl_run*>(run);
}
zopl_findings* handle(CFindings* findings) {
  return reinterpret_cast<zopl_findings*>(findings);
}

// A host console of callbacks, any of them missing.
class CallbackConsole final : public zopl::HostConsole {
 public:
  // The struct of callbacks is copied, so the host may drop its own after the call. What `user`
  // points at is not copied and has to outlive the console.
  explicit CallbackConsole(const zopl_host_console& console) : console_(console) {}
  explicit CallbackConsole(const zopl_host_screen& screen)
      : console_(screen.console), clear_(screen.clear), writeChecked_(screen.write_checked) {}
  void write(std::string_view bytes) override {
    if (console_.write != nullptr) console_.write(console_.user, bytes.data(), bytes.size());
  }
  // A host without write_checked gets the base class's way of writing. Otherwise the callback's
  // int is taken as an errno value: 0 is success, and ENOSPC, for example, becomes the generic
  // error code for a full disk.
  std::error_code writeBytes(std::string_view bytes) override {
    if (writeChecked_ == nullptr) return HostConsole::writeBytes(bytes);
    const int error = writeChecked_(console_.user, bytes.data(), bytes.size());
    return error != 0 ? std::error_code(error, std::generic_category()) : std::error_code();
  }
  void clearScreen() override {
    if (clear_ != nullptr) clear_(console_.user);
  }
  // Without a read callback each read delivers zero bytes and leaves the buffer as it was.
  std::size_t read(char* buffer, std::size_t size) override {
    return console_.read != nullptr ? console_.read(console_.user, buffer, size) : 0;
  }
  void flush() override {
    if (console_.flush != nullptr) console_.flush(console_.user);
  }

 private:
  zopl_host_console console_;
  // Stays null for a console made from zopl_host_console, which has no such callback; clearScreen
  // then does nothing.
  void (*clear_)(void* user) = nullptr;
  int (*writeChecked_)(void* user, const char* bytes, size_t size) = nullptr;
};

// The one place where the C face's enums meet the library's: each C++ value
// beside its C name, at the C++ value's place (checked below).
template <typename Cpp, typename C>
struct CName {
  Cpp cpp;
  C c;
};

// A state added to RunState needs its row here, at its own place, and the last value named in the
// static_assert below moved on to it. Without that the assert still passes and cNameOf would index
// past the table.
constexpr CName<zopl::RunState, zopl_state> cStates[] = {
    {zopl::RunState::ranLine, ZOPL_RAN_LINE},
    {zopl::RunState::waitingForKey, ZOPL_WAITING_FOR_KEY},
    {zopl::RunState::waitingForEntry, ZOPL_WAITING_FOR_ENTRY},
    {zopl::RunState::sleeping, ZOPL_SLEEPING},
    {zopl::RunState::finished, ZOPL_FINISHED},
    {zopl::RunState::stopped, ZOPL_STOPPED},
    {zopl::RunState::variableLimit, ZOPL_VARIABLE_LIMIT},
    {zopl::RunState::textLimit, ZOPL_TEXT_LIMIT},
    {zopl::RunState::failed, ZOPL_FAILED},
    {zopl::RunState::busy, ZOPL_BUSY},
    {zopl::RunState::waitingForTurn, ZOPL_WAITING_FOR_TURN},
};

constexpr CName<zopl::Key, zopl_key> cKeys[] = {
    {zopl::Key::enter, ZOPL_KEY_ENTER},
    {zopl::Key::escape, ZOPL_KEY_ESCAPE},
    {zopl::Key::backspace, ZOPL_KEY_BACKSPACE},
    {zopl::Key::tab, ZOPL_KEY_TAB},
    {zopl::Key::left, ZOPL_KEY_LEFT},
    {zopl::Key::right, ZOPL_KEY_RIGHT},
    {zopl::Key::up, ZOPL_KEY_UP},
    {zopl::Key::down, ZOPL_KEY_DOWN},
    {zopl::Key::home, ZOPL_KEY_HOME},
    {zopl::Key::end, ZOPL_KEY_END},
    {zopl::Key::deleteKey, ZOPL_KEY_DELETE},
};

constexpr CName<zopl::CodePage, zopl_code_page> cCodePages[] = {
    {zopl::CodePage::cp437, ZOPL_CODE_PAGE_437},
    {zopl::CodePage::utf8, ZOPL_CODE_PAGE_UTF8},
};

// The C name of a C++ value, at the value's place in its table.
template <typename Cpp, typename C, std::size_t size>
constexpr C cNameOf(const CName<Cpp, C> (&table)[size], Cpp value) {
  // There is no range test: the index is right because namesEach has proved that row i holds the
  // C++ value i.
  return table[static_cast<std::size_t>(value)].c;
}

// The C++ value of a C name; none for a value that names none (a host's
// int outside the enum).
template <typename Cpp, typename C, std::size_t size>
constexpr std::optional<Cpp> cppValueOf(const CName<Cpp, C> (&table)[size], C value) {
  // A search rather than an index, since the C values need not follow the order of the rows and
  // the value comes from the host.
  for (const CName<Cpp, C>& name : table) {
    if (name.c == value) return name.cpp;
  }
  return std::nullopt;
}

// Each C++ value from the first to `last` once, each C name once.
template <typename Cpp, typename C, std::size_t size>
constexpr bool namesEach(const CName<Cpp, C> (&table)[size], Cpp last) {
  // For cCodePages `last` is utf8: the two rows pass when utf8 has the value 1, and a third
  // enumerator made `last` without a row of its own stops the build.
  if (size != static_cast<std::size_t>(last) + 1) return false;
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<std::size_t>(table[i].cpp) != i) return false;
    // Comparing with the earlier rows finds a C name used twice, which would leave cppValueOf
    // reaching just the first of the two C++ values.
    for (std::size_t j = 0; j < i; ++j) {
      if (table[j].c == table[i].c) return false;
    }
  }
  return true;
}
static_assert(namesEach(cStates, zopl::RunState::waitingForTurn));
static_assert(namesEach(cKeys, zopl::Key::deleteKey));
static_assert(namesEach(cCodePages, zopl::CodePage::utf8));
// snprintf's way: the whole length, and as much as fits with a zero byte.
std::size_t copyOut(std::string_view text, char* buffer, std::size_t size) {
  // With "hello" and a size of 4, three bytes are copied, buffer[3] becomes the zero byte and 5 is
  // returned; a result not below `size` tells the caller that the text was cut. A null buffer or a
  // size of 0 asks for the length alone.
  if (buffer != nullptr && size > 0) {
    const std::size_t copied = std::min(text.size(), size - 1);
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (copied > 0) std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
  }
  return text.size();
}

// A host that passes no error struct is not told. Success is reported through here as well, with
// code 0 and an empty message, so that nothing from an earlier call stays in the struct.
void tell(zopl_error* error, int code, std::string_view message) {
  if (error == nullptr) return;
  error->code = code;
  copyOut(message, error->message, sizeof error->message);
}

// Call this from inside a catch block: it throws the current exception again to sort it by type,
// and with none being handled the bare throw would end the program. The order of the handlers
// matters, as bad_alloc is itself a std::exception and would otherwise be reported as EIO.
void tellFailure(zopl_error* error) {
  try {
    throw;
  } catch (const zopl::FileError& failure) {
    tell(error, failure.code().value(), failure.what());
  } catch (const std::bad_alloc&) {
    tell(error, ENOMEM, "out of memory");
  } catch (const std::exception& failure) {
    tell(error, EIO, failure.what());
  } catch (...) {
    tell(error, EIO, "failed");
  }
}

// A null pointer counts as no bytes, whatever size comes with it.
std::string_view bytesOf(const char* bytes, std::size_t size) {
  return bytes != nullptr ? std::string_view(bytes, size) : std::string_view();
}

// Null has two causes here, a NULL handle and a run whose context was freed. A caller that reports
// them apart has to test the handle first, as onRun does.
ScriptRun* live(zopl_run* handle) {
  CRun* run = own(handle);
  return run != nullptr && run->run ? &*run->run : nullptr;
}

// The calls below use the result without a test, because they ask for it inside `guarded`, which
// has already turned a NULL handle away.
Context* contextOf(zopl_context* handle) {
  CContext* context = own(handle);
  return context != nullptr ? &context->context : nullptr;
}

// A run made in the context, or NULL with the reason in `error`.
template <typename Make>
zopl_run* newRun(zopl_context* handle, zopl_error* error, Make make) {
  CContext* context = own(handle);
  if (context == nullptr) {
    tell(error, EINVAL, "no context");
    return nullptr;
  }
  try {
    // The unique_ptr keeps the run until the end, so a throw from `make` or from the insert frees
    // it and leaves no entry in the set.
    auto run = std::make_unique<CRun>();
    run->run.emplace(make(context->context));
    run->owner = context;
    // The lock is taken after `make` has finished, so it is held for the registration and not
    // while a script is being loaded.
    std::lock_guard hold(context->runsLock);
    context->runs.insert(run.get());
    tell(error, 0, "");
    // The handle is released last, when nothing more can throw: from here on the host owns the run
    // and gives it back through zopl_run_free.
    return zopl::handle(run.release());
  } catch (...) {
    tellFailure(error);
    return nullptr;
  }
}

// The one guard of every call on a handle: `whenNull` for a NULL handle,
// what `call` gives otherwise, or `whenThrown` when it throws (out of
// memory): nothing leaves a C function.
template <typename Result, typename Call>
Result guarded(const void* handle, Result whenNull, Result whenThrown, Call call) noexcept {
  // The function is noexcept, so a throw while Result itself is handed over would end the program.
  // The fallbacks used below are plain values or empty objects for that reason.
  if (handle == nullptr) return whenNull;
  try {
    return call();
  } catch (...) {
    return whenThrown;
  }
}

// The same for a call that takes no handle.
template <typename Result, typename Call>
Result guarded(Result whenThrown, Call call) noexcept {
  // The address of `call` is never null, so it serves as a handle that passes the test, and
  // `whenNull` is not reached.
  return guarded(&call, whenThrown, whenThrown, call);
}

// The same for a call on a run's ScriptRun: `whenGone` once its context was freed.
template <typename Result, typename Call>
Result onRun(zopl_run* handle, Result whenNull, Result whenGone, Result whenThrown,
             Call call) noexcept {
  // `guarded` has dealt with NULL before the lambda runs, so a null result from `live` can here
  // mean just one thing: the context was freed first.
  return guarded(handle, whenNull, whenThrown, [&] {
    ScriptRun* script = live(handle);
    return script != nullptr ? call(*script) : whenGone;
  });
}

// A status call on a run.
template <typename Call>
zopl_status runStatus(zopl_run* handle, Call call) noexcept {
  // Whatever `call` throws comes back as ZOPL_NO_MEMORY, with no finer distinction.
  return onRun(handle, ZOPL_NO_HANDLE, ZOPL_GONE, ZOPL_NO_MEMORY, [&](ScriptRun& script) {
    call(script);
    return ZOPL_OK;
  });
}

// A step: a run that could not be made (NULL) has failed; a step from inside
// a step of the same run is refused and changes nothing.
template <typename Step>
zopl_state stepped(zopl_run* handle, Step step) {
  // This does not go through `guarded`, which would fold ReentrantStep into its one result for all
  // exceptions. A host needs to tell a refused step, after which the run goes on, from a failed
  // one.
  CRun* run = own(handle);
  if (run == nullptr) return ZOPL_FAILED;
  // The run's context was freed; zopl_run_state gives the same answer for it.
  if (!run->run) return ZOPL_FINISHED;
  try {
    return cNameOf(cStates, step(*run->run));
  } catch (const zopl::ReentrantStep&) {
    return ZOPL_REFUSED;
  } catch (...) {
    return ZOPL_FAILED;
  }
}

}  // namespace
}  // namespace zopl

using namespace zopl;

extern "C" {

const char* zopl_version(void) {
  return zopl::version();
}

zopl_context* zopl_context_new_emulated(int width, int height, int keys_input) {
  return guarded(static_cast<zopl_context*>(nullptr), [&] {
    const auto input = keys_input != 0 ? zopl::Context::Input::keys : zopl::Context::Input::text;
    // If building the Context or allocating the CContext throws, `guarded` returns NULL; there is
    // no error struct here to carry a reason.
    return handle(new CContext(zopl::Context::emulated(width, height, input)));
  });
}

zopl_context* zopl_context_new_host(const zopl_host_console* console) {
  return guarded(static_cast<zopl_context*>(nullptr), [&] {
    std::unique_ptr<zopl::HostConsole> host;
    // With no callbacks given, `host` stays null and the Context is built from a null console.
    if (console != nullptr) host = std::make_unique<CallbackConsole>(*console);
    return handle(new CContext(zopl::Context(std::move(host))));
  });
}

zopl_context* zopl_context_new_host_screen(const zopl_host_screen* screen) {
  // Passing on to the other constructor makes NULL mean the same for both.
  if (screen == nullptr) return zopl_context_new_host(nullptr);
  return guarded(static_cast<zopl_context*>(nullptr), [&] {
    return handle(new CContext(zopl::Context(std::make_unique<CallbackConsole>(*screen))));
  });
}

// The value of the error code is returned without its category. A NULL handle gives 0 too, the
// same answer as for no error.
int zopl_context_output_error(zopl_context* context) {
  return guarded(context, 0, 0, [&] { return contextOf(context)->outputError().value(); });
}

// Frees the context in a fixed order: refuse if asked from inside a step, empty the runs, then
// delete. The emptied CRun objects still belong to the host, which frees each with zopl_run_free.
zopl_status zopl_context_free(zopl_context* handle) {
  return guarded(handle, ZOPL_NO_HANDLE, ZOPL_NO_MEMORY, [&] {
    CContext* context = own(handle);
    zopl::Context::State* state = zopl::Context::State::of(context->context);
    // This comes before anything is changed, so after a refusal the context and its runs are as
    // they were, and the host can free them once the step has returned.
    if (state != nullptr && state->steppingHere()) return ZOPL_IN_OWN_STEP;
    {
      // The inner block lets go of runsLock before the delete below, since the mutex is a member
      // of the context and must not be destroyed while held.
      std::lock_guard hold(context->runsLock);
      for (CRun* run : context->runs) {
        // The ScriptRuns go while the Context they were made in still exists. Clearing `owner`
        // then keeps zopl_run_free from reaching for a lock that is gone.
        run->run.reset();
        run->owner = nullptr;
      }
    }
    delete context;
    return ZOPL_OK;
  });
}

zopl_status zopl_context_set_clock(zopl_context* context, int64_t (*milliseconds)(void* user),
                                   void* user) {
  return guarded(context, ZOPL_NO_HANDLE, ZOPL_NO_MEMORY, [&] {
    if (milliseconds == nullptr) {
      contextOf(context)->setClock(nullptr);
    } else {
      // Both pointers are captured by value, so `user` has to stay valid for as long as this clock
      // is set.
      contextOf(context)->setClock([milliseconds, user] { return milliseconds(user); });
    }
    return ZOPL_OK;
  });
}

int64_t zopl_context_now(zopl_context* context) {
  return guarded(context, int64_t{0}, int64_t{0}, [&] { return contextOf(context)->now(); });
}

zopl_status zopl_context_set_input(zopl_context* context, const char* bytes, size_t size) {
  return guarded(context, ZOPL_NO_HANDLE, ZOPL_NO_MEMORY, [&] {
    // The bytes are copied into a string here, so the host's buffer is not needed after the call.
    // A false result from setInput becomes ZOPL_NOT_THIS_CONSOLE.
    return contextOf(context)->setInput(std::string(bytesOf(bytes, size))) ? ZOPL_OK
                                                                           : ZOPL_NOT_THIS_CONSOLE;
  });
}

size_t zopl_context_type_text(zopl_context* context, const char* bytes, size_t size) {
  return guarded(context, std::size_t{0}, std::size_t{0},
                 [&] { return contextOf(context)->typeText(bytesOf(bytes, size)); });
}

int zopl_context_press_key(zopl_context* context, zopl_key key) {
  // A key outside the named ones is not taken: pressed as Enter, it would end an entry.
  const std::optional<zopl::Key> pressed = cppValueOf(cKeys, key);
  // Tested before the handle, so an unknown key gives 0 for a NULL context as well.
  if (!pressed) return 0;
  return guarded(context, 0, 0, [&] { return contextOf(context)->pressKey(*pressed) ? 1 : 0; });
}

zopl_status zopl_context_limit_queued_keys(zopl_context* context, size_t most) {
  return guarded(context, ZOPL_NO_HANDLE, ZOPL_NO_MEMORY, [&] {
    contextOf(context)->limitQueuedKeys(most);
    return ZOPL_OK;
  });
}

int zopl_context_width(zopl_context* context) {
  return guarded(context, 0, 0, [&] { return contextOf(context)->width(); });
}

int zopl_context_height(zopl_context* context) {
  return guarded(context, 0, 0, [&] { return contextOf(context)->height(); });
}

// The rows are fetched anew on each call, so if the screen changes between a call that asks for
// the length and the one that copies, the two may disagree; compare the second result with `size`
// again. A row outside the screen reads as an empty text of length 0.
size_t zopl_context_row(zopl_context* context, int row, char* buffer, size_t size) {
  const std::string text = guarded(context, std::string(), std::string(), [&] {
    const std::vector<std::string> rows = contextOf(context)->screenRows();
    return row >= 0 && static_cast<std::size_t>(row) < rows.size()
               ? rows[static_cast<std::size_t>(row)]
               : std::string();
  });
  return copyOut(text, buffer, size);
}

// A NULL context or a failure reads as a blank, which a host cannot tell from a real space on the
// screen.
unsigned char zopl_context_cell_character(zopl_context* context, int row, int column) {
  return guarded(context, static_cast<unsigned char>(' '), static_cast<unsigned char>(' '),
                 [&] { return contextOf(context)->cell(row, column).character; });
}

unsigned char zopl_context_cell_attribute(zopl_context* context, int row, int column) {
  return guarded(context, static_cast<unsigned char>(7), static_cast<unsigned char>(7),
                 [&] { return contextOf(context)->cell(row, column).attribute; });
}

uint32_t zopl_context_cell_code_point(zopl_context* context, int row, int column) {
  return guarded(context, uint32_t{U' '}, uint32_t{U' '},
                 [&] { return uint32_t{contextOf(context)->cell(row, column).codePoint}; });
}

zopl_status zopl_context_set_code_page(zopl_context* context, zopl_code_page code_page) {
  return guarded(context, ZOPL_NO_HANDLE, ZOPL_NO_MEMORY, [&] {
    // Unlike an unknown key, an unknown code page is not refused: it selects cp437 and the call
    // still returns ZOPL_OK.
    contextOf(context)->setCodePage(
        cppValueOf(cCodePages, code_page).value_or(zopl::CodePage::cp437));
    return ZOPL_OK;
  });
}

int zopl_context_cursor_row(zopl_context* context) {
  return guarded(context, 0, 0, [&] { return contextOf(context)->cursorRow(); });
}

int zopl_context_cursor_column(zopl_context* context) {
  return guarded(context, 0, 0, [&] { return contextOf(context)->cursorColumn(); });
}

zopl_run* zopl_run_new_text(zopl_context* context, const char* bytes, size_t size, const char* name,
                            zopl_error* error) {
  // The lambda runs inside newRun's try, so what fromText throws ends up in `error`. A NULL name
  // is passed on as an empty one.
  return newRun(context, error, [&](zopl::Context& in) {
    return zopl::ScriptRun::fromText(bytesOf(bytes, size), in, name != nullptr ? name : "");
  });
}

zopl_run* zopl_run_new_file(zopl_context* context, const char* file_name, zopl_error* error) {
  // The name is tested before the context, so with both NULL the reason given is the missing file
  // name.
  if (file_name == nullptr) {
    tell(error, EINVAL, "no file name");
    return nullptr;
  }
  return newRun(context, error,
                [&](zopl::Context& in) { return zopl::ScriptRun::fromFile(file_name, in); });
}

// The run is taken off its context's list before it is deleted; the other way round, a later
// zopl_context_free would walk to freed memory.
zopl_status zopl_run_free(zopl_run* handle) {
  return guarded(handle, ZOPL_NO_HANDLE, ZOPL_NO_MEMORY, [&] {
    CRun* run = own(handle);
    // Asked from inside the run's own step, for instance from its line hook, the free is refused
    // and the handle stays good. A run whose context is gone has no ScriptRun to ask and goes
    // straight on.
    if (run->run && run->run->inOwnStep()) return ZOPL_IN_OWN_STEP;
    // No owner means the context was freed first and there is no list to leave.
    if (run->owner != nullptr) {
      std::lock_guard hold(run->owner->runsLock);
      run->owner->runs.erase(run);
    }
    delete run;
    return ZOPL_OK;
  });
}

zopl_state zopl_run_step(zopl_run* run) {
  return stepped(run, [](zopl::ScriptRun& script) {
    script.step();
    return script.state();
  });
}

zopl_state zopl_run_run(zopl_run* run) {
  return stepped(run, [](zopl::ScriptRun& script) {
    script.run();
    return script.state();
  });
}

zopl_state zopl_run_advance(zopl_run* run) {
  return stepped(run, [](zopl::ScriptRun& script) { return script.advance(); });
}

// The fallbacks match those of `stepped`: failed for NULL, finished for a run whose context is
// gone.
zopl_state zopl_run_state(zopl_run* run) {
  return onRun(run, ZOPL_FAILED, ZOPL_FINISHED, ZOPL_FAILED,
               [](zopl::ScriptRun& script) { return cNameOf(cStates, script.state()); });
}

// Returns 1 when there is a wake time and 0 otherwise, in which case `when` is left unwritten.
// `when` may be NULL for a host that just wants to know whether there is one.
int zopl_run_wake_time(zopl_run* run, int64_t* when) {
  return onRun(run, 0, 0, 0, [&](zopl::ScriptRun& script) {
    const std::optional<std::int64_t> wake = script.wakeTime();
    if (!wake) return 0;
    if (when != nullptr) *when = *wake;
    return 1;
  });
}

zopl_status zopl_run_stop(zopl_run* run) {
  return runStatus(run, [](zopl::ScriptRun& script) { script.stop(); });
}

zopl_status zopl_run_set_line_hook(zopl_run* run,
                                   void (*hook)(void* user, const char* name, int line,
                                                const char* text, size_t size, int runs),
                                   void* user) {
  return runStatus(run, [&](zopl::ScriptRun& script) {
    if (hook == nullptr) {
      script.setLineHook(nullptr);
      return;
    }
    // The hook and `user` are captured by value, so what `user` points at has to last as long as
    // the hook is set.
    script.setLineHook([hook, user](const zopl::LineInfo& line) {
      // The name is handed on zero-ended; a C hook cannot throw.
      const std::string name(line.name);
      // The name's copy lives just for this call, so a hook that wants to keep it must copy it.
      // The text is handed on with its length and without a promise of a zero byte after it.
      hook(user, name.c_str(), line.line, line.text.data(), line.text.size(), line.runs ? 1 : 0);
    });
  });
}

zopl_status zopl_run_set_limits(zopl_run* run, size_t variables, size_t text_bytes) {
  return runStatus(run, [&](zopl::ScriptRun& script) {
    // Names two of the fields; entry_bytes and keys_per_advance are passed on with their defaults.
    // Use zopl_run_set_all_limits to choose all four.
    script.setLimits(zopl::Limits{variables, text_bytes});
  });
}

zopl_status zopl_run_set_all_limits(zopl_run* run, const zopl_limits* limits) {
  // Missing limits are answered with the status used for a NULL run, before the run is looked at.
  if (limits == nullptr) return ZOPL_NO_HANDLE;
  return runStatus(run, [&](zopl::ScriptRun& script) {
    script.setLimits(zopl::Limits{limits->variables, limits->text_bytes, limits->entry_bytes,
                                  limits->keys_per_advance});
  });
}

int zopl_run_finished(zopl_run* run) {
  // All three fallbacks are 1, so a host that loops until the run is finished also stops for a
  // NULL run or one whose context was freed.
  return onRun(run, 1, 1, 1, [](zopl::ScriptRun& script) { return script.finished() ? 1 : 0; });
}

int zopl_run_line_number(zopl_run* run) {
  return onRun(run, 0, 0, 0, [](zopl::ScriptRun& script) { return script.lineNumber(); });
}

int zopl_run_error_code(zopl_run* run) {
  return onRun(run, 0, 0, 0, [](zopl::ScriptRun& script) { return script.errorCode(); });
}

// The result separates a variable that holds 0 from one that was not found: `value` is written
// just when 1 is returned.
int zopl_run_variable(zopl_run* run, const char* name, double* value) {
  if (name == nullptr) return 0;
  return onRun(run, 0, 0, 0, [&](zopl::ScriptRun& script) {
    const std::optional<double> found = script.variable(name);
    if (!found) return 0;
    if (value != nullptr) *value = *found;
    return 1;
  });
}

zopl_status zopl_run_set_variable(zopl_run* run, const char* name, double value) {
  // A NULL name is refused here for a live run alone. A NULL run or one whose context is gone
  // falls through to runStatus, which answers ZOPL_NO_HANDLE or ZOPL_GONE without running the
  // lambda, so the null name never reaches setVariable.
  if (name == nullptr && run != nullptr && live(run) != nullptr) return ZOPL_NO_HANDLE;
  return runStatus(run, [&](zopl::ScriptRun& script) { script.setVariable(name, value); });
}

size_t zopl_run_variable_count(zopl_run* run) {
  return onRun(run, std::size_t{0}, std::size_t{0}, std::size_t{0},
               [](zopl::ScriptRun& script) { return script.variableCount(); });
}

// When the index gives no variable, `value` stays unwritten, the name comes out empty and the
// result is 0. Otherwise the result is the whole length of the name: "total" into a buffer of 4
// gives "tot" and 5.
size_t zopl_run_variable_at(zopl_run* run, size_t index, char* name, size_t size, double* value) {
  using Found = std::optional<std::pair<std::string, double>>;
  const Found found = onRun(run, Found(), Found(), Found(),
                            [&](zopl::ScriptRun& script) { return script.variableAt(index); });
  if (found && value != nullptr) *value = found->second;
  // The view points into `found`, a local copy, so the bytes have to be copied out before the
  // return.
  return copyOut(found ? std::string_view(found->first) : std::string_view(), name, size);
}

zopl_findings* zopl_check_text(const char* bytes, size_t size) {
  return guarded(static_cast<zopl_findings*>(nullptr), [&] {
    // Held by a unique_ptr until the check is done, so a throw from checkText leaks nothing. The
    // result is then NULL, while a text without findings gives a list whose count is 0.
    auto findings = std::make_unique<CFindings>();
    findings->findings = zopl::checkText(bytesOf(bytes, size));
    return handle(findings.release());
  });
}

zopl_findings* zopl_check_file(const char* file_name, zopl_error* error) {
  if (file_name == nullptr) {
    tell(error, EINVAL, "no file name");
    return nullptr;
  }
  // Written out instead of using `guarded`, which would swallow the exception; tellFailure needs
  // it still in flight to fill in the code and message.
  try {
    auto findings = std::make_unique<CFindings>();
    findings->findings = zopl::checkFile(file_name);
    tell(error, 0, "");
    return handle(findings.release());
  } catch (...) {
    tellFailure(error);
    return nullptr;
  }
}

size_t zopl_findings_count(const zopl_findings* handle) {
  return guarded(handle, std::size_t{0}, std::size_t{0},
                 [&] { return own(handle)->findings.size(); });
}

long long zopl_finding_line(const zopl_findings* handle, size_t index) {
  return guarded(handle, 0LL, 0LL, [&] {
    const CFindings* findings = own(handle);
    // An index past the end gives 0 rather than an error.
    return index < findings->findings.size() ? findings->findings[index].line : 0LL;
  });
}

// The pointer goes into the findings' own string and lasts until zopl_findings_free; copy the
// message to keep it longer. A NULL handle or an index past the end gives an empty string, so the
// result is never NULL.
const char* zopl_finding_message(const zopl_findings* handle, size_t index) {
  return guarded(handle, "", "", [&] {
    const CFindings* findings = own(handle);
    return index < findings->findings.size() ? findings->findings[index].message.c_str() : "";
  });
}

void zopl_findings_free(zopl_findings* handle) {
  // Deleting a null pointer does nothing, so a NULL handle needs no test.
  delete own(handle);
}

}  // extern "C"
