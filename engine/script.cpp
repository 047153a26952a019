#include "engine/script.h"

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <string_view>

#include "console/file_table.h"
#include "engine/statements.h"
#include "engine/token_line.h"

namespace zopl {
namespace {

using StatementHandler = void (*)(Script&, const TokenLine&);

struct StatementWord {
  std::string_view word;
  StatementHandler run;  // none for "end", which the step carries out itself
};

// The statement words by length, each row tried in its order.
constexpr std::array<StatementWord, 3> threeLetterWords{{
    {"end", nullptr},
    {"cls", runCls},
    {"dim", runDim},
}};
constexpr std::array<StatementWord, 3> fiveLetterWords{{
    {"sleep", runSleep},
    {"input", runInput},
    {"print", runPrint},
}};

// Only a word of three or five letters can name a statement, so the lower-case
// copy is made for those alone.
const StatementWord* chooseStatement(const TokenLine& tokens) {
  auto inRow = [&](const auto& row) -> const StatementWord* {
    Text word = textToLower(tokens.tokenText(0));
    for (const StatementWord& entry : row) {
      if (word.view() == entry.word) return &entry;
    }
    return nullptr;
  };
  switch (tokens.tokenLength(0)) {
    case 3:
      return inRow(threeLetterWords);
    case 5:
      return inRow(fiveLetterWords);
    default:
      return nullptr;
  }
}

}  // namespace

Script::Script(const Text& name) {
  auto scope = std::make_unique<Scope>(nullptr);
  LockHold hold(lock);
  fileName = name;
  fileNumber = freeFileNumber();
  // A file that cannot be opened leaves the number without a file, which
  // reads as at its end: the first step finishes the run.
  openInputFile(fileName, fileNumber);
  lineNumber = 1;
  finished = 0;
  errorCode = 0;
  globalScope = scope.release();
  currentScope = globalScope;
}

Script::~Script() {
  lock.acquire();
  finish();
  // Number 0 stands for every open file of the program, so a Script that got
  // no number of its own closes nothing.
  if (fileNumber != 0) closeFile(fileNumber);
  fileNumber = 0;
  if (currentScope != nullptr) {
    currentScope->destroyAncestors();
    delete currentScope;
  }
  currentScope = nullptr;
  globalScope = nullptr;
  fileName = Text();
}

void Script::step() {
  if (isFinished()) return;
  if (atEndOfFile(fileNumber)) {
    finish();
    return;
  }
  LockHold hold(lock);
  // A step that waited for the lock looks again: the step that held it may
  // have ended the run or read the last line.
  if (isFinished()) return;
  if (atEndOfFile(fileNumber)) {
    finish();
    return;
  }
  readLine(fileNumber, line_);
  countLine();
  TokenLine tokens;
  tokens.split(line_);
  keepLineBufferSmall();
  const StatementWord* statement = chooseStatement(tokens);
  if (statement == nullptr) return;
  if (statement->run == nullptr) {
    finish();  // "end": the rest of the line is ignored
    return;
  }
  statement->run(*this, tokens);
}

Variable* Script::lookupVariable(const Text& name) {
  Text probe = name;
  return globalScope->findVariable(probe);
}

// `finished` is tested before the lock is taken, while another thread's step
// may be setting it.
bool Script::isFinished() {
  return std::atomic_ref<int32_t>(finished).load(std::memory_order_acquire) != 0;
}

void Script::finish() {
  std::atomic_ref<int32_t>(finished).store(-1, std::memory_order_release);
}

// The line is read into the same buffer each step; after a very long line the
// buffer is let go rather than kept for the rest of the run.
void Script::keepLineBufferSmall() {
  constexpr std::size_t keptCapacity = 64 * 1024;
  if (line_.str().capacity() > keptCapacity) line_ = Text();
}

void Script::countLine() {
  ++linesRead_;
  constexpr int64_t largest = std::numeric_limits<int32_t>::max();
  lineNumber = static_cast<int32_t>(linesRead_ < largest ? linesRead_ : largest);
}

}  // namespace zopl
