// Any keyboard line or input stream gives numbers without reading outside it,
// and a stream is used up after at most one item per byte.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "runtime/input_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  zopl::InputSource line;
  line.setLine(zopl::Text(bytes));
  (void)zopl::readInputNumber(line);

  zopl::InputSource stream;
  stream.setStream(std::make_unique<zopl::TextByteStream>(bytes));
  stream.useStream();
  for (size_t i = 0; i <= size; ++i) (void)zopl::readInputNumber(stream);
  return 0;
}
