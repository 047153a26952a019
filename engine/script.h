#pragma once

#include <cstdint>

#include "console/run_context.h"
#include "engine/line_source.h"
#include "engine/lock.h"
#include "engine/scope.h"
#include "engine/token_line.h"
#include "runtime/text.h"

namespace zopl {

// One run of one script file, the object a host embeds: create it for a file
// name, call step until `finished` is non-zero, then read variables with
// lookupVariable. A file that cannot be opened is a run with no lines.
// Everything a run reaches outside the engine comes from its run context.
class Script {
 public:
  // The context must outlive the Script.
  explicit Script(const Text& name, RunContext& context = defaultContext());
  // A run over lines the host hands over instead of a file: the same step
  // reads them one per call and the run ends when the source has none left.
  // The source must outlive the Script; `fileName` stays empty.
  explicit Script(LineSource& lines, RunContext& context = defaultContext());
  // Closes the file and releases the scopes; no other thread may be using the Script.
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // Reads and executes the next line; sets `finished` at "end" or at the end of the file.
  void step();
  // The newest variable of that name, any case, in the global scope; none for an
  // undeclared name. Valid until the next step.
  Variable* lookupVariable(const Text& name);
  RunContext& context() const { return context_; }

  int32_t finished = 0;   // -1 once the run is over
  int32_t errorCode = 0;  // the last code a declaration wrote
  Text fileName;
  int32_t fileNumber = 0;
  int32_t lineNumber = 0;  // the line the last step read, counted from 1
  Scope* globalScope = nullptr;
  Scope* currentScope = nullptr;
  Lock lock;

 private:
  RunContext& context_;

  bool isFinished();
  bool linesEnded();
  void takeLine(Text& line);
  void finish();
  void countLine();
  bool endedMeanwhile();
  void runStatement();
  void keepBuffersSmall();

  LineSource* lines_ = nullptr;  // none: the lines come from the file
  int32_t linesRead_ = 0;
  TokenLine tokens_;
};

}  // namespace zopl
