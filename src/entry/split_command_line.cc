#include "entry/split_command_line.h"

#include <cstddef>

namespace launcher {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads one argument starting at `pos`, leaving `pos` after the character
// that ended it (or at the end of the line).
std::string readArgument(std::string_view line, std::size_t& pos) {
  std::string arg;
  bool quoted = false;
  std::size_t backslashes = 0;
  while (pos < line.size()) {
    const char c = line[pos++];
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      arg.append(backslashes / 2, '\\');
      if (backslashes % 2 == 1) {
        arg += '"';
      } else {
        // Inside quotes, a doubled quote stands for one quote character
        // and still ends the quoted part.
        if (quoted && pos < line.size() && line[pos] == '"') {
          arg += '"';
          ++pos;
        }
        quoted = !quoted;
      }
      backslashes = 0;
      continue;
    }
    arg.append(backslashes, '\\');
    backslashes = 0;
    if (isBlank(c) && !quoted) return arg;
    arg += c;
  }
  arg.append(backslashes, '\\');
  return arg;
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line, std::string_view programPath) {
  if (line.empty()) return {std::string(programPath)};
  std::vector<std::string> args;
  std::size_t pos = 0;
  for (;;) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (pos == line.size()) return args;
    args.push_back(readArgument(line, pos));
  }
}

}  // namespace launcher
