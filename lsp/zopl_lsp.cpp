// zopl-lsp: the language server for .zopl scripts, on standard input and output.
#include <poll.h>
#include <unistd.h>
#include <zopl/version.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/message_reader.h"
#include "lsp/server.h"

namespace {

constexpr const char* usageLine =
    "usage: zopl-lsp [--stdio] | zopl-lsp --help | zopl-lsp --version";

constexpr const char* helpText =
    "The language server for .zopl scripts: an editor starts it and speaks the\n"
    "Language Server Protocol with it on standard input and output. It shows\n"
    "what zopl --check finds as the script is typed, says on hover what a line\n"
    "does, completes statement words and names, finds declarations and uses,\n"
    "renames variables and mends the common mistakes (docs/editors.md).\n"
    "\n"
    "  --stdio     talk on standard input and output (the only way; accepted\n"
    "              because editors pass it)\n"
    "  --help      show this help\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 after a shutdown request, 1 when the input ends or an exit\n"
    "comes without one, 2 for a usage error.\n";

// A write may take only part of the bytes, so the rest is offered again until none is left. On
// false, part of a frame may already be out.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A timeout of 0 only asks and -1 waits without limit. A hang-up also counts as readable, so the
// read that follows finds the end of the input.
bool readable(int timeoutMs) {
  pollfd input{0, POLLIN, 0};
  const int ready = ::poll(&input, 1, timeoutMs);
  return ready > 0;
}

// Each round publishes the settled diagnostics, sleeps until input comes or the next document is
// due, then hands over all the frames read as one batch.
int serve() {
  bool outputFailed = false;
  zopl::lsp::Server server([&outputFailed](const zopl::lsp::json& message) {
    // After a failed write the stream may stop in mid-frame, so nothing more is sent and the loop
    // below ends.
    if (outputFailed) return;
    // A script's bytes need not be UTF-8: what is not goes out as U+FFFD.
    const std::string body =
        message.dump(-1, ' ', false, zopl::lsp::json::error_handler_t::replace);
    // The length counts the bytes of the body as dumped, replacements included, not its
    // characters.
    const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    outputFailed = !writeAll(1, frame);
  });
  zopl::lsp::MessageReader reader;
  std::vector<char> buffer(1 << 16);
  while (!server.exited() && !outputFailed) {
    const auto wait = server.publishDue();
    // Rounded up: 0.4 ms cut to 0 would make poll return at once, again and again, until the
    // document is due.
    const int timeout =
        wait ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*wait).count()) : -1;
    if (!readable(timeout)) continue;
    // Everything already sent is read at once, so that a cancellation
    // meets the request it cancels before that is answered.
    bool ended = false;
    do {
      const ssize_t got = ::read(0, buffer.data(), buffer.size());
      // In a do-while this goes to the condition, so the read is repeated only if input is still
      // waiting.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ended = true;
        break;
      }
      reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    } while (reader.buffered() < zopl::lsp::MessageReader::longestBody && readable(0));
    std::vector<zopl::lsp::Frame> frames;
    while (auto frame = reader.next()) frames.push_back(std::move(*frame));
    server.receive(std::move(frames));
    // Messages that came just before the end are handled first.
    if (ended) server.endOfInput();
  }
  return outputFailed ? 1 : server.exitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  // The first deciding option wins: "--stdio --help" prints the help, and "--help --other" returns
  // 0 before the unknown option is seen.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      std::fputs(helpText, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::printf("zopl-lsp %s\n", ZOPL_VERSION_STRING);
      return 0;
    }
    if (argument != "--stdio") {
      std::fprintf(stderr, "zopl-lsp: unknown option '%s'\n%s\n", argv[i], usageLine);
      return 2;
    }
  }
  // A client that went away is seen as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  return serve();
}
