// Any bytes on the language server's input: framed by its reader, answered by its server.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "lsp/message_reader.h"
#include "lsp/server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t sent = 0;
  zopl::lsp::Server server([&sent](const zopl::lsp::json& message) {
    sent += message.dump(-1, ' ', false, zopl::lsp::json::error_handler_t::replace).size();
  });
  // An initialized server, so that the bytes reach every method.
  zopl::lsp::MessageReader reader;
  reader.feed(
      "Content-Length: 58\r\n\r\n"
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
  std::vector<zopl::lsp::Frame> frames;
  while (auto frame = reader.next()) frames.push_back(std::move(*frame));
  // The bytes in two pieces, cut where the first byte says.
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  for (const std::string_view piece : {bytes.substr(0, cut), bytes.substr(cut)}) {
    reader.feed(piece);
    while (auto frame = reader.next()) {
      if (frame->ok() && frame->body.size() > size) std::abort();
      frames.push_back(std::move(*frame));
    }
  }
  if (reader.buffered() > size + 64) std::abort();
  server.receive(std::move(frames));
  server.endOfInput();
  return 0;
}
