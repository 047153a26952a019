#include "engine/script.h"

#include <atomic>
#include <limits>
#include <memory>

#include "engine/token_line.h"
#include "engine/vocabulary.h"

namespace zopl {

Script::Script(const Text& name, RunContext& context) : context_(context) {
  auto scope = std::make_unique<Scope>(nullptr, context_);
  LockHold hold(lock);
  fileName = name;
  fileNumber = context_.files().freeFileNumber();
  // A file that cannot be opened leaves the number without a file, which
  // reads as at its end: the first step finishes the run.
  context_.files().openInputFile(fileName, fileNumber);
  lineNumber = 1;
  finished = 0;
  errorCode = 0;
  globalScope = scope.release();
  currentScope = globalScope;
}

Script::Script(LineSource& lines, RunContext& context) : context_(context), lines_(&lines) {
  auto scope = std::make_unique<Scope>(nullptr, context_);
  LockHold hold(lock);
  lineNumber = 1;
  globalScope = scope.release();
  currentScope = globalScope;
}

Script::~Script() {
  lock.acquire();
  finish();
  // Number 0 stands for every open file of the program, so a Script that got
  // no number of its own closes nothing.
  if (fileNumber != 0) context_.files().closeFile(fileNumber);
  if (currentScope != nullptr) {
    currentScope->destroyAncestors();
    delete currentScope;
  }
}

// Inline: every step runs it.
inline void Script::runStatement() {
  const StatementWord* statement = findStatement(tokens_.tokenView(0));
  if (statement == nullptr) return;
  if (statement->run == nullptr) {
    finish();  // "end": the rest of the line is ignored
    return;
  }
  statement->run(*this, tokens_);
}

void Script::step() {
  if (isFinished()) return;
  if (linesEnded()) {
    finish();
    return;
  }
  LockHold hold(lock);
  // A step that waited for the lock looks again: the step that held it may
  // have ended the run or read the last line. With a single thread in the
  // process no other step can have run since the first look.
  if (!Lock::onlyThread() && endedMeanwhile()) return;
  tokens_.splitRead([this](Text& line) { takeLine(line); });
  countLine();
  runStatement();
  keepBuffersSmall();
}

bool Script::endedMeanwhile() {
  if (isFinished()) return true;
  if (!linesEnded()) return false;
  finish();
  return true;
}

bool Script::linesEnded() {
  return lines_ != nullptr ? lines_->atEnd() : context_.files().atEndOfFile(fileNumber);
}

// `line` holds the previous line's bytes until the read replaces them; a
// read that gives nothing leaves it empty.
void Script::takeLine(Text& line) {
  if (lines_ != nullptr) {
    line.str().clear();
    lines_->readLine(line);
  } else if (context_.files().readLine(fileNumber, line) != 0) {
    line.str().clear();
  }
}

Variable* Script::lookupVariable(const Text& name) {
  return globalScope->findVariable(ScopeName(name.view()));
}

// `finished` is tested before the lock is taken, while another thread's step
// may be setting it.
bool Script::isFinished() {
  return std::atomic_ref<int32_t>(finished).load(std::memory_order_acquire) != 0;
}

void Script::finish() {
  std::atomic_ref<int32_t>(finished).store(-1, std::memory_order_release);
}

// The token line is used again each step, so that a step allocates nothing;
// after a very long line its storage is let go rather than kept for the rest
// of the run.
void Script::keepBuffersSmall() {
  constexpr std::size_t keptBytes = 128 * 1024;
  if (tokens_.storageBytes() > keptBytes) tokens_.clear();
}

// The count stays at the largest 32-bit number once it gets there.
void Script::countLine() {
  if (linesRead_ < std::numeric_limits<int32_t>::max()) ++linesRead_;
  lineNumber = linesRead_;
}

}  // namespace zopl
