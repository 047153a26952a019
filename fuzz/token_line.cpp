// Any line splits into spans that stay inside it and read back consistently.
#include <cstdint>
#include <cstdlib>

#include "engine/token_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zopl::Text line(reinterpret_cast<const char*>(data), size);
  zopl::TokenLine tokens;
  tokens.split(line);
  // Starting from 0 makes the first check reject a negative start too.
  int32_t end = 0;
  for (int32_t i = 0; i < tokens.tokenCount(); ++i) {
    const zopl::TokenSpan& span = tokens.spans()[static_cast<std::size_t>(i)];
    // lastOffset counts from start, and -1 means an empty span: start 4 with lastOffset 2 ends on
    // byte 6.
    if (span.start < end || span.lastOffset < -1 ||
        span.start + span.lastOffset + 1 > line.length())
      std::abort();
    if (tokens.tokenText(i).length() != tokens.tokenLength(i)) std::abort();
    // One past the last byte, 7 in that example; the next span may touch it but not overlap.
    end = span.start + span.lastOffset + 1;
  }
  return 0;
}
