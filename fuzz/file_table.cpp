// Any file reads back, line by line, as a plain byte-at-a-time reading of the
// text-mode rules would give it: CR LF as LF, 0x1A ending the data, pieces of
// 511 bytes trimmed of their trailing zero bytes, and the end of the file
// found at the same line.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/file_table.h"

namespace {

// The slow reading the table must agree with.
class ModelReader {
 public:
  explicit ModelReader(std::string_view data) : data_(data) {}

  bool atEnd() const { return endIndicator_ || offset_ >= data_.size(); }

  std::string readLine() {
    std::string line;
    for (bool first = true;; first = false) {
      std::string piece;
      while (piece.size() < 511) {
        int byte = next();
        if (byte < 0) break;
        piece.push_back(static_cast<char>(byte));
        if (byte == '\n') break;
      }
      if (piece.empty()) return first ? std::string() : line;
      size_t end = piece.size();
      while (end > 0 && piece[end - 1] == '\0') --end;
      const bool ended = end > 0 && (piece[end - 1] == '\n' || piece[end - 1] == '\r');
      if (ended) {
        const bool lineFeed = piece[--end] == '\n';
        if (lineFeed && end > 0 && piece[end - 1] == '\r') --end;
      }
      line += piece.substr(0, end);
      if (ended) return line;
    }
  }

 private:
  int next() {
    if (ended_ || offset_ >= data_.size()) {
      endIndicator_ = true;
      return -1;
    }
    const auto byte = static_cast<unsigned char>(data_[offset_]);
    if (byte == 0x1a) {
      ended_ = endIndicator_ = true;
      return -1;
    }
    if (byte == '\r' && offset_ + 1 < data_.size() && data_[offset_ + 1] == '\n') {
      offset_ += 2;
      return '\n';
    }
    ++offset_;
    return byte;
  }

  std::string_view data_;
  size_t offset_ = 0;
  bool ended_ = false;
  bool endIndicator_ = false;
};

std::string scratchFile() {
  return "/tmp/zopl_fuzz_file_table_" + std::to_string(getpid()) + ".zopl";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = scratchFile();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  std::fclose(file);

  zopl::FileTable table;
  if (table.openInputFile(zopl::Text(path), 1) != 0) std::abort();
  ModelReader model(bytes);
  // Every line takes at least one byte, so more reads than bytes is a loop.
  for (size_t reads = 0; reads <= size + 1; ++reads) {
    if (table.atEndOfFile(1) != model.atEnd()) std::abort();
    if (model.atEnd()) break;
    zopl::Text line;
    if (table.readLine(1, line) != 0 || line.view() != model.readLine()) std::abort();
  }
  if (!table.atEndOfFile(1)) std::abort();
  table.closeFile(1);
  std::remove(path.c_str());
  return 0;
}
