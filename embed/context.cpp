#include <algorithm>
#include <utility>

#include "console/key_layout.h"
#include "embed/context_state.h"
#include "embed/host_console_device.h"
#include "zopl/version.h"

namespace zopl {

const char* version() {
  return ZOPL_VERSION_STRING;
}

namespace {

// A screen of one row or one column is no console to the writer (its output
// would go out as plain bytes), and a side beyond a thousand cells is more
// memory than any host's screen needs.
constexpr int smallestSide = 2;
constexpr int largestSide = 1000;

int16_t screenSide(int cells) {
  return static_cast<int16_t>(std::clamp(cells, smallestSide, largestSide));
}

// The Windows virtual key of each key a host can press.
struct KeyName {
  Key key;
  uint16_t virtualKey;
};
constexpr KeyName virtualKeys[] = {
    {Key::enter, 0x0D}, {Key::escape, 0x1B}, {Key::backspace, 0x08}, {Key::tab, 0x09},
    {Key::left, 0x25},  {Key::right, 0x27},  {Key::up, 0x26},        {Key::down, 0x28},
    {Key::home, 0x24},  {Key::end, 0x23},    {Key::deleteKey, 0x2E},
};

uint16_t virtualKeyOf(Key key) {
  for (const KeyName& name : virtualKeys) {
    if (name.key == key) return name.virtualKey;
  }
  return 0;
}

// What a host that hands over no console of its own gets: output dropped, no input.
class DiscardingConsole final : public HostConsole {
 public:
  void write(std::string_view) override {}
};

InputEvent keyInput(const KeyEvent& key) {
  InputEvent event;
  event.key = key;
  return event;
}

}  // namespace

Context::Context() = default;

Context Context::emulated(int width, int height, Input input) {
  auto state = std::make_unique<State>();
  const bool keys = input == Input::keys;
  auto screen = std::make_unique<SharedScreenConsole>(screenSide(width), screenSide(height), keys);
  screen->setInputConsole(keys);
  state->screen = screen.get();
  state->run = std::make_unique<RunContext>(std::move(screen));
  // Never the process's standard input: until the host gives some, there is none.
  state->run->input().setStream(std::make_unique<TextByteStream>(""));
  Context context;
  context.state_ = std::move(state);
  return context;
}

Context::Context(std::unique_ptr<HostConsole> console) : state_(std::make_unique<State>()) {
  if (!console) console = std::make_unique<DiscardingConsole>();
  state_->hostConsole = std::move(console);
  state_->run =
      std::make_unique<RunContext>(std::make_unique<HostConsoleDevice>(*state_->hostConsole));
  state_->run->input().setStream(std::make_unique<HostConsoleInput>(*state_->hostConsole));
}

Context::~Context() = default;
Context::Context(Context&&) noexcept = default;
Context& Context::operator=(Context&&) noexcept = default;

std::vector<std::string> Context::screenRows() const {
  if (!state_ || !state_->screen) return {};
  return state_->screen->windowRows();
}

int Context::cursorRow() const {
  return state_ && state_->screen ? state_->screen->windowCursor().row : 0;
}

int Context::cursorColumn() const {
  return state_ && state_->screen ? state_->screen->windowCursor().column : 0;
}

void Context::setInput(std::string text) {
  if (!state_ || !state_->run || !state_->screen) return;
  state_->run->input().setStream(std::make_unique<TextByteStream>(std::move(text)));
}

void Context::typeText(std::string_view text) {
  if (!state_ || !state_->screen) return;
  for (const char character : text) {
    const KeyEvent key = character == '\n' ? keyDownEvent(virtualKeyOf(Key::enter), 0)
                                           : characterEvent(static_cast<uint8_t>(character));
    state_->screen->pushInput(keyInput(key));
  }
}

void Context::pressKey(Key key) {
  if (!state_ || !state_->screen) return;
  state_->screen->pushInput(keyInput(keyDownEvent(virtualKeyOf(key), 0)));
}

}  // namespace zopl
