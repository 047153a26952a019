// zopl::ScriptRun over Script: making a run, stepping it, its variables and hooks.
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "embed/context_state.h"
#include "engine/line_source.h"
#include "engine/script.h"

namespace zopl {

struct ScriptRun::State : RunLink {
  State() {
    contextGone = [](RunLink& run) { static_cast<State&>(run).leaveContext(); };
  }
  ~State() {
    if (owner == nullptr) return;
    releaseScreen();
    std::lock_guard hold(owner->runsLock);
    owner->runs.erase(this);
  }
  // Whether another run of the context has the screen (an entry or a key wait).
  bool screenIsAnothers() const {
    const RunLink* holder = owner->screenHolder.load();
    return holder != nullptr && holder != this;
  }
  // After a step: the screen is this run's while it is in an entry or a key wait.
  void holdScreenIf(RunState state) {
    if (owner == nullptr) return;
    if (state == RunState::waitingForEntry || state == RunState::waitingForKey ||
        state == RunState::busy) {
      owner->screenHolder.store(this);
    } else {
      releaseScreen();
    }
  }
  void releaseScreen() {
    const RunLink* self = this;
    owner->screenHolder.compare_exchange_strong(self, nullptr);
  }
  // The context went first: the script and its lines go with it, and the
  // run answers as a finished one with no variables.
  void leaveContext() {
    script.reset();
    lines.reset();
    owner = nullptr;
  }

