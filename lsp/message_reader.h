// The framing of the protocol's messages: headers, a blank line, a body of Content-Length bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zopl::lsp {

// One message body, or what was wrong with the bytes that should have
// framed one.
struct Frame {
  std::string body;
  std::string error;  // empty for a body
  bool ok() const { return error.empty(); }
};

// Cuts messages out of the bytes of a stream, fed in pieces of any size.
// Bytes that frame no message are reported once and skipped up to the next
// "Content-Length" header, so one bad message costs only itself.
class MessageReader {
 public:
  // The most bytes a header block or a body may have.
  static constexpr std::size_t longestHeader = 64 * 1024;
  static constexpr std::size_t longestBody = std::size_t{256} * 1024 * 1024;

  void feed(std::string_view bytes);
  // The next whole message, or the next framing error; none until more
  // bytes come.
  std::optional<Frame> next();
  // Bytes fed and not yet given out.
  std::size_t buffered() const { return buffer_.size() - start_; }

 private:
  std::optional<Frame> fail(std::string error);
  // Skips to the next header; false while it has not come.
  bool skipToHeader();
  void compact();

  std::string buffer_;
  std::size_t start_ = 0;  // where the unread bytes begin in buffer_
  // The length of the body whose headers were read; none while reading headers.
  std::optional<std::size_t> bodyLength_;
  // After bytes that framed nothing: skipping to the next "Content-Length".
  bool skipping_ = false;
};

}  // namespace zopl::lsp
