// The server's answer to each message, from initialize to exit: documents opened, changed and
// closed, and requests.
#include "lsp/server.h"

#include <zopl/version.h>

#include <algorithm>
#include <set>
#include <utility>

#include "lsp/diagnostics.h"
#include "lsp/features.h"

namespace zopl::lsp {

namespace {

// Params that are not what a method takes.
struct InvalidParams {
  // Becomes the error message of a request's reply, or a line in the log for a notification, which
  // gets no reply.
  std::string reason;
};

struct MethodNotFound {
  // The name as the client sent it, repeated in the reply.
  std::string method;
};

// Hands back the same reference, so calls can be chained. A key that a caller then asks for with
// at() and does not find throws a json::exception, which handle also answers as invalid params.
const json& objectParams(const json& params) {
  if (!params.is_object()) throw InvalidParams{"params must be an object"};
  return params;
}

// Each contains() comes before its [] because [] on a const json object must not be given a
// missing key.
std::string uriOf(const json& params) {
  const json& document = objectParams(params).at("textDocument");
  if (!document.is_object() || !document.contains("uri") || !document["uri"].is_string()) {
    throw InvalidParams{"textDocument.uri must be a string"};
  }
  return document["uri"].get<std::string>();
}

// Checks the types only: 3 passes and 3.5 does not. Whether the place exists in the document is
// not looked at here. The result refers into `params` and must not outlive it.
const json& positionOf(const json& params) {
  const json& position = objectParams(params).at("position");
  if (!position.is_object() || !position.contains("line") ||
      !position["line"].is_number_integer() || !position.contains("character") ||
      !position["character"].is_number_integer()) {
    throw InvalidParams{"position must have a whole line and character"};
  }
  return position;
}

// Looks for "utf-8" in capabilities.general.positionEncodings. Where a level is absent or has
// another type the answer is false, which leaves the server with UTF-16, the protocol's default.
bool offersUtf8(const json& params) {
  const json* encodings = nullptr;
  if (params.contains("capabilities") && params["capabilities"].is_object()) {
    const json& capabilities = params["capabilities"];
    if (capabilities.contains("general") && capabilities["general"].is_object() &&
        capabilities["general"].contains("positionEncodings")) {
      encodings = &capabilities["general"]["positionEncodings"];
    }
  }
  if (encodings == nullptr || !encodings->is_array()) return false;
  return std::find(encodings->begin(), encodings->end(), json("utf-8")) != encodings->end();
}

}  // namespace

// Built at the first request after a change and kept until forget(), so several requests on the
// same text share one reading. The reference is good until then.
const ScriptOutline& Server::OpenDocument::outlineNow() {
  if (!outline) outline = std::make_shared<ScriptOutline>(document);
  return *outline;
}

// Shared by publish and the queries: whichever asks first after a change runs the check, and the
// others reuse its findings.
const std::vector<Diagnostic>& Server::OpenDocument::diagnosticsNow() {
  if (!diagnostics) diagnostics = diagnose(document);
  return *diagnostics;
}

// Must follow a change of the text, because the spans in both caches are places in the text they
// were made from.
void Server::OpenDocument::forget() {
  outline.reset();
  diagnostics.reset();
}

// `settle` is how long a document must go without a change before publishDue sends its findings.
Server::Server(Sender send, Clock::duration settle) : send_(std::move(send)), settle_(settle) {}

// Works in two passes over the batch. The first parses the frames and gathers the ids to cancel,
// the second handles the messages in order. A cancellation can therefore reach a request that came
// before it, provided both are in the same batch.
void Server::receive(std::vector<Frame> frames) {
  std::vector<json> messages;
  std::vector<json> cancelled;
  for (Frame& frame : frames) {
    if (!frame.ok()) {
      log(1, "a message could not be read: " + frame.error);
      continue;
    }
    // The false turns exceptions off: a body that is not JSON comes back as a discarded value,
    // tested next.
    json message = json::parse(frame.body, nullptr, false);
    if (message.is_discarded()) {
      // The id cannot be known from an unreadable body, so the reply carries null, as JSON-RPC
      // asks.
      respondError(nullptr, errors::parseError, "the body is not JSON");
      continue;
    }
    if (message.is_object() && message.value("method", json()) == "$/cancelRequest" &&
        message.contains("params") && message["params"].is_object() &&
        message["params"].contains("id")) {
      cancelled.push_back(message["params"]["id"]);
    }
    messages.push_back(std::move(message));
  }
  for (const json& message : messages) {
    // Checked before each message, so that what follows an "exit" in the same batch is dropped.
    if (exited_) return;
    handle(message, cancelled);
  }
}

// Tests the shape first, then sends messages without an id to notification(). A request must next
// pass the tests for its id, cancellation, initialization and shutdown, in that order, before
// request() runs. What request() throws is turned into an error reply here.
void Server::handle(const json& message, const std::vector<json>& cancelled) {
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    // A response to a request of ours (we send none) or no message at all.
    if (message.is_object() && (message.contains("result") || message.contains("error"))) return;
    const json id = message.is_object() && message.contains("id") ? message["id"] : json();
    respondError(id, errors::invalidRequest, "a message needs a method");
    return;
  }
  const std::string method = message["method"].get<std::string>();
  const json params = message.contains("params") ? message["params"] : json();
  const bool isRequest = message.contains("id");
  // JSON-RPC allows no reply to a notification, not even an error, so failures go to the client's
  // log instead.
  if (!isRequest) {
    try {
      notification(method, params);
    } catch (const InvalidParams& error) {
      log(1, method + ": " + error.reason);
    } catch (const json::exception& error) {
      log(1, method + ": invalid params: " + error.what());
    } catch (const std::exception& error) {
      log(1, method + ": " + error.what());
    }
    return;
  }
  const json& id = message["id"];
  // A null or fractional id is refused, and the reply has a null id in its place.
  if (!id.is_string() && !id.is_number_integer()) {
    respondError(nullptr, errors::invalidRequest, "an id must be a number or a string");
    return;
  }
  if (std::find(cancelled.begin(), cancelled.end(), id) != cancelled.end()) {
    respondError(id, errors::requestCancelled, "cancelled");
    return;
  }
  // "initialize" itself passes even when repeated; initialize() refuses the second one.
  if (!initialized_ && method != "initialize") {
    respondError(id, errors::serverNotInitialized, "the server is not initialized yet");
    return;
  }
  // Holds for every method, a second "shutdown" included.
  if (shutdown_) {
    respondError(id, errors::invalidRequest, "the server is shutting down");
    return;
  }
  // The three structs thrown by this server do not derive from std::exception and need their own
  // handlers. json::exception does derive from it, so it must be caught first, or bad params would
  // be reported as internal errors.
  try {
    respond(id, request(method, params));
  } catch (const InvalidParams& error) {
    respondError(id, errors::invalidParams, error.reason);
  } catch (const MethodNotFound& unknown) {
    respondError(id, errors::methodNotFound, "no method " + unknown.method);
  } catch (const RenameRefused& refused) {
    respondError(id, errors::requestFailed, refused.reason);
  } catch (const json::exception& error) {
    respondError(id, errors::invalidParams, std::string("invalid params: ") + error.what());
  } catch (const std::exception& error) {
    respondError(id, errors::internalError, error.what());
  }
}

