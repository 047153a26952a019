// Scripts of declarations, prints and inputs, in any case and with any
// number of names, run through the public face, write what a small model of
// those statements writes and end with the variables it ends with. The model
// knows only what the statements do with whole tokens: lists of names with
// "=" and values, quoted and named items with and without ";", one number a
// line on the input; the input bytes choose the lines.
#include <fuzzer/FuzzedDataProvider.h>
#include <zopl/zopl.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Output as a file would take it, and the numbers "input" reads.
class Collected final : public zopl::HostConsole {
 public:
  Collected(std::string& output, const std::string& input) : output_(output), input_(input) {}
  void write(std::string_view bytes) override { output_ += bytes; }
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, input_.size() - at_);
    input_.copy(buffer, count, at_);
    at_ += count;
    return count;
  }

 private:
  std::string& output_;
  const std::string& input_;
  std::size_t at_ = 0;
};

// Neither a statement word "dim" refuses nor a built-in, nor a digit first.
const char* const names[] = {"a", "b", "somevar", "x1", "input", "abcdefghi", "total_of_the_lines"};

std::string lowered(std::string text) {
  for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

std::string inSomeCase(FuzzedDataProvider& input, std::string word) {
  const auto capitals = input.ConsumeIntegral<uint32_t>();
  for (std::size_t i = 0; i < word.size() && i < 32; ++i) {
    if ((capitals >> i & 1) != 0 && word[i] >= 'a' && word[i] <= 'z') word[i] -= 'a' - 'A';
  }
  return word;
}

std::string pickName(FuzzedDataProvider& input) {
  if (input.ConsumeIntegralInRange(0, 3) == 0) {
    return inSomeCase(input, "v" + std::to_string(input.ConsumeIntegralInRange(0, 200)));
  }
  return inSomeCase(input,
                    names[input.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)]);
}

// A decimal that starts with a digit: digits, a fraction, an exponent.
std::string pickNumber(FuzzedDataProvider& input) {
  std::string number = std::to_string(input.ConsumeIntegralInRange(0, 99999));
  if (input.ConsumeBool()) number += "." + std::to_string(input.ConsumeIntegralInRange(0, 999));
  if (input.ConsumeIntegralInRange(0, 3) == 0) {
    number += input.ConsumeBool() ? "e" : "E";
    if (input.ConsumeBool()) number += input.ConsumeBool() ? "-" : "+";
    number += std::to_string(input.ConsumeIntegralInRange(0, 30));
  }
  return number;
}

std::string pickText(FuzzedDataProvider& input) {
  static const char letters[] = "abcXYZ 019,.!?;:-'";
  std::string text;
  for (int i = input.ConsumeIntegralInRange(0, 12); i > 0; --i) {
    text += letters[input.ConsumeIntegralInRange<std::size_t>(0, sizeof letters - 2)];
  }
  return text;
}

struct Model {
  std::vector<std::pair<std::string, double>> variables;
  std::string output;
  int errorCode = 0;

  std::pair<std::string, double>* newest(const std::string& name) {
    for (auto it = variables.rbegin(); it != variables.rend(); ++it) {
      if (it->first == name) return &*it;
    }
    return nullptr;
  }
  double value(const std::string& name) {
    const auto* entry = newest(name);
    return entry != nullptr ? entry->second : 0;
  }
};

// A number as "input" reads it from a line of its own.
std::string pickTyped(FuzzedDataProvider& input) {
  std::string number = std::to_string(input.ConsumeIntegralInRange(0, 99999));
  if (input.ConsumeBool()) number += "." + std::to_string(input.ConsumeIntegralInRange(0, 999));
  return number;
}

// A print or input line's items; each item's text goes out as print's does,
// and each named item of an input takes the next typed line.
std::string itemsLine(FuzzedDataProvider& input, Model& model, bool isInput, std::string& typed) {
  std::string line = inSomeCase(input, isInput ? "input" : "print");
  const int count = input.ConsumeIntegralInRange(0, 5);
  if (count == 0 && !isInput) model.output += "\r\n";
  for (int i = 0; i < count; ++i) {
    const bool continued = i + 1 < count || input.ConsumeBool();
    std::string item;
    if (input.ConsumeBool()) {
      const std::string text = pickText(input);
      item = "\"" + text + "\"";
      model.output += text + (continued ? "" : "\r\n");
    } else {
      item = pickName(input);
      if (isInput) {
        const std::string number = pickTyped(input);
        typed += number + "\n";
        if (auto* entry = model.newest(lowered(item))) {
          entry->second = std::strtod(number.c_str(), nullptr);
        }
      } else {
        model.output += zopl::numberText(model.value(lowered(item))) + (continued ? "" : "\r\n");
      }
    }
    line += " " + item + (continued ? ";" : "");
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Model model;
  std::string script;
  std::string typed;
  bool ended = false;
  for (int lines = 0; lines < 300 && input.remaining_bytes() > 0 && !ended; ++lines) {
    std::string line;
    switch (input.ConsumeIntegralInRange(0, 9)) {
      case 0:
      case 1:
      case 2: {
        line = inSomeCase(input, "dim");
        const int count = input.ConsumeIntegralInRange(1, 60);
        for (int i = 0; i < count; ++i) {
          const std::string name = pickName(input);
          double value = 0;
          line += " " + name;
          if (input.ConsumeBool()) {
            std::string token;
            if (input.ConsumeBool()) {
              token = pickNumber(input);
              value = std::strtod(token.c_str(), nullptr);
              if (input.ConsumeBool()) token += ",";
            } else {
              token = pickName(input);
              value = model.value(lowered(token));
            }
            line += " = " + token;
          }
          if (model.newest(lowered(name)) != nullptr) model.errorCode = 3;
          model.variables.emplace_back(lowered(name), value);
        }
        break;
      }
      case 3:
      case 4:
      case 5:
        line = itemsLine(input, model, false, typed);
        break;
      case 6:
      case 7:
        line = itemsLine(input, model, true, typed);
        break;
      case 8: {
        static const char* const nothing[] = {"",       "   ",     "' print \"no\"", "ending",
                                              "prin a", "printer", "rem dim q"};
        line = nothing[input.ConsumeIntegralInRange<std::size_t>(0, std::size(nothing) - 1)];
        break;
      }
      default:
        if (input.ConsumeIntegralInRange(0, 7) == 0) {
          line = inSomeCase(input, "end");
          ended = true;
        }
    }
    script += line + "\n";
  }
  // A line after an end runs no more.
  if (ended) script += "print \"after the end\"\n";

  std::string output;
  zopl::Context context(std::make_unique<Collected>(output, typed));
  zopl::ScriptRun run = zopl::ScriptRun::fromText(script, context);
  run.run();
  context.flush();
  if (output != model.output) std::abort();
  const auto variables = run.variables();
  if (variables.size() != model.variables.size()) std::abort();
  for (std::size_t i = 0; i < variables.size(); ++i) {
    if (variables[i].first != model.variables[i].first) std::abort();
    const double want = model.variables[i].second;
    if (!(variables[i].second == want)) std::abort();
  }
  if (run.errorCode() != model.errorCode) std::abort();
  return 0;
}
