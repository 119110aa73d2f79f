#include "start/quote_command_line.h"

#include <gtest/gtest.h>

#include <random>

#include "entry/split_command_line.h"

namespace launcher {
namespace {

TEST(QuoteArgument, Rules) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "\"\""},
      {"plain", "plain"},
      {"-Dx=y", "-Dx=y"},
      {"a b", "\"a b\""},
      {"a\tb", "\"a\tb\""},
      {" ", "\" \""},
      // Backslashes alone are literal, wherever they stand.
      {"\\", "\\"},
      {"\\\\\\", "\\\\\\"},
      {"C:\\dir\\", "C:\\dir\\"},
      {"\\\\server\\share", "\\\\server\\share"},
      // A quote is escaped, and the backslashes before it doubled.
      {"\"", "\\\""},
      {"a\"b", "a\\\"b"},
      {"a\\\"b", "a\\\\\\\"b"},
      {"a\\\\\"b", "a\\\\\\\\\\\"b"},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      // Enclosed: the trailing run is doubled, inner runs stay single.
      {"C:\\My Data\\", "\"C:\\My Data\\\\\""},
      {"C:\\My Data\\\\", "\"C:\\My Data\\\\\\\\\""},
      {"C:\\My Data\\x", "\"C:\\My Data\\x\""},
      {"a \\\"", "\"a \\\\\\\"\""},
      // Line breaks and other controls are no blanks.
      {"a\nb", "a\nb"},
      {"a\n\\\"", "a\n\\\\\\\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quoteArgument(c.in), c.out) << "text: " << c.in;
}

TEST(QuoteCommandLine, QuotesTheProgramLikeAnArgument) {
  EXPECT_EQ(quoteCommandLine("C:\\Program Files\\j.exe", {"a"}), "\"C:\\Program Files\\j.exe\" a");
  EXPECT_EQ(quoteCommandLine("javaw", {"", "a b"}), "javaw \"\" \"a b\"");
}

// Quoting and then splitting gives back the original list, for many texts
// made of the characters that matter to either side.
TEST(QuoteCommandLine, SplittingGivesBackTheArguments) {
  std::mt19937 rng(20261220);
  const char alphabet[] = {' ', '\t', '"', '\\', 'a', 'b', '\n', '\x01', '\xc3', '\xa9'};
  std::uniform_int_distribution<int> pick(0, sizeof(alphabet) - 1);
  std::uniform_int_distribution<int> length(0, 8);
  std::uniform_int_distribution<int> count(1, 6);
  auto randomText = [&] {
    std::string s;
    for (int n = length(rng); n > 0; --n) s += alphabet[pick(rng)];
    return s;
  };
  for (int iteration = 0; iteration < 20000; ++iteration) {
    std::vector<std::string> list;
    for (int n = count(rng); n > 0; --n) list.push_back(randomText());
    const std::string program = list.front();
    const std::vector<std::string> args(list.begin() + 1, list.end());
    const std::string line = quoteCommandLine(program, args);
    ASSERT_EQ(splitCommandLine(line, "unused"), list) << "line: " << line;
  }
}

}  // namespace
}  // namespace launcher
