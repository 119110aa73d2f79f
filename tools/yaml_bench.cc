// Prints how fast the YAML reader parses a large generated document, as
// megabytes per second and as a ratio against a baseline measured in the
// same run: one pass over the same bytes that counts the line breaks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "config/yaml/parser.h"

namespace {

std::string generate(std::size_t entries) {
  std::string input = "entries:\n";
  for (std::size_t i = 0; i < entries; ++i) {
    std::string n = std::to_string(i);
    input += "  - name: item" + n + "\n    path: 'C:\\Program Files\\App\\lib" + n + ".jar'\n";
    input += "    opts: [-Xmx1g, \"-Dkey=" + n + "\\t\", plain text here]\n";
    input += "    text: |\n      first line\n      second line\n";
  }
  return input;
}

template <class F>
double seconds(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  std::string input = generate(40000);
  double mb = static_cast<double>(input.size()) / 1e6;
  std::size_t lines = 0;
  double baseline = seconds(
      [&] { lines = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')); });
  std::size_t events = 0;
  bool ok = true;
  double parse = seconds([&] {
    launcher::yaml::Parser parser(input);
    launcher::yaml::Event e;
    for (;;) {
      if (!parser.next(e)) {
        ok = false;
        std::printf("error: %s\n", parser.error().text.c_str());
        break;
      }
      ++events;
      if (e.type == launcher::yaml::EventType::StreamEnd) break;
    }
  });
  std::printf("input: %.2f MB, %zu lines, %zu events%s\n", mb, lines, events,
              ok ? "" : " (failed)");
  std::printf("parse: %.3f s, %.1f MB/s\n", parse, mb / parse);
  std::printf("baseline (line count): %.4f s; parse/baseline ratio: %.0f\n", baseline,
              parse / std::max(baseline, 1e-9));
  return ok ? 0 : 1;
}
