// InputSource: stream mode's bytes and the entered line that "input" reads numbers from.
#include "runtime/input_source.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "runtime/number_text.h"

namespace zopl {

std::size_t TextByteStream::readSome(char* buffer, std::size_t size) {
  ++readCount_;
  std::size_t count = std::min({size, chunk_, bytes_.size() - next_});
  std::memcpy(buffer, bytes_.data() + next_, count);
  next_ += count;
  return count;
}

void InputSource::setLine(Text line) {
  line_ = std::move(line);
  position_ = 0;
  streamMode_ = false;
  canGiveBack_ = false;
}

void InputSource::clearLine() {
  setLine(Text());
}

void InputSource::useStream() {
  if (!stream_) stream_ = openStandardInput();
  // Allocated here, before any item is read, and kept.
  if (!buffer_) buffer_ = std::make_unique<char[]>(bufferSize);
  streamMode_ = true;
  canGiveBack_ = false;
}

void InputSource::setStream(std::unique_ptr<ByteStream> stream) {
  stream_ = std::move(stream);
  next_ = 0;
  end_ = 0;
  canGiveBack_ = false;
}

int InputSource::readChar() {
  canGiveBack_ = false;
  if (!streamMode_) {
    if (position_ >= line_.length()) return endOfInput;
    canGiveBack_ = true;
    return line_.at(position_++);
  }
  if (next_ == end_) {
    next_ = 0;
    end_ = stream_ ? stream_->readSome(buffer_.get(), bufferSize) : 0;
    if (end_ == 0) return endOfInput;
  }
  canGiveBack_ = true;
  return static_cast<unsigned char>(buffer_[next_++]);
}

void InputSource::giveBack() {
  if (!canGiveBack_) return;
  canGiveBack_ = false;
  // The byte given back is always the last one taken, so stepping back over
  // it is enough, in the line as in the buffer.
  if (streamMode_) {
    --next_;
  } else {
    --position_;
  }
}

void InputSource::reset() {
  *this = InputSource();
}

namespace {

constexpr std::size_t itemCapacity = 22;

// A character that ends an item and is already dealt with, so that no
// delimiter skipping follows.
constexpr int delimiterConsumed = -2;

// The characters collected for one number, in a fixed buffer.
class InputItem {
 public:
  void collect(int c) { bytes_[length_++] = static_cast<char>(c); }
  bool empty() const { return length_ == 0; }
  bool full() const { return length_ == itemCapacity; }
  std::string_view view() const { return std::string_view(bytes_, length_); }

 private:
  char bytes_[itemCapacity] = {};
  std::size_t length_ = 0;
};

bool isBlankOrTab(int c) {
  return c == ' ' || c == '\t';
}

// Behind a carriage return: a line feed goes with it, anything else is
// given back.
void consumeLineFeedAfterReturn(InputSource& source) {
  if (source.readChar() != '\n') source.giveBack();
}

// Where an item starts: the first character that is not a blank or a tab.
int skipBlanksAndTabs(InputSource& source) {
  int c = source.readChar();
  while (isBlankOrTab(c)) c = source.readChar();
  return c;
}

// From the item's first character c: collects the item and gives the
// character that ended it, or delimiterConsumed.
int cutItem(InputSource& source, int c, InputItem& item) {
  bool quoted = false;
  for (;; c = source.readChar()) {
    if (c == InputSource::endOfInput) return c;
    if (isBlankOrTab(c) && !quoted) return c;
    if (c == ',' && !quoted) return delimiterConsumed;
    if (c == '\n') return delimiterConsumed;
    if (c == '\r') {
      consumeLineFeedAfterReturn(source);
      return delimiterConsumed;
    }
    if (c == '"' && (quoted || item.empty())) {
      // An opening or closing quote is not collected and does not end the item.
      quoted = !quoted;
      continue;
    }
    item.collect(c);
    // The characters behind a full item start the next one.
    if (item.full()) return source.readChar();
  }
}

// After the item, from the character c that ended it: blanks and tabs, then
// one delimiter, are consumed; anything else is left for the next item.
void skipDelimiter(InputSource& source, int c) {
  while (isBlankOrTab(c)) c = source.readChar();
  if (c == '\r') {
    consumeLineFeedAfterReturn(source);
  } else if (c != '\n' && c != ',' && c != InputSource::endOfInput) {
    source.giveBack();
  }
}

}  // namespace

double readInputNumber(InputSource& source) {
  InputItem item;
  int ended = cutItem(source, skipBlanksAndTabs(source), item);
  if (ended != delimiterConsumed) skipDelimiter(source, ended);
  // Only a point makes a decimal: "1e5" is the whole number 1.
  std::string_view text = item.view();
  return text.find('.') != std::string_view::npos ? decimalFormToNumber(text)
                                                  : wholeItemToNumber(text);
}

}  // namespace zopl
