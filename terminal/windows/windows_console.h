// WindowsConsole: the console device of the Windows console, through kernel32.
#pragma once

#include <mutex>
#include <string>

#include "console/console_device.h"

namespace zopl {

// The Windows console behind the process's standard handles, driven through
// kernel32. Output that is not a console (a file, a pipe) has no screen: it
// goes out as raw bytes with WriteFile.
class WindowsConsole final : public ConsoleDevice, public Screen {
 public:
  // Takes the standard handles and lets the system handle Ctrl+C on a
  // console input. The input mode is left changed at exit.
  WindowsConsole();
  // Pushes out the raw bytes still held and removes the control handler.
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  // ConsoleDevice
  Screen* outputScreen() override { return outputIsScreen_ ? this : nullptr; }
  void beep(int frequency, int milliseconds) override;

  // Screen
  bool queryScreen(ScreenInfo& info) override;
  void setCursorPosition(CellPosition position) override;
  bool cursorVisible() override;
  void setCursorVisible(bool visible) override;

  void writeCells(CellPosition at, std::string_view bytes, uint16_t attribute) override;
  void writeCharacters(CellPosition at, std::span<const ScreenCell> cells) override;
  void scrollUp(CellRect area, int rows, uint16_t fillAttribute) override;
  void fillCharacters(CellPosition at, int count, char character) override;
  void fillAttributes(CellPosition at, int count, uint16_t attribute) override;
  void setWindow(CellRect window) override;

  // ByteOutput
  bool writeRaw(std::string_view bytes) override;
  std::string_view lineEnd() const override { return lineFeedOnly_ ? "\n" : "\r\n"; }
  // A console keeps its CR LF; a file or a pipe may have LF alone.
  void useLineFeeds(bool on) override;
  void flush() override;
  bool writeAside(std::string_view line, bool lineOpen) override;

  // KeyInput
  bool isInputConsole() override;
  void sleep(int milliseconds) override;
  bool nextInputEvent(InputEvent& event) override;
  void setControlHandler(ControlHandler handler) override;

 private:
  // The system's control thread reaches the handler through it.
  friend class ControlRoute;
  friend class HeldOutputRoute;

  // Writes every byte to the output handle; false, with the system's
  // error kept, when a write fails.
  bool writeAll(std::string_view bytes);
  // The pending bytes written; a failure is an output error.
  void pushPending();

  void* input_;   // HANDLE, kept as void* so that this header needs no windows.h
  void* output_;  // HANDLE
  // The console's output code page is 65001 (UTF-8), asked once.
  bool showsUtf8_ = false;
  // The output handle is a console screen buffer, asked once.
  bool outputIsScreen_ = false;
  // The control thread pushes them out too, before the process ends.
  std::mutex pendingMutex_;
  std::string pending_;  // raw bytes not yet written
  bool failed_ = false;  // a raw write failed: later raw output is dropped
  int writeError_ = 0;   // errno of that failure
  bool lineFeedOnly_ = false;
  // The first half of a character typed beyond the Basic Multilingual
  // Plane, waiting for its second; 0 when none waits.
  char16_t highSurrogate_ = 0;
  ControlHandler handler_;  // guarded by the control lock of the .cpp
};

}  // namespace zopl
