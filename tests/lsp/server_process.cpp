// zopl-lsp started on two pipes, its messages written and read framed, with a time limit on each
// read.
#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace zopl::lsp::testing {

namespace {

constexpr int secondsToWait = 10;

[[noreturn]] void failed(const std::string& what) {
  throw std::runtime_error(what);
}

}  // namespace

ServerProcess::ServerProcess() {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) failed("pipe");
  // The pipes must exist before the fork, so that both processes hold their ends.
  pid_ = fork();
  if (pid_ < 0) failed("fork");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // The child lets go of all four pipe descriptors once 0 and 1 stand for them. If it kept
    // in[1], its own input would never end, even after closeAndWait closes the parent's copy.
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execl(ZOPL_LSP_PATH, ZOPL_LSP_PATH, static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process, and waitForExit then reports 127.
    _exit(127);
  }
  // While the parent held out[1], read() could not see the server's output end.
  close(in[0]);
  close(out[1]);
  toServer_ = in[1];
  fromServer_ = out[0];
  // With the signal ignored, a write to a server that has gone returns -1 and sendRaw throws,
  // instead of the signal ending the test process. This holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
}

ServerProcess::~ServerProcess() {
  if (toServer_ >= 0) close(toServer_);
  if (fromServer_ >= 0) close(fromServer_);
  // waitForExit sets pid_ to -1 once the child is reaped, so a number the system may have given to
  // another process is not killed here.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string ServerProcess::framed(const json& message) {
  const std::string body = message.dump();
  // The length counts bytes, not characters: the body {"id":1} gives "Content-Length: 8", the
  // blank line and then the 8 bytes.
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void ServerProcess::sendRaw(std::string_view bytes) {
  // A pipe may take only part of the bytes, so the rest is offered again.
  while (!bytes.empty()) {
    const ssize_t written = write(toServer_, bytes.data(), bytes.size());
    if (written <= 0) failed("the server no longer reads its input");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void ServerProcess::notify(const std::string& method, json params) {
  send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

json ServerProcess::request(const std::string& method, json params) {
  const int id = nextId();
  json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  if (!params.is_null()) message["params"] = std::move(params);
  send(message);
  return responseTo(id);
}

json ServerProcess::responseTo(const json& id) {
  return nextWhere([&](const json& message) {
    // A request from the server may carry the same id as ours; its "method" tells it from a
    // response.
    return message.contains("id") && message["id"] == id && !message.contains("method");
  });
}

json ServerProcess::read() {
  // Set once for the whole message, so one that trickles in by pieces gets no extra time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patience_);
  for (;;) {
    const std::size_t headerEnd = pending_.find("\r\n\r\n");
    if (headerEnd != std::string::npos) {
      const std::string lengthName = "Content-Length: ";
      if (pending_.compare(0, lengthName.size(), lengthName) != 0)
        failed("a frame without Content-Length: " + pending_);
      const std::size_t length = std::stoul(pending_.substr(lengthName.size()));
      // With "Content-Length: 8", headerEnd is 17 and the frame is whole at 17 + 4 + 8 = 29 bytes.
      // Bytes beyond it stay in pending_ for the next call.
      if (pending_.size() >= headerEnd + 4 + length) {
        json message = json::parse(pending_.substr(headerEnd + 4, length));
        pending_.erase(0, headerEnd + 4 + length);
        return message;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{fromServer_, POLLIN, 0};
    // The time left is tested first because poll takes a negative timeout as no limit.
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      failed("no message from the server in " + std::to_string(patience_) + " s");
    }
    char buffer[65536];
    const ssize_t got = ::read(fromServer_, buffer, sizeof buffer);
    if (got <= 0) failed("the server's output ended");
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

json ServerProcess::next() {
  if (!inLine_.empty()) {
    json message = std::move(inLine_.front());
    inLine_.pop_front();
    return message;
  }
  return read();
}

json ServerProcess::nextWhere(const std::function<bool(const json&)>& wanted) {
  for (auto at = inLine_.begin(); at != inLine_.end(); ++at) {
    if (wanted(*at)) {
      json message = std::move(*at);
      inLine_.erase(at);
      return message;
    }
  }
  // Each read() has its own time limit, so messages that are not wanted prolong the total wait.
  for (;;) {
    json message = read();
    if (wanted(message)) return message;
    inLine_.push_back(std::move(message));
  }
}

json ServerProcess::diagnostics(const std::string& uri) {
  return nextWhere([&](const json& message) {
    // Responses have no "method"; the empty default passes them over before "params" is looked at.
    return message.value("method", "") == "textDocument/publishDiagnostics" &&
           message["params"]["uri"] == uri;
  })["params"];
}

int ServerProcess::closeAndWait() {
  close(toServer_);
  // Keeps the destructor from closing the descriptor a second time.
  toServer_ = -1;
  return waitForExit();
}

int ServerProcess::waitForExit() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(secondsToWait);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) failed("the server did not exit in 10 s");
    // Drain what it writes, so that it never waits on a full pipe.
    pollfd ready{fromServer_, POLLIN, 0};
    // The 20 ms wait also paces the checks for exit. What is read here is dropped, so next() won't
    // return it.
    if (poll(&ready, 1, 20) > 0) {
      char buffer[65536];
      if (::read(fromServer_, buffer, sizeof buffer) > 0) continue;
    }
  }
  pid_ = -1;
  // An end by signal is told as a shell does: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

json initializeParams(bool offerUtf8) {
  json params = {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}};
  if (offerUtf8) params["capabilities"]["general"]["positionEncodings"] = {"utf-8", "utf-16"};
  return params;
}

}  // namespace zopl::lsp::testing
