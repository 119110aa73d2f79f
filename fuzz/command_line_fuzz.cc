// Properties of the launcher's command-line splitting and of the child's
// command-line quoting. The same input is read twice:
//
// As a command line, from a buffer that ends where the input ends (so that
// AddressSanitizer sees any read past it), split into arguments: an empty
// line gives the program path alone; splitting never gives more characters
// than it read, nor more arguments than blank-separated places allow; the
// arguments quoted again and split give back the same arguments; a line
// without quotes and backslashes splits exactly at its blanks.
//
// As a program text and arguments: the quoted command line split by the
// launcher's rules gives back exactly that list, the program first, for any
// texts (empty ones, quotes, backslashes, tabs, control and non-ASCII bytes).
// A child reads its program name by a rule of its own (double quotes only
// group, backslashes are ordinary), so there the property is narrower: a
// program text without double quotes (which no Windows path holds) comes
// back unchanged unless it holds a blank and ends with a backslash. Such a
// text is quoted like an argument, its trailing backslashes doubled before
// the closing quote, and the child sees them doubled; it names a folder, not
// a program, so no start reaches that case.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entry/split_command_line.h"
#include "fuzz/fuzz_check.h"
#include "start/quote_command_line.h"

namespace {

using launcher::fuzz::check;

constexpr std::string_view kProgramPath = "C:\\launcher.exe";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> quoteAndSplit(const std::vector<std::string>& list) {
  std::vector<std::string> args(list.begin() + 1, list.end());
  return launcher::splitCommandLine(launcher::quoteCommandLine(list[0], args), kProgramPath);
}

// Splitting at blanks alone, for lines without quotes and backslashes.
std::vector<std::string> splitAtBlanks(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) return out;
    std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    out.emplace_back(line.substr(start, i - start));
  }
}

void checkSplitting(std::string_view line) {
  std::vector<std::string> args = launcher::splitCommandLine(line, kProgramPath);
  if (line.empty()) {
    check(args.size() == 1 && args[0] == kProgramPath, "empty line: not the program path alone");
    return;
  }
  std::size_t chars = 0;
  for (const std::string& a : args) chars += a.size();
  check(chars <= line.size(), "splitting made characters");
  // Every argument but the last is ended by a blank it consumes.
  check(args.size() <= (line.size() + 1) / 2, "more arguments than the line has room for");
  if (line.find_first_of("\"\\") == std::string_view::npos) {
    check(args == splitAtBlanks(line), "plain line not split at its blanks");
  }
  if (!args.empty()) check(quoteAndSplit(args) == args, "split arguments do not quote back");
}

// The child's reading of its program name: up to the first blank outside
// double quotes, each double quote only switching the grouping.
std::string childProgramName(std::string_view line, std::size_t& end) {
  std::string name;
  bool quoted = false;
  std::size_t i = 0;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (isBlank(c) && !quoted) {
      break;
    } else {
      name += c;
    }
  }
  end = i;
  return name;
}

// The texts of the list: raw bytes, or (to meet the interesting runs more
// often) characters from the few that the quoting treats specially.
std::string consumeText(FuzzedDataProvider& in, bool special) {
  std::string text = in.ConsumeRandomLengthString(64);
  if (special) {
    static constexpr char kChars[] = {'\\', '"', ' ', '\t', 'a', '\0'};
    for (char& c : text) c = kChars[static_cast<unsigned char>(c) % sizeof kChars];
  }
  return text;
}

void checkQuoting(FuzzedDataProvider& in) {
  const bool special = in.ConsumeBool();
  std::vector<std::string> list;
  list.push_back(consumeText(in, special));  // the program text
  const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 12);
  for (std::size_t i = 0; i < count; ++i) list.push_back(consumeText(in, special));

  check(quoteAndSplit(list) == list, "quoted list does not split back");

  const std::string& program = list[0];
  const bool enclosed = program.find_first_of(" \t") != std::string::npos;
  if (program.find('"') != std::string::npos || (enclosed && program.back() == '\\')) return;
  std::vector<std::string> args(list.begin() + 1, list.end());
  const std::string line = launcher::quoteCommandLine(program, args);
  std::size_t end = 0;
  check(childProgramName(line, end) == program, "child reads another program name");
  // What follows the program name, behind a plain program name of our own,
  // splits into exactly the arguments.
  std::vector<std::string> rest = launcher::splitCommandLine("x" + line.substr(end), kProgramPath);
  check(!rest.empty() && std::vector<std::string>(rest.begin() + 1, rest.end()) == args,
        "arguments after the program name differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  launcher::fuzz::ExactCopy line(data, size);
  checkSplitting(line.view());
  FuzzedDataProvider in(data, size);
  checkQuoting(in);
  return 0;
}
