#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "embed/context_state.h"
#include "engine/line_source.h"
#include "engine/script.h"

namespace zopl {

struct ScriptRun::State {
  // Declared before the Script, which reads from it to its end.
  std::unique_ptr<LineQueue> lines;
  std::unique_ptr<Script> script;
  // The context's turn for steps; the context outlives the run.
  std::recursive_mutex* steps = nullptr;
};

namespace {

Context::State& usable(Context& context) {
  Context::State* state = Context::State::of(context);
  if (state == nullptr) {
    throw std::invalid_argument("zopl: a ScriptRun needs a Context that has not been moved from");
  }
  return *state;
}

RunState publicState(StepState state) {
  switch (state) {
    case StepState::ranLine:
      return RunState::ranLine;
    case StepState::waitingForKey:
      return RunState::waitingForKey;
    case StepState::waitingForEntry:
      return RunState::waitingForEntry;
    case StepState::sleeping:
      return RunState::sleeping;
    case StepState::finished:
      return RunState::finished;
    case StepState::stopped:
      return RunState::stopped;
    case StepState::variableLimit:
      return RunState::variableLimit;
    case StepState::textLimit:
      return RunState::textLimit;
    case StepState::failed:
      return RunState::failed;
    case StepState::busy:
      return RunState::busy;
  }
  return RunState::finished;
}

}  // namespace

ScriptRun::ScriptRun(std::unique_ptr<State> state) : state_(std::move(state)) {}

ScriptRun ScriptRun::fromFile(const std::string& fileName) {
  return fromFile(fileName, Context::standard());
}

ScriptRun ScriptRun::fromFile(const std::string& fileName, Context& context) {
  Context::State& shared = usable(context);
  RunContext& run = *shared.run;
  FileTable& files = run.files();
  const int number = files.freeFileNumber();
  OpenFailure failure;
  if (files.openExactly(Text(fileName), number, failure) != 0) {
    throw fileErrorOf(fileName, failure);
  }
  auto state = std::make_unique<State>();
  state->steps = &shared.steps;
  state->script = std::make_unique<Script>(run, number, Text(fileName));
  return ScriptRun(std::move(state));
}

ScriptRun ScriptRun::fromText(std::string_view text) {
  return fromText(text, Context::standard());
}

ScriptRun ScriptRun::fromText(std::string_view text, Context& context, std::string name) {
  Context::State& shared = usable(context);
  RunContext& run = *shared.run;
  FileTable& files = run.files();
  const int number = files.freeFileNumber();
  if (files.openInputText(textForReading(text), number) != 0) {
    throw FileError(name, std::error_code(EMFILE, std::generic_category()), "no free file number",
                    false);
  }
  auto state = std::make_unique<State>();
  state->steps = &shared.steps;
  state->script = std::make_unique<Script>(run, number, Text(name));
  return ScriptRun(std::move(state));
}

ScriptRun ScriptRun::fromLines(Context& context, std::string name) {
  Context::State& shared = usable(context);
  auto state = std::make_unique<State>();
  state->steps = &shared.steps;
  RunContext& run = *shared.run;
  state->lines = std::make_unique<LineQueue>();
  state->script = std::make_unique<Script>(*state->lines, run);
  state->script->fileName = Text(name);
  return ScriptRun(std::move(state));
}

ScriptRun::~ScriptRun() = default;
ScriptRun::ScriptRun(ScriptRun&&) noexcept = default;
ScriptRun& ScriptRun::operator=(ScriptRun&&) noexcept = default;

bool ScriptRun::step() {
  if (!state_) return false;
  std::lock_guard turn(*state_->steps);
  state_->script->step();
  return state_->script->finished == 0;
}

// One turn for the whole run: another run of the context steps once it is over.
void ScriptRun::run() {
  if (!state_) return;
  std::lock_guard turn(*state_->steps);
  Script& script = *state_->script;
  script.run();
}

RunState ScriptRun::advance() {
  if (!state_) return RunState::finished;
  std::lock_guard turn(*state_->steps);
  return publicState(state_->script->advance());
}

RunState ScriptRun::state() const {
  if (!state_) return RunState::finished;
  return publicState(state_->script->state());
}

std::optional<std::int64_t> ScriptRun::wakeTime() const {
  if (!state_) return std::nullopt;
  return state_->script->wakeTime();
}

void ScriptRun::stop() {
  if (state_) state_->script->stop();
}

void ScriptRun::interrupt() {
  if (state_) state_->script->interrupt();
}

RunState ScriptRun::runLine(std::string_view line) {
  if (!state_ || !state_->lines) return state();
  state_->lines->add(Text(line));
  step();
  return state();
}

void ScriptRun::setLineHook(std::function<void(const LineInfo&)> hook) {
  if (!state_) return;
  if (!hook) {
    state_->script->setLineHook(nullptr);
    return;
  }
  state_->script->setLineHook([hook = std::move(hook)](const LineEvent& event) {
    hook(LineInfo{event.name, event.number, event.text, event.runs});
  });
}

void ScriptRun::setLimits(Limits limits) {
  if (state_) state_->script->setLimits(RunLimits{limits.variables, limits.textBytes});
}

bool ScriptRun::finished() const {
  return !state_ || state_->script->finished != 0;
}

int ScriptRun::lineNumber() const {
  return state_ ? state_->script->lineNumber : 0;
}

int ScriptRun::errorCode() const {
  return state_ ? state_->script->errorCode : 0;
}

std::optional<double> ScriptRun::variable(std::string_view name) const {
  if (!state_) return std::nullopt;
  Script& script = *state_->script;
  const Variable* found = script.lookupVariable(Text(name));
  if (found == nullptr) return std::nullopt;
  // A step on another thread may be writing it: read under the lock it writes under.
  LockHold hold(script.globalScope->lock);
  return found->value;
}

std::vector<std::pair<std::string, double>> ScriptRun::variables() const {
  std::vector<std::pair<std::string, double>> all;
  if (!state_) return all;
  Scope& scope = *state_->script->globalScope;
  LockHold hold(scope.lock);
  all.reserve(scope.variables.size());
  for (const Variable& variable : scope.variables)
    all.emplace_back(variable.name.str(), variable.value);
  return all;
}

void ScriptRun::setVariable(std::string_view name, double value) {
  if (!state_) return;
  Scope& scope = *state_->script->globalScope;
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