  // Declared before the Script, which reads from it to its end.
  std::unique_ptr<LineQueue> lines;
  std::unique_ptr<Script> script;
  // The context it was made in; none once that has gone.
  Context::State* owner = nullptr;
  // The thread inside a step of this run (its hook, its console's callbacks).
  std::atomic<std::thread::id> stepper{};
  // Destroyed from inside its own step: freed when that step returns.
  bool doomed = false;
};

namespace {

// Turns the null state of a moved-from context into an exception before a factory takes a file
// number or builds anything.
Context::State& usable(Context& context) {
  Context::State* state = Context::State::of(context);
  if (state == nullptr) {
    throw std::invalid_argument("zopl: a ScriptRun needs a Context that has not been moved from");
  }
  return *state;
}

}  // namespace

// A new run's state, listed in its context.
std::unique_ptr<ScriptRun::State> ScriptRun::madeIn(Context::State& context) {
  auto state = std::make_unique<State>();
  std::lock_guard hold(context.runsLock);
  context.runs.insert(state.get());
  state->owner = &context;
  return state;
}

ScriptRun::ScriptRun(std::unique_ptr<State> state) : state_(std::move(state)) {}

// A new run of the script just opened as fileNumber; the file is closed again
// when the run cannot be made.
ScriptRun ScriptRun::readingFileNumber(Context::State& context, int fileNumber,
                                       const std::string& name) {
  std::unique_ptr<State> state;
  try {
    state = madeIn(context);
    state->script = std::make_unique<Script>(*context.run, fileNumber, Text(name));
  } catch (...) {
    context.run->files().closeFile(fileNumber);
    throw;
  }
  return ScriptRun(std::move(state));
}

ScriptRun ScriptRun::fromFile(const std::string& fileName) {
  return fromFile(fileName, Context::standard());
}

ScriptRun ScriptRun::fromFile(const std::string& fileName, Context& context) {
  Context::State& shared = usable(context);
  FileTable& files = shared.run->files();
  const int number = files.freeFileNumber();
  OpenFailure failure;
  if (files.openExactly(Text(fileName), number, failure) != 0) {
    throw fileErrorOf(fileName, failure);
  }
  return readingFileNumber(shared, number, fileName);
}

ScriptRun ScriptRun::fromText(std::string_view text) {
  return fromText(text, Context::standard());
}

ScriptRun ScriptRun::fromText(std::string_view text, Context& context, std::string name) {
  Context::State& shared = usable(context);
  FileTable& files = shared.run->files();
  const int number = files.freeFileNumber();
  if (files.openInputText(textForReading(text), number) != 0) {
    throw FileError(name, std::error_code(EMFILE, std::generic_category()), "no free file number",
                    false);
  }
  return readingFileNumber(shared, number, name);
}

ScriptRun ScriptRun::fromLines(Context& context, std::string name) {
  Context::State& shared = usable(context);
  std::unique_ptr<State> state = madeIn(shared);
  RunContext& run = *shared.run;
  state->lines = std::make_unique<LineQueue>();
  state->script = std::make_unique<Script>(*state->lines, run, Text(name));
  return ScriptRun(std::move(state));
}

// A run destroyed from inside its own step (its hook) is freed once that
// step has returned, so that the step does not go on in freed memory.
ScriptRun::~ScriptRun() {
  if (state_ && state_->stepper.load() == std::this_thread::get_id()) {
    state_->doomed = true;
    static_cast<void>(state_.release());
  }
}

ScriptRun::ScriptRun(ScriptRun&&) noexcept = default;

ScriptRun& ScriptRun::operator=(ScriptRun&& other) noexcept {
  if (this != &other) {
    ScriptRun gone(std::move(*this));
    state_ = std::move(other.state_);
  }
  return *this;
}

namespace {

// The run's script; none for a moved-from run or one whose context has gone.
template <typename RunState>
Script* liveScript(const std::unique_ptr<RunState>& state) {
  return state ? state->script.get() : nullptr;
}

// A step of a run from inside a step of the same run, on the same thread,
// would wait for itself for ever.
void refuseNested(const std::atomic<std::thread::id>& stepper) {
  if (stepper.load() == std::this_thread::get_id()) {
    throw ReentrantStep(
        "zopl: a ScriptRun cannot be stepped from inside its own step (its line hook, its "
        "console or its clock)");
  }
}

}  // namespace

// One step of the run on its context's turn: the thread is noted for the
// nested-call check, the library's running out of memory ends the run as
// failed, and a run destroyed meanwhile is freed at the end.
template <typename Step>
RunState ScriptRun::stepped(Step step) {
  State* state = state_.get();
  if (state == nullptr || !state->script || state->owner == nullptr) return RunState::finished;
  refuseNested(state->stepper);
  if (state->screenIsAnothers()) return RunState::waitingForTurn;
  RunState after = RunState::finished;
  {
    // Left last, after the turn: finished when the context went meanwhile,
    // and the run freed if it was destroyed meanwhile.
    struct Leave {
      State* state;
      RunState* after;
      bool read = false;  // what the step left, read in its turn
      ~Leave() {
        // A second thread's step may have taken the turn since: its mark stays.
        std::thread::id self = std::this_thread::get_id();
        state->stepper.compare_exchange_strong(self, std::thread::id{});
        if (!read) {
          // An exception out of the step.
          if (state->script) *after = state->script->state();
          state->holdScreenIf(*after);
        }
        if (!state->script) *after = RunState::finished;
        if (state->doomed) delete state;
      }
    } leave{state, &after};
    StepTurn turn(*state->owner);
    state->stepper.store(std::this_thread::get_id());
    try {
      step(*state->script);
    } catch (const std::bad_alloc&) {
      if (state->script) state->script->fail();
    }
    // What this step left, read before a step of another thread can follow it.
    if (state->script) after = state->script->state();
    state->holdScreenIf(after);
    leave.read = true;
  }
  return after;
}

bool ScriptRun::step() {
  const RunState after = stepped([](Script& script) { script.step(); });
  // A run waiting its turn is not over.
  return after == RunState::ranLine || after == RunState::waitingForTurn;
}

// One turn for the whole run: another run of the context steps once it is over.
void ScriptRun::run() {
  stepped([](Script& script) { script.run(); });
}

RunState ScriptRun::advance() {
  return stepped([](Script& script) { script.advance(); });
}

RunState ScriptRun::state() const {
  const Script* running = liveScript(state_);
  if (running == nullptr) return RunState::finished;
  if (running->finished() == 0 && state_->owner != nullptr && state_->screenIsAnothers()) {
    return RunState::waitingForTurn;
  }
  return running->state();
}

std::optional<std::int64_t> ScriptRun::wakeTime() const {
  const Script* running = liveScript(state_);
  return running != nullptr ? running->wakeTime() : std::nullopt;
}

void ScriptRun::stop() {
  if (Script* running = liveScript(state_)) running->stop();
}

void ScriptRun::interrupt() {
  if (Script* running = liveScript(state_)) running->interrupt();
}

RunState ScriptRun::runLine(std::string_view line) {
  if (liveScript(state_) == nullptr || !state_->lines) return state();
  refuseNested(state_->stepper);
  state_->lines->add(Text(line));
  return stepped([](Script& script) { script.step(); });
}

// The hook is shared with each call of it, so that a hook that replaces
// itself (or removes itself) goes on in memory that stays until it returns.
void ScriptRun::setLineHook(std::function<void(const LineInfo&)> hook) {
  Script* running = liveScript(state_);
  if (running == nullptr) return;
  std::function<void(const LineInfo&)> called;
  if (hook) {
    auto shared = std::make_shared<std::function<void(const LineInfo&)>>(std::move(hook));
    called = [shared](const LineInfo& line) {
      const auto kept = shared;
      (*kept)(line);
    };
  }
  running->setLineHook(std::move(called), inOwnStep());
}

void ScriptRun::setLimits(Limits limits) {
  Script* running = liveScript(state_);
  if (running == nullptr) return;
  running->setLimits(limits, inOwnStep());
}

bool ScriptRun::inOwnStep() const {
  return state_ && state_->stepper.load() == std::this_thread::get_id();
}

bool ScriptRun::finished() const {
  const Script* running = liveScript(state_);
  return running == nullptr || running->finished() != 0;
}

int ScriptRun::lineNumber() const {
  const Script* running = liveScript(state_);
  return running != nullptr ? running->lineNumber() : 0;
}

int ScriptRun::errorCode() const {
  const Script* running = liveScript(state_);
  return running != nullptr ? running->errorCode() : 0;
}

std::optional<double> ScriptRun::variable(std::string_view name) const {
  Script* running = liveScript(state_);
  if (running == nullptr) return std::nullopt;
  const Variable* found = running->lookupVariable(Text(name));
  if (found == nullptr) return std::nullopt;
  // A step on another thread may be writing it: read under the lock it writes under.
  LockHold hold(running->globalScope().lock);
  return found->value;
}

std::vector<std::pair<std::string, double>> ScriptRun::variables() const {
  std::vector<std::pair<std::string, double>> all;
  Script* running = liveScript(state_);
  if (running == nullptr) return all;
  Scope& scope = running->globalScope();
  LockHold hold(scope.lock);
  all.reserve(scope.variables.size());
  for (const Variable& variable : scope.variables)
    all.emplace_back(variable.name.str(), variable.value);
  return all;
}

std::size_t ScriptRun::variableCount() const {
  Script* running = liveScript(state_);
  if (running == nullptr) return 0;
  Scope& scope = running->globalScope();
  LockHold hold(scope.lock);
  return scope.variables.size();
}

std::optional<std::pair<std::string, double>> ScriptRun::variableAt(std::size_t index) const {
  Script* running = liveScript(state_);
  if (running == nullptr) return std::nullopt;
  Scope& scope = running->globalScope();
  LockHold hold(scope.lock);
  if (index >= scope.variables.size()) return std::nullopt;
  const Variable& variable = scope.variables[index];
  return std::pair<std::string, double>(variable.name.str(), variable.value);
}

void ScriptRun::setVariable(std::string_view name, double value) {
  Script* running = liveScript(state_);
  if (running == nullptr) return;
  Scope& scope = running->globalScope();
  Text lowered(name);
  if (Variable* found = scope.findVariable(lowered)) {
    // Straight into the variable: unlike "input rnd", a host setting rnd
    // does not reseed the random numbers.
    LockHold hold(scope.lock);
    found->value = value;
  } else {
    scope.addVariable(lowered, value);
  }
}

}  // namespace zopl
