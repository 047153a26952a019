// LineSource: lines a Script takes from memory, a prompt or a host instead of a file.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "runtime/text.h"

namespace zopl {

class FileTable;

// Where a Script takes its lines from, when they do not come from a script
// file of its own: lines in memory, lines typed at a prompt, or a host's own
// reader. The step asks atEnd before it takes the lock and readLine under it.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // True when no more lines can be read; the step then ends the run.
  virtual bool atEnd() = 0;
  // Replaces `line` with the next line, without its line end.
  virtual void readLine(Text& line) = 0;
  // atEnd and readLine in one: false, with `line` as it was, at the end; a
  // read that gives nothing leaves `line` empty.
  virtual bool readLineUnlessAtEnd(Text& line);
};

// Lines a host hands over, read in the order they were added. A queue that
// has run dry is at its end, so a host that feeds it line by line steps only
// after adding one.
class LineQueue final : public LineSource {
 public:
  LineQueue() = default;
  // The lines of `text`, split at LF (a CR before it is dropped), as a script
  // file of those bytes would give them.
  explicit LineQueue(const Text& text);

  void add(Text line);
  std::size_t size();

  bool atEnd() override;
  void readLine(Text& line) override;

 private:
  // A host may add lines while another thread steps.
  std::mutex mutex_;
  std::deque<Text> lines_;
};

// One open file of a FileTable, read line by line as a Script reads its own.
class FileLines final : public LineSource {
 public:
  FileLines(FileTable& files, int number) : files_(files), number_(number) {}

  bool atEnd() override;
  void readLine(Text& line) override;
  // One look at the file, as a Script's own run takes its lines.
  bool readLineUnlessAtEnd(Text& line) override;

 private:
  FileTable& files_;
  int number_;
};

}  // namespace zopl
