// AsideOutput: a host's lines for standard error, kept in order with the output.
#pragma once

#include <memory>
#include <string_view>

#include "terminal/posix/held_output.h"

namespace zopl {

// Where a host's own lines for standard error (a trace) go beside the
// output on standard output, settled at the first line.
enum class AsideRoute {
  screen,  // standard error is the terminal the output is shown on: its screen
  output,  // the same file or pipe as the output: into its held bytes, in order
  held,    // a file or a device of its own (/dev/null): held back, pushed out with the output
  atOnce,  // a pipe or a terminal of its own: at once, after the output so far
};

// The lines for standard error, each ended by "\n", for the routes that
// write them there.
class AsideOutput {
 public:
  AsideRoute route() { return routeSettled_ ? route_ : settleRoute(); }
  // Holds the line (route held) or writes it at once (route atOnce); false
  // once a write failed, and later lines are dropped. (Inline for a line
  // that is held, as the lines of a long trace are.)
  bool add(std::string_view line) {
    if (held_ && !failed_) return held_->holdLine(line, true) || heldFailed();
    return addSlowly(line);
  }
  // What is held goes out; false once a write failed.
  bool pushOut();
  // The system's error of the write that failed.
  int error() const { return error_; }

 private:
  AsideRoute settleRoute();
  bool heldFailed();
  bool addSlowly(std::string_view line);

  bool routeSettled_ = false;
  AsideRoute route_ = AsideRoute::atOnce;
  std::unique_ptr<HeldOutput> held_;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace zopl
