// The language server: the life cycle, the open documents and the answer to each message.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lsp/diagnostics.h"
#include "lsp/document.h"
#include "lsp/message_reader.h"
#include "lsp/script_outline.h"

namespace zopl::lsp {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Error codes of the protocol.
namespace errors {
constexpr int parseError = -32700;
constexpr int invalidRequest = -32600;
constexpr int methodNotFound = -32601;
constexpr int invalidParams = -32602;
constexpr int internalError = -32603;
constexpr int serverNotInitialized = -32002;
constexpr int requestCancelled = -32800;
constexpr int requestFailed = -32803;
}  // namespace errors

// Answers messages, and sends what it has to say through `send`, one
// message at a time. A document's diagnostics go out once it has stood
// unchanged for `settle` (see publishDue), so a burst of typing is checked once.
class Server {
 public:
  using Sender = std::function<void(const json&)>;
  explicit Server(Sender send, Clock::duration settle = std::chrono::milliseconds(20));

  // The messages read at one time: a cancellation among them cancels the
  // requests before it that have not been answered.
  void receive(std::vector<Frame> frames);
  // Publishes the diagnostics of every document that has settled; the time
  // until the next one settles, or none.
  std::optional<Clock::duration> publishDue(Clock::time_point now = Clock::now());
  // The input has ended: every waiting diagnostic goes out.
  void endOfInput();

  bool exited() const { return exited_; }
  // 0 after "shutdown" then "exit" (or the end of the input after "shutdown"), 1 otherwise.
  int exitStatus() const { return shutdown_ ? 0 : 1; }

 private:
  struct OpenDocument {
    Document document;
    int64_t version = 0;
    bool changed = true;
    Clock::time_point changedAt;
    std::shared_ptr<ScriptOutline> outline;
    std::optional<std::vector<Diagnostic>> diagnostics;
    const ScriptOutline& outlineNow();
    const std::vector<Diagnostic>& diagnosticsNow();
    // What the last change made stale.
    void forget();
  };

  void handle(const json& message, const std::vector<json>& cancelled);
  json request(const std::string& method, const json& params);
  void notification(const std::string& method, const json& params);
  json initialize(const json& params);
  void didOpen(const json& params);
  void didChange(const json& params);
  void applyChange(OpenDocument& open, const json& change, const std::string& uri);
  void publish(const std::string& uri, OpenDocument& open);
  void log(int type, const std::string& text);
  void respond(const json& id, json result);
  void respondError(const json& id, int code, const std::string& message);
  OpenDocument* documentOf(const json& params);

  Sender send_;
  Clock::duration settle_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
  Encoding encoding_ = Encoding::utf16;
  std::map<std::string, OpenDocument> documents_;
};

}  // namespace zopl::lsp
