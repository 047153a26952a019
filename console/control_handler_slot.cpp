// ControlHandlerSlot: a device's control handler, set on one thread and called on others.
#include "console/control_handler_slot.h"

#include <utility>

namespace zopl {

void ControlHandlerSlot::set(KeyInput::ControlHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

bool ControlHandlerSlot::call(int event) const {
  KeyInput::ControlHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = handler_;
  }
  return handler && handler(event);
}

}  // namespace zopl
