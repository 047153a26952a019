// zopl-lsp run as an editor runs it, on two pipes, its messages framed by the protocol.
#pragma once

#include <sys/types.h>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zopl::lsp::testing {

using nlohmann::json;

class ServerProcess {
 public:
  ServerProcess();
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  void sendRaw(std::string_view bytes);
  // The message framed, as bytes a test may send along with others.
  static std::string framed(const json& message);
  void send(const json& message) { sendRaw(framed(message)); }
  void notify(const std::string& method, json params);
  // Sends a request and waits for its response; the messages that come
  // before it wait in line for next().
  json request(const std::string& method, json params);
  int nextId() { return ++lastId_; }

  // The next message the server sends, waiting at most 10 s (a failure after
  // that), or what setPatience gave.
  json next();
  void setPatience(int seconds) { patience_ = seconds; }
  // The first message, from those in line and then the new ones, that `wanted`
  // accepts; those before it stay in line.
  json nextWhere(const std::function<bool(const json&)>& wanted);
  json diagnostics(const std::string& uri);
  json responseTo(const json& id);

  // Closes the server's input and waits at most 10 s for its exit status.
  int closeAndWait();
  int waitForExit();

 private:
  json read();

  pid_t pid_ = -1;
  int toServer_ = -1;
  int fromServer_ = -1;
  std::string pending_;
  std::deque<json> inLine_;
  int lastId_ = 0;
  int patience_ = 10;
};

// Initialized with a client that offers UTF-8 positions, or only UTF-16.
json initializeParams(bool offerUtf8);

}  // namespace zopl::lsp::testing