// Picks the answer by method name. Params are checked before the document is looked up, so a
// malformed request is an error even for a document that is not open. For one that is not open,
// most methods give an empty result of their usual shape.
json Server::request(const std::string& method, const json& params) {
  if (method == "initialize") return initialize(params);
  if (method == "shutdown") {
    // Only marks the state: handle then refuses requests and notification() drops all but "exit".
    shutdown_ = true;
    return nullptr;
  }
  OpenDocument* open = nullptr;
  // Called by a method once its own params are checked. It brings the outline and the findings up
  // to date, and the query refers to them inside the open document, so it must be used before that
  // document changes or closes.
  const auto query = [&]() -> std::optional<DocumentQuery> {
    open = documentOf(params);
    if (open == nullptr) return std::nullopt;
    return DocumentQuery{open->document, open->outlineNow(), encoding_, uriOf(params),
                         &open->diagnosticsNow()};
  };
  if (method == "textDocument/hover") {
    const json& position = positionOf(params);
    const auto q = query();
    return q ? hover(*q, position) : json();
  }
  if (method == "textDocument/completion") {
    const json& position = positionOf(params);
    const auto q = query();
    return q ? completion(*q, position) : json::array();
  }
  if (method == "textDocument/definition" || method == "textDocument/declaration") {
    const json& position = positionOf(params);
    const auto q = query();
    return q ? definition(*q, position) : json::array();
  }
  if (method == "textDocument/references") {
    const json& position = positionOf(params);
    // Declarations are included unless the client's context says otherwise. A value there that is
    // not a boolean throws and becomes an invalid params reply.
    bool includeDeclaration = true;
    if (params.contains("context") && params["context"].is_object()) {
      includeDeclaration = params["context"].value("includeDeclaration", true);
    }
    const auto q = query();
    return q ? references(*q, position, includeDeclaration) : json::array();
  }
  if (method == "textDocument/documentSymbol") {
    const auto q = query();
    return q ? documentSymbols(*q) : json::array();
  }
  if (method == "textDocument/prepareRename") {
    const json& position = positionOf(params);
    const auto q = query();
    return q ? prepareRename(*q, position) : json();
  }
  if (method == "textDocument/rename") {
    const json& position = positionOf(params);
    if (!params.contains("newName") || !params["newName"].is_string())
      throw InvalidParams{"newName must be a string"};
    const auto q = query();
    // Unlike the lookups above, this is refused with a reason; an empty result could pass for a
    // rename that found nothing to change.
    if (!q) throw RenameRefused{"the document is not open"};
    return rename(*q, position, params["newName"].get<std::string>());
  }
  if (method == "textDocument/codeAction") {
    if (!objectParams(params).contains("range") || !params["range"].is_object())
      throw InvalidParams{"range must be given"};
    const auto q = query();
    return q ? codeActions(*q, params["range"], params.value("context", json::object()))
             : json::array();
  }
  if (method == "textDocument/semanticTokens/full") {
    const auto q = query();
    // An object with an empty "data" array, because the protocol's token result is an object and
    // not a bare list.
    return q ? semanticTokens(*q) : json({{"data", json::array()}});
  }
  throw MethodNotFound{method};
}

