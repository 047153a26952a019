// The writer's column, after any prints of any bytes with any flags, is what
// a count of the bytes written, one at a time, gives: 0 after a carriage
// return or a line feed, one more after any other byte, within the width of
// a console. To a stream the bytes written are the texts, the line ends and
// the spaces to the next print zone, in order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console_writer.h"
#include "console/emulated_console.h"

namespace {

constexpr int64_t zoneWidth = 14;

// A stream that keeps every byte, with either line end.
class CollectingStream final : public zopl::ConsoleDevice {
 public:
  explicit CollectingStream(bool lineFeedOnly) : lineFeedOnly_(lineFeedOnly) {}
  bool isInputConsole() override { return false; }
  bool writeRaw(std::string_view bytes) override {
    written += bytes;
    return true;
  }
  std::string_view lineEnd() const override { return lineFeedOnly_ ? "\n" : "\r\n"; }
  void sleep(int) override {}
  bool nextInputEvent(zopl::InputEvent&) override { return false; }
  void setControlHandler(ControlHandler) override {}

  std::string written;

 private:
  bool lineFeedOnly_;
};

// What the writer should do, byte by byte.
struct Model {
  int64_t width = 0;  // 0 for a stream
  std::string_view lineEnd;
  int64_t column = 0;
  std::string written;

  void write(std::string_view bytes) {
    for (char byte : bytes) {
      column = byte == '\r' || byte == '\n' ? 0 : column + 1;
      if (width != 0) column %= width;
    }
    written += bytes;
  }
  void print(std::string_view bytes, int32_t flags) {
    write(bytes);
    if (zopl::printEndsLine(flags)) {
      write(lineEnd);
    } else if ((flags & zopl::printNextZone) != 0) {
      int64_t zone = (column + zoneWidth) / zoneWidth * zoneWidth + 1;
      if (width != 0 && zone > width - zoneWidth) zone = 1;
      if (zone > column + 1) {
        write(std::string(static_cast<std::size_t>(zone - column - 1), ' '));
      } else {
        write(lineEnd);
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int kind = input.ConsumeIntegralInRange(0, 2);
  CollectingStream stream(kind == 1);
  const auto width = static_cast<int16_t>(input.ConsumeIntegralInRange(2, 200));
  zopl::EmulatedConsole console(width, 25);
  zopl::ConsoleDevice& device = kind == 2 ? static_cast<zopl::ConsoleDevice&>(console) : stream;
  zopl::ConsoleWriter writer(device);
  Model model;
  model.width = kind == 2 ? width : 0;
  model.lineEnd = device.lineEnd();
  while (input.remaining_bytes() > 0) {
    const int op = input.ConsumeIntegralInRange(0, 9);
    if (op == 9) {
      // A clear on a console starts the column again; a stream has none.
      const int32_t mode = input.ConsumeBool() ? zopl::clearDefaultMode : 1;
      writer.clearScreen(mode);
      if (kind == 2 && mode != 1) model.column = 0;
    } else {
      // Every combination of the three flag bits; 8 is a print that keeps the line open.
      const auto flags = static_cast<int32_t>(op & 7);
      const std::string bytes = input.ConsumeRandomLengthString(100);
      writer.printText(bytes, flags);
      model.print(bytes, flags);
    }
    if (writer.columnCounter() != model.column) std::abort();
  }
  if (kind != 2 && stream.written != model.written) std::abort();
  return 0;
}
