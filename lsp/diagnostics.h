// The checker's findings for a document, each placed on the part of its line at fault.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/document.h"

namespace zopl::lsp {

enum class Severity { warning = 2, hint = 4 };

struct Diagnostic {
  ByteSpan span;         // on one line, unless `through` says more
  int64_t through = -1;  // the last line it covers when it runs on: the lines never reached
  Severity severity = Severity::warning;
  bool unnecessary = false;
  std::string message;
};

// What "zopl --check" finds in the document's bytes, the same findings in
// the same order, with the part at fault: the text the finding quotes,
// found among the tokens of its line.
std::vector<Diagnostic> diagnose(const Document& document);

}  // namespace zopl::lsp
