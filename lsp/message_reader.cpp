// Messages taken from a byte stream by their headers and Content-Length, whatever size the reads
// come in.
#include "lsp/message_reader.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace zopl::lsp {

namespace {

constexpr std::string_view lengthHeader = "content-length";

char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowered(x) == lowered(y);
         });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Where "Content-Length" starts in `bytes`, in any case; npos for nowhere.
std::size_t findLengthHeader(std::string_view bytes) {
  const auto at = std::search(bytes.begin(), bytes.end(), lengthHeader.begin(), lengthHeader.end(),
                              [](char x, char y) { return lowered(x) == y; });
  return at == bytes.end() ? std::string_view::npos : static_cast<std::size_t>(at - bytes.begin());
}

// The end of the header block (the index after its blank line) and where
// the blank line starts; both npos while it has not come. Lines end in
// CR LF, or in LF alone from a lenient writer.
std::pair<std::size_t, std::size_t> headerEnd(std::string_view bytes) {
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
       at = bytes.find('\n', at + 1)) {
    const std::size_t next = at + 1;
    if (next < bytes.size() && bytes[next] == '\n') return {next + 1, at};
    if (next + 1 < bytes.size() && bytes[next] == '\r' && bytes[next + 1] == '\n')
      return {next + 2, at};
  }
  return {std::string_view::npos, std::string_view::npos};
}

}  // namespace

void MessageReader::feed(std::string_view bytes) {
  compact();
  buffer_.append(bytes);
}

void MessageReader::compact() {
  if (start_ == 0) return;
  buffer_.erase(0, start_);
  start_ = 0;
}

std::optional<Frame> MessageReader::fail(std::string error) {
  // The bytes that framed nothing begin here: the next header comes after.
  ++start_;
  skipping_ = true;
  bodyLength_.reset();
  return Frame{{}, std::move(error)};
}

bool MessageReader::skipToHeader() {
  const std::string_view rest = std::string_view(buffer_).substr(start_);
  const std::size_t found = findLengthHeader(rest);
  if (found == std::string_view::npos) {
    // A tail that may be the start of one stays.
    start_ = buffer_.size() - std::min(rest.size(), lengthHeader.size() - 1);
    return false;
  }
  start_ += found;
  skipping_ = false;
  return true;
}

std::optional<Frame> MessageReader::next() {
  if (skipping_ && !skipToHeader()) return std::nullopt;
  const std::string_view unread = std::string_view(buffer_).substr(start_);
  if (bodyLength_) {
    if (unread.size() < *bodyLength_) return std::nullopt;
    Frame frame{std::string(unread.substr(0, *bodyLength_)), {}};
    start_ += *bodyLength_;
    bodyLength_.reset();
    return frame;
  }
  const auto [end, blankLine] = headerEnd(unread);
  if (end == std::string_view::npos) {
    if (unread.size() > longestHeader) return fail("a header longer than 64 KiB");
    return std::nullopt;
  }
  std::optional<std::size_t> length;
  std::string_view headers = unread.substr(0, blankLine);
  while (!headers.empty()) {
    const std::size_t lineEnd = headers.find('\n');
    std::string_view line = headers.substr(0, lineEnd);
    headers = lineEnd == std::string_view::npos ? std::string_view() : headers.substr(lineEnd + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return fail("a header line without ':'");
    if (!equalsIgnoringCase(trimmed(line.substr(0, colon)), lengthHeader)) continue;
    const std::string_view value = trimmed(line.substr(colon + 1));
    std::size_t parsed = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (ec != std::errc() || ptr != value.data() + value.size() || value.empty()) {
      return fail("a Content-Length that is not a number");
    }
    if (parsed > longestBody) return fail("a body longer than 256 MiB");
    length = parsed;
  }
  if (!length) return fail("a message without Content-Length");
  start_ += end;
  bodyLength_ = *length;
  return next();
}

}  // namespace zopl::lsp