// Settles the position encoding for the whole session. Params that are not an object are refused
// before initialized_ is set, so the client can try again.
json Server::initialize(const json& params) {
  objectParams(params);
  if (initialized_) throw InvalidParams{"initialize was sent twice"};
  initialized_ = true;
  // Used from here on for positions in both directions: those the client sends and the ranges the
  // server publishes.
  encoding_ = offersUtf8(params) ? Encoding::utf8 : Encoding::utf16;
  // What is offered here must match the methods request() knows. "change" 2 is the protocol's
  // incremental sync, where edits come as ranges; applyChange takes those as well as whole texts.
  const json capabilities = {
      {"positionEncoding", encoding_ == Encoding::utf8 ? "utf-8" : "utf-16"},
      {"textDocumentSync",
       {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
      {"hoverProvider", true},
      {"completionProvider", {{"resolveProvider", false}}},
      {"definitionProvider", true},
      {"declarationProvider", true},
      {"referencesProvider", true},
      {"documentSymbolProvider", true},
      {"renameProvider", {{"prepareProvider", true}}},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
      {"semanticTokensProvider", {{"legend", semanticTokensLegend()}, {"full", true}}},
  };
  return {{"capabilities", capabilities},
          {"serverInfo", {{"name", "zopl-lsp"}, {"version", ZOPL_VERSION_STRING}}}};
}

void Server::notification(const std::string& method, const json& params) {
  // Comes before the state test below, so "exit" works at any time, even without an "initialize".
  if (method == "exit") {
    exited_ = true;
    return;
  }
  // Before "initialize" and after "shutdown" notifications are dropped.
  if (!initialized_ || shutdown_) return;
  if (method == "textDocument/didOpen") {
    didOpen(params);
  } else if (method == "textDocument/didChange") {
    didChange(params);
  } else if (method == "textDocument/didClose") {
    const std::string uri = uriOf(params);
    // Closing also drops a publish that was still waiting. The empty list sent next clears the
    // findings the client shows; a document that was not open gets none.
    if (documents_.erase(uri) > 0) {
      send_({{"jsonrpc", "2.0"},
             {"method", "textDocument/publishDiagnostics"},
             {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    }
  } else if (method == "textDocument/didSave") {
    // Called only for its check, so that malformed params are logged. Saving does not change the
    // text, so nothing is read again.
    uriOf(params);
  }
  // "initialized", "$/cancelRequest" (taken by receive), "$/setTrace" and
  // the rest need nothing.
}

// The text and uri are checked before documents_[uri], which creates the entry, so a message that
// lacks either opens nothing. Opening a uri that is already open replaces its text.
void Server::didOpen(const json& params) {
  const json& item = objectParams(params).at("textDocument");
  if (!item.is_object() || !item.contains("text") || !item["text"].is_string()) {
    throw InvalidParams{"textDocument.text must be a string"};
  }
  const std::string uri = uriOf(params);
  OpenDocument& open = documents_[uri];
  open.document.replace(item["text"].get<std::string>());
  open.version = item.value("version", int64_t{0});
  open.forget();
  // Marks the document for publishDue; nothing is checked or sent at this point.
  open.changed = true;
  open.changedAt = Clock::now();
}

void Server::didChange(const json& params) {
  const std::string uri = uriOf(params);
  const auto found = documents_.find(uri);
  if (found == documents_.end()) {
    log(2, "a change to a document that is not open: " + uri);
    return;
  }
  OpenDocument& open = found->second;
  // An absent key throws here, before the document has been touched.
  const json& changes = params.at("contentChanges");
  if (!changes.is_array()) throw InvalidParams{"contentChanges must be an array"};
  // Order matters: each change's range refers to the text as the changes before it left it.
  for (const json& change : changes) applyChange(open, change, uri);
  // Without a whole number here the earlier version stays.
  if (params["textDocument"].contains("version") &&
      params["textDocument"]["version"].is_number_integer()) {
    open.version = params["textDocument"]["version"].get<int64_t>();
  }
  open.forget();
  open.changed = true;
  // Each change starts the wait again, so a burst of typing is checked once. With a settle of 200
  // ms and changes at 0 and 100 ms, the findings are due at 300 ms.
  open.changedAt = Clock::now();
}

// Turns the change's line and character positions into byte offsets and edits the text between
// them. A change without text is logged and dropped, and the rest of the list still goes on.
void Server::applyChange(OpenDocument& open, const json& change, const std::string& uri) {
  if (!change.is_object() || !change.contains("text") || !change["text"].is_string()) {
    log(1, "a change without text to " + uri + " was dropped");
    return;
  }
  const std::string& text = change["text"].get_ref<const std::string&>();
  // No range means that the text replaces the whole document.
  if (!change.contains("range")) {
    open.document.replace(text);
    return;
  }
  const json& range = change["range"];
  const auto position = [&](const char* which) {
    const json& at = range.at(which);
    return Position{at.at("line").get<int64_t>(), at.at("character").get<int64_t>()};
  };
  std::size_t from = 0;
  std::size_t to = 0;
  // Both ends are worked out before either result is tested. Joined by && in one condition, a
  // start outside the text would leave `to` at 0.
  const bool fromInside = open.document.offsetOf(position("start"), encoding_, from);
  const bool toInside = open.document.offsetOf(position("end"), encoding_, to);
  if (!fromInside || !toInside || to < from) {
    log(2, "a change to " + uri +
               " reaches past the end of its line or of the text: it was applied at the nearest "
               "place");
  }
  // The end is never let fall before the start: with from 10 and to 4, the text is inserted at 10
  // and nothing is removed.
  open.document.edit(from, std::max(from, to), text);
}

// Sends the full list of findings, which replaces the one the client holds for this uri. An empty
// list is sent too, as that is what clears findings since mended.
void Server::publish(const std::string& uri, OpenDocument& open) {
  open.changed = false;
  json diagnostics = json::array();
  for (const Diagnostic& found : open.diagnosticsNow()) {
    Range range = open.document.rangeOf(found.span, encoding_);
    // A finding with `through` set covers more than its own span: the range is stretched to the
    // end of that line. A negative value leaves the span as it is.
    if (found.through >= 0) {
      range.end = open.document.positionOf(found.through, open.document.line(found.through).size(),
                                           encoding_);
    }
    json diagnostic = {{"range", rangeJson(range)},
                       {"severity", static_cast<int>(found.severity)},
                       {"source", "zopl"},
                       {"message", found.message}};
    // Tag 1 is the protocol's "unnecessary", which editors usually show faded.
    if (found.unnecessary) diagnostic["tags"] = {1};
    diagnostics.push_back(std::move(diagnostic));
  }
  // The version tells the client which state of the text the findings belong to.
  send_({{"jsonrpc", "2.0"},
         {"method", "textDocument/publishDiagnostics"},
         {"params",
          {{"uri", uri}, {"version", open.version}, {"diagnostics", std::move(diagnostics)}}}});
}

// Sends the findings of documents that have been quiet long enough and returns the shortest wait
// among the others, or none when nothing is pending. With a settle of 200 ms and a change at 1000
// ms, a call at 1050 returns 150 ms and a call at 1200 publishes.
std::optional<Clock::duration> Server::publishDue(Clock::time_point now) {
  std::optional<Clock::duration> next;
  for (auto& [uri, open] : documents_) {
    // publish() clears this mark, so findings go out once per run of changes, however often this
    // is called.
    if (!open.changed) continue;
    const Clock::time_point due = open.changedAt + settle_;
    if (due <= now) {
      publish(uri, open);
    } else if (!next || due - now < *next) {
      next = due - now;
    }
  }
  return next;
}

// With the latest possible time as `now`, no document is still settling, so pending findings are
// sent before the server counts as exited.
void Server::endOfInput() {
  publishDue(Clock::time_point::max());
  exited_ = true;
}

// Null for a document that is not open; params without a proper uri throw instead. The pointer
// leads into documents_ and is good until the document is closed.
Server::OpenDocument* Server::documentOf(const json& params) {
  const auto found = documents_.find(uriOf(params));
  return found == documents_.end() ? nullptr : &found->second;
}

// `type` is the protocol's message type; this server uses 1 for errors and 2 for warnings.
void Server::log(int type, const std::string& text) {
  send_({{"jsonrpc", "2.0"},
         {"method", "window/logMessage"},
         {"params", {{"type", type}, {"message", text}}}});
}

// A null result is still sent as "result", since JSON-RPC requires that member in a successful
// reply.
void Server::respond(const json& id, json result) {
  send_({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

// `id` is null where the message had none that could be used. The reply has "error" and no
// "result", as JSON-RPC allows only one of the two.
void Server::respondError(const json& id, int code, const std::string& message) {
  send_({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

}  // namespace zopl::lsp
