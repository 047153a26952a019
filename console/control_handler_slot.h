// ControlHandlerSlot: a device's control handler, set on one thread and called on others.
#pragma once

#include <mutex>

#include "console/key_input.h"

namespace zopl {

// A device's control handler, set by the program's thread and called from
// others (the system's control thread, a signal watcher). A call copies the
// handler under the lock and runs the copy outside it, so the handler may
// take locks of its own, and may be replaced while it runs.
class ControlHandlerSlot {
 public:
  void set(KeyInput::ControlHandler handler);
  // Whether there was a handler and it handled the event.
  bool call(int event) const;

 private:
  mutable std::mutex mutex_;
  KeyInput::ControlHandler handler_;
};

}  // namespace zopl
