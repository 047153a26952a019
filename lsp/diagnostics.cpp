// Findings placed on their lines: the checker run on a document, each finding given the span at
// fault.
#include "lsp/diagnostics.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/file_table.h"
#include "engine/line_source.h"
#include "engine/script_check.h"
#include "engine/token_line.h"

namespace zopl::lsp {

namespace {

constexpr std::string_view unreachedStart = "never reached:";
constexpr std::string_view unclosedStart = "unclosed quote:";
constexpr std::string_view dataEndStart = "a byte 0x1A";
constexpr std::string_view byteOrderMarkStart = "the file starts with a byte-order mark";
constexpr std::string_view zeroByteStart = "the line holds a zero byte";
constexpr std::string_view gluedEquals =
    "is declared as one name: '=' counts only as a word of its own";
// A message shows this many bytes of a text at most, then "...".
constexpr std::size_t shownLength = 40;

std::vector<Finding> findingsOf(const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() + FileTable::textRoom);
  bytes.append(text);
  std::optional<Finding> dataEnd = findDataEnd(bytes);
  FileTable files;
  files.openInputText(std::move(bytes), 1);
  FileLines lines(files, 1);
  std::vector<Finding> found = checkScript(lines);
  if (dataEnd) found.push_back(*dataEnd);
  return found;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) of "'" + text in an
// optimised build.
std::string quotedShown(std::string_view bytes) {
  std::string quoted = "'";
  quoted += shownText(bytes);
  quoted += '\'';
  return quoted;
}

// Finds the part of a line a finding is about, token by token, from the
// token the line's previous finding was about: findings come in the order
// a statement reads its tokens.
class FaultFinder {
 public:
  explicit FaultFinder(std::string_view line) : line_(line) {
    tokens_.split(Text(std::string(line)));
  }

  ByteSpan find(int64_t lineIndex, std::string_view message) {
    std::size_t bestAt = std::string_view::npos;
    std::size_t bestStart = 0;
    std::size_t bestLength = 0;
    int32_t bestToken = from_;
    const auto consider = [&](int32_t token, std::size_t start, std::string_view bytes) {
      if (bytes.empty()) return;
      const std::size_t at = message.find(quotedShown(bytes.substr(0, shownLength + 1)));
      if (at == std::string_view::npos) return;
      if (at < bestAt || (at == bestAt && bytes.size() > bestLength)) {
        bestAt = at;
        bestStart = start;
        bestLength = bytes.size();
        bestToken = token;
      }
    };
    const int32_t count = tokens_.tokenCount();
    for (int32_t i = from_; i < count; ++i) {
      const std::string_view token = tokens_.tokenView(i);
      const auto start =
          static_cast<std::size_t>(tokens_.spans()[static_cast<std::size_t>(i)].start);
      consider(i, start, token);
      if (token.ends_with(';')) consider(i, start, token.substr(0, token.size() - 1));
      std::string_view noCommas = token;
      while (noCommas.ends_with(',')) noCommas.remove_suffix(1);
      if (noCommas.size() != token.size()) consider(i, start, noCommas);
      // What a statement ignores is quoted whole, its words joined by one
      // blank; a message shows only its start.
      if (i + 1 < count) {
        std::string rest(token.substr(0, shownLength + 1));
        for (int32_t j = i + 1; j < count && rest.size() <= shownLength; ++j) {
          rest.push_back(' ');
          rest.append(tokens_.tokenView(j).substr(0, shownLength + 1));
        }
        const std::size_t at = message.find(quotedShown(rest));
        if (at < bestAt) {
          bestAt = at;
          bestStart = start;
          bestLength = statementEnd() - start;
          bestToken = i;
        }
      }
      // Most findings quote their part first: nothing later can beat it.
      if (bestAt == 0) break;
    }
    if (bestAt == std::string_view::npos)
      return {lineIndex, statementStart(), statementEnd() - statementStart()};
    from_ = bestToken;
    return {lineIndex, bestStart, bestLength};
  }

  // From the first token to the end of the last one.
  std::size_t statementStart() const {
    return tokens_.tokenCount() == 0 ? 0 : static_cast<std::size_t>(tokens_.spans()[0].start);
  }
  std::size_t statementEnd() const {
    const int32_t count = tokens_.tokenCount();
    if (count == 0) return line_.size();
    const TokenSpan last = tokens_.spans()[static_cast<std::size_t>(count - 1)];
    return static_cast<std::size_t>(last.start + last.lastOffset + 1);
  }
  std::size_t lastTokenStart() const {
    const int32_t count = tokens_.tokenCount();
    return count == 0 ? 0
                      : static_cast<std::size_t>(
                            tokens_.spans()[static_cast<std::size_t>(count - 1)].start);
  }

 private:
  std::string_view line_;
  TokenLine tokens_;
  int32_t from_ = 0;
};

ByteSpan byteSpan(int64_t line, std::string_view text, char byte) {
  const std::size_t at = text.find(byte);
  if (at == std::string_view::npos) return {line, 0, text.size()};
  return {line, at, 1};
}

}  // namespace

std::vector<Diagnostic> diagnose(const Document& document) {
  std::vector<Diagnostic> diagnostics;
  const std::vector<Finding> findings = findingsOf(document.text());
  std::optional<FaultFinder> finder;
  int64_t finderLine = -1;
  for (const Finding& finding : findings) {
    const int64_t line = finding.line - 1;
    const std::string_view text = document.line(line);
    const std::string_view message = finding.message;
    Diagnostic diagnostic;
    diagnostic.message = finding.message;
    if (line != finderLine) {
      finder.emplace(text);
      finderLine = line;
    }
    if (message.starts_with(unreachedStart)) {
      diagnostic.severity = Severity::hint;
      diagnostic.unnecessary = true;
      diagnostic.span = {line, 0, 0};
      diagnostic.through = static_cast<int64_t>(document.lineCount()) - 1;
    } else if (message.starts_with(unclosedStart)) {
      const std::size_t start = finder->lastTokenStart();
      diagnostic.span = {line, start, text.size() - start};
    } else if (message.starts_with(dataEndStart)) {
      diagnostic.span = byteSpan(line, text, '\x1a');
    } else if (message.starts_with(byteOrderMarkStart)) {
      diagnostic.span = {line, 0, std::min<std::size_t>(3, text.size())};
    } else if (message.starts_with(zeroByteStart)) {
      diagnostic.span = byteSpan(line, text, '\0');
    } else {
      diagnostic.span = finder->find(line, message);
      // A name with an "=" in it: the glued "=" is what is at fault.
      if (message.find(gluedEquals) != std::string_view::npos) {
        const std::size_t equals =
            text.substr(diagnostic.span.start, diagnostic.span.length).find('=');
        if (equals != std::string_view::npos)
          diagnostic.span = {line, diagnostic.span.start + equals, 1};
      }
    }
    diagnostics.push_back(std::move(diagnostic));
  }
  return diagnostics;
}

}  // namespace zopl::lsp
