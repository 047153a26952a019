// LineSource: lines a Script takes from memory, a prompt or a host instead of a file.
#include "engine/line_source.h"

#include <string_view>

#include "engine/file_table.h"

namespace zopl {

// "a\r\n\nb" gives "a", "" and "b"; an LF at the very end adds no empty line after it.
LineQueue::LineQueue(const Text& text) {
  std::string_view rest = text.view();
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A CR at the end of a last line without LF stays in the line.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines_.emplace_back(line);
    // Without the npos case, end + 1 would wrap to 0 and the loop would never finish.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

void LineQueue::add(Text line) {
  std::lock_guard hold(mutex_);
  lines_.push_back(std::move(line));
}

std::size_t LineQueue::size() {
  std::lock_guard hold(mutex_);
  return lines_.size();
}

bool LineSource::readLineUnlessAtEnd(Text& line) {
  if (atEnd()) return false;
  line.str().clear();
  readLine(line);
  return true;
}

bool LineQueue::atEnd() {
  std::lock_guard hold(mutex_);
  return lines_.empty();
}

void LineQueue::readLine(Text& line) {
  std::lock_guard hold(mutex_);
  // atEnd let go of the mutex, so another reader may have emptied the queue since; front() needs
  // an item.
  if (lines_.empty()) {
    line = Text();
    return;
  }
  line = std::move(lines_.front());
  lines_.pop_front();
}

bool FileLines::atEnd() {
  return files_.atEndOfFile(number_);
}

void FileLines::readLine(Text& line) {
  // The status is dropped, as LineSource has no way to pass it on.
  files_.readLine(number_, line);
}

bool FileLines::readLineUnlessAtEnd(Text& line) {
  return files_.readLineUnlessAtEnd(number_, line);
}

}  // namespace zopl
