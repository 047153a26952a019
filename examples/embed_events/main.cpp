// A host with an event loop of its own. The script is stepped one line at a
// time on a thread of its own, which reports each line it ran; the loop
// watches the emulated screen and types an answer whenever a question shows.
#include <zopl/zopl.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const text =
    "dim width height area\n"
    "input \"Width\"; width\n"
    "input \"Height\"; height\n"
    "print \"Thank you.\"\n";

// The questions on the screen: rows that hold the "?" of an entry (the rows
// come without their trailing blanks).
size_t questionsShown(const zopl::Context& context) {
  size_t count = 0;
  for (const std::string& row : context.screenRows()) count += row.find('?') != std::string::npos;
  return count;
}

}  // namespace

int main() {
  zopl::Context context = zopl::Context::emulated(40, 6, zopl::Context::Input::keys);
  zopl::ScriptRun script = zopl::ScriptRun::fromText(text, context);

  std::mutex mutex;
  std::vector<int> linesRan;  // guarded by mutex
  bool ended = false;         // guarded by mutex
  std::thread stepper([&] {
    while (script.step()) {
      std::lock_guard hold(mutex);
      linesRan.push_back(script.lineNumber());
    }
    std::lock_guard hold(mutex);
    ended = true;
  });

  const std::vector<std::string> answers = {"6\n", "7\n"};
  size_t answered = 0;
  size_t reported = 0;
  for (bool running = true; running;) {
    const bool asking = answered < answers.size() && questionsShown(context) > answered;
    {
      std::lock_guard hold(mutex);
      for (; reported < linesRan.size(); ++reported)
        std::printf("ran line %d\n", linesRan[reported]);
      running = !ended;
    }
    if (asking) {
      std::printf("typing %s", answers[answered].c_str());
      context.typeText(answers[answered++]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stepper.join();

  for (const std::string& row : context.screenRows()) std::printf("|%s\n", row.c_str());
  std::printf("area would be %g\n", *script.variable("width") * *script.variable("height"));
  return 0;
}
