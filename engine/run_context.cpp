// RunContext: everything a run reaches outside the engine, in one place.
#include "engine/run_context.h"

#include <cstdlib>
#include <utility>

#include "console/standard_console.h"

namespace zopl {

RunContext::RunContext(std::unique_ptr<ConsoleDevice> device, std::unique_ptr<ClockSource> clock) {
  if (clock) clock_.useSource(std::move(clock));
  useConsole(std::move(device));
}

// Members are destroyed only after this body, so the console is flushed while the files, clock and
// handlers still exist.
RunContext::~RunContext() {
  closeAll();
}

namespace {

// "timer" in seconds from the host's milliseconds.
class HostClockSource final : public ClockSource {
 public:
  explicit HostClockSource(std::function<int64_t()> milliseconds)
      : milliseconds_(std::move(milliseconds)) {}
  // Converted before dividing, so the fraction survives: 1500 milliseconds give 1.5, not 1.
  double seconds() override { return static_cast<double>(milliseconds_()) / 1000.0; }

 private:
  std::function<int64_t()> milliseconds_;
};

// Only a screen is drawn from the cursor; a stream has nothing to change.
void drawFromCursorOn(ConsoleDevice& device, bool on) {
  if (Screen* screen = device.outputScreen()) screen->drawFromCursor(on);
}

}  // namespace

// Going through useConsole gives a console opened late the settings stored before it existed.
Console& RunContext::openConsole() {
  useConsole(openStandardConsole());
  return *console_;
}

// The old console goes first, so two never overlap. Handler, line feeds and drawing mode are set
// while `device` is still owned here; the move empties it, so code page and clock go through
// `console_`.
void RunContext::useConsole(std::unique_ptr<ConsoleDevice> device) {
  console_.reset();
  if (!device) return;
  if (outputErrorHandler_) device->onOutputError(outputErrorHandler_);
  if (lineFeeds_) device->useLineFeeds(true);
  if (fromCursor_) drawFromCursorOn(*device, true);
  console_ = std::make_unique<Console>(std::move(device));
  console_->setCodePage(codePage_);
  if (hostClock_) console_->useClock(hostClock_);
}

void RunContext::useCodePage(ConsoleCodePage codePage) {
  codePage_ = codePage;
  if (console_) console_->setCodePage(codePage);
}

void RunContext::useLineFeeds(bool on) {
  lineFeeds_ = on;
  if (console_) console_->device().useLineFeeds(on);
}

void RunContext::drawFromCursor(bool on) {
  fromCursor_ = on;
  if (console_) drawFromCursorOn(console_->device(), on);
}

void RunContext::onOutputError(std::function<void(int error)> handler) {
  // Moved into the member first, so the device must be given the member: `handler` no longer holds
  // the function.
  outputErrorHandler_ = std::move(handler);
  if (console_) console_->device().onOutputError(outputErrorHandler_);
}

void RunContext::useHostClock(std::function<int64_t()> milliseconds) {
  hostClock_ = std::move(milliseconds);
  // Clock and console each get their own copy of the function; an empty one takes the host's clock
  // away from both.
  clock_.useSource(hostClock_ ? std::make_unique<HostClockSource>(hostClock_) : nullptr);
  if (console_) console_->useClock(hostClock_);
}

void RunContext::clearScreen(int32_t mode) {
  console().clearScreen(mode);
}

void RunContext::timedWait(int32_t milliseconds) {
  console().timedWait(milliseconds);
}

void RunContext::closeAll() {
  console_.reset();
  files_.closeFile(0);
}

RunContext& defaultContext() {
  static RunContext* const context = [] {
    auto* created = new RunContext;
    // Registered inside the static's initialiser, hence once; by the time it runs, the nested call
    // finds the context already made.
    std::atexit([] { defaultContext().closeAll(); });
    return created;
  }();
  return *context;
}

}  // namespace zopl
