#include <stdexcept>
#include <utility>

#include "embed/context_state.h"
#include "engine/line_source.h"
#include "engine/script.h"

namespace zopl {

struct ScriptRun::State {
  // Declared before the Script, which reads from it to its end.
  std::unique_ptr<LineQueue> lines;
  std::unique_ptr<Script> script;
};

namespace {

RunContext& usable(RunContext* run) {
  if (run == nullptr) {
    throw std::invalid_argument("zopl: a ScriptRun needs a Context that has not been moved from");
  }
  return *run;
}

}  // namespace

ScriptRun::ScriptRun(std::unique_ptr<State> state) : state_(std::move(state)) {}

ScriptRun ScriptRun::fromFile(const std::string& fileName) {
  auto state = std::make_unique<State>();
  state->script = std::make_unique<Script>(Text(fileName));
  return ScriptRun(std::move(state));
}

ScriptRun ScriptRun::fromFile(const std::string& fileName, Context& context) {
  RunContext& run = usable(context.state_ ? context.state_->run.get() : nullptr);
  auto state = std::make_unique<State>();
  state->script = std::make_unique<Script>(Text(fileName), run);
  return ScriptRun(std::move(state));
}

ScriptRun ScriptRun::fromText(std::string_view text) {
  auto state = std::make_unique<State>();
  state->lines = std::make_unique<LineQueue>(Text(text));
  state->script = std::make_unique<Script>(*state->lines);
  return ScriptRun(std::move(state));
}

ScriptRun ScriptRun::fromText(std::string_view text, Context& context) {
  RunContext& run = usable(context.state_ ? context.state_->run.get() : nullptr);
  auto state = std::make_unique<State>();
  state->lines = std::make_unique<LineQueue>(Text(text));
  state->script = std::make_unique<Script>(*state->lines, run);
  return ScriptRun(std::move(state));
}

ScriptRun::~ScriptRun() = default;
ScriptRun::ScriptRun(ScriptRun&&) noexcept = default;
ScriptRun& ScriptRun::operator=(ScriptRun&&) noexcept = default;

bool ScriptRun::step() {
  if (!state_) return false;
  state_->script->step();
  return state_->script->finished == 0;
}

void ScriptRun::run() {
  while (step()) {
  }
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
