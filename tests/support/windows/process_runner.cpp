// The process runner on Windows: CreateProcess with the standard handles given.
#include <windows.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace zopl {
namespace {

// A handle closed with the object.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE handle = nullptr) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};

SECURITY_ATTRIBUTES inheritable() {
  return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

HANDLE openInheritable(const std::filesystem::path& path, DWORD access, DWORD creation) {
  SECURITY_ATTRIBUTES attributes = inheritable();
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                     creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The parent's standard error as a handle the child can inherit (none: none).
HANDLE inheritableStandardError() {
  HANDLE own = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE copy = nullptr;
  if (own == nullptr || own == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

}  // namespace

RunResult runProcess(const ProcessRun& run) {
  RunResult result;
  std::optional<TempDir> scratch;
  Handle input(openInheritable(run.input.empty() ? std::filesystem::path(L"NUL") : run.input,
                               GENERIC_READ, OPEN_EXISTING));
  Handle output;
  Handle readEnd;
  if (run.output == RunOutput::captured) {
    scratch.emplace("zopl-run-");
    output.reset(openInheritable(scratch->file("stdout"), GENERIC_WRITE, CREATE_ALWAYS));
  } else if (run.output == RunOutput::file) {
    output.reset(openInheritable(run.outputFile, GENERIC_WRITE, OPEN_EXISTING));
  } else if (run.output == RunOutput::earlyReader) {
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (CreatePipe(&reading, &writing, &attributes, 0)) {
      readEnd.reset(reading);
      output.reset(writing);
      // Only the write end goes to the child.
      SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
    }
  }
  if (!input.valid() || (run.output != RunOutput::closed && !output.valid())) {
    result.status = "not started: its standard streams could not be opened";
    return result;
  }
  if (run.captureErrors && !scratch) scratch.emplace("zopl-run-");
  Handle error(run.captureErrors
                   ? openInheritable(scratch->file("stderr"), GENERIC_WRITE, CREATE_ALWAYS)
                   : inheritableStandardError());

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = error.get();
  const std::filesystem::path program = std::filesystem::absolute(run.program);
  std::wstring commandLine = L"\"" + program.native() + L"\"";
  // Quoted whole; the arguments the tests pass hold no quotes of their own.
  for (const std::string& argument : run.arguments) {
    commandLine += L" \"" + std::filesystem::path(argument).native() + L"\"";
  }
  PROCESS_INFORMATION process{};
  const auto started = std::chrono::steady_clock::now();
  // Without a console window of its own: the run's streams are files and pipes.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, run.directory.c_str(), &startup, &process)) {
    result.status = "not started: error " + std::to_string(GetLastError());
    return result;
  }
  Handle processHandle(process.hProcess);
  Handle threadHandle(process.hThread);
  // Only the child holds the write end now, so the reader's close is seen by it.
  output.reset();
  // The reader waits on a thread of its own, so that the time limit still holds
  // for a program that writes nothing; the pipe breaks when the program ends.
  std::thread reader;
  if (readEnd.valid()) {
    reader = std::thread([&readEnd, &result] {
      char byte;
      DWORD got = 0;
      if (ReadFile(readEnd.get(), &byte, 1, &got, nullptr) && got == 1) {
        result.output.assign(1, byte);
      }
      readEnd.reset();
    });
  }
  const DWORD limit = static_cast<DWORD>(run.timeLimitSeconds) * 1000;
  if (WaitForSingleObject(processHandle.get(), limit) == WAIT_TIMEOUT) {
    TerminateProcess(processHandle.get(), 1);
    WaitForSingleObject(processHandle.get(), INFINITE);
    result.status = "ended at the time limit";
  } else {
    DWORD code = 0;
    GetExitCodeProcess(processHandle.get(), &code);
    result.exited = true;
    result.exitCode = static_cast<int>(code);
    result.status = "exit code " + std::to_string(code);
  }
  result.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  if (reader.joinable()) reader.join();
  if (run.output == RunOutput::captured) result.output = readFileBytes(scratch->file("stdout"));
  if (run.captureErrors) result.errors = readFileBytes(scratch->file("stderr"));
  return result;
}

}  // namespace zopl
