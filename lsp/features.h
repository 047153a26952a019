// What the server answers about a document: hovers, completion, names, symbols, mends and colours.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/diagnostics.h"
#include "lsp/document.h"
#include "lsp/script_outline.h"

namespace zopl::lsp {

using nlohmann::json;

// A request about one open document, at one position where it has one.
struct DocumentQuery {
  const Document& document;
  const ScriptOutline& outline;
  Encoding encoding;
  std::string uri;
  // The checker's findings for the document, where they are at hand.
  const std::vector<Diagnostic>* diagnostics = nullptr;
};

// The piece under a position, and the byte of its line the position stands on.
struct PlaceInLine {
  int64_t line = 0;
  std::size_t byte = 0;
  const Piece* piece = nullptr;
};
PlaceInLine placeOf(const DocumentQuery& query, const json& position);

json hover(const DocumentQuery& query, const json& position);
json completion(const DocumentQuery& query, const json& position);
json definition(const DocumentQuery& query, const json& position);
json references(const DocumentQuery& query, const json& position, bool includeDeclaration);
json documentSymbols(const DocumentQuery& query);
json prepareRename(const DocumentQuery& query, const json& position);
// Throws RenameRefused for a name that cannot be given.
json rename(const DocumentQuery& query, const json& position, const std::string& newName);
json codeActions(const DocumentQuery& query, const json& range, const json& context);
json semanticTokens(const DocumentQuery& query);
json semanticTokensLegend();

struct RenameRefused {
  std::string reason;
};

json rangeJson(const Range& range);
json spanJson(const DocumentQuery& query, const ByteSpan& span);

}  // namespace zopl::lsp
