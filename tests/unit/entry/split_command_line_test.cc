#include "entry/split_command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace launcher {
namespace {

using ::testing::ElementsAre;
using List = std::vector<std::string>;

TEST(SplitCommandLine, Rules) {
  struct Case {
    const char* line;
    List args;
  } cases[] = {
      // Blanks separate; runs of them and leading/trailing ones count once.
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t\ta  b\t", {"prog", "a", "b"}},
      // Quotes group and are removed; they may stand inside an argument.
      {"prog \"C:\\Program Files\\app.yaml\"", {"prog", "C:\\Program Files\\app.yaml"}},
      {"prog a\"b c\"d", {"prog", "ab cd"}},
      {"prog \"a\tb\"", {"prog", "a\tb"}},
      // An empty quoted argument is kept, also at the end of the line.
      {"prog \"\" x", {"prog", "", "x"}},
      {"prog \"\"", {"prog", ""}},
      {"\"\"", {""}},
      // Backslashes not before a quote are literal.
      {"prog C:\\dir\\ x\\\\y", {"prog", "C:\\dir\\", "x\\\\y"}},
      {"prog a\\", {"prog", "a\\"}},
      // Before a quote: an even count halves and the quote groups...
      {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},
      {"prog \\\\\\\\\"x\"", {"prog", "\\\\x"}},
      // ...an odd count halves (rounded down) and the quote is literal.
      {"prog a\\\"b", {"prog", "a\"b"}},
      {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
      {"prog \"say \\\"hi\\\"\"", {"prog", "say \"hi\""}},
      // A single backslash before the closing quote escapes it: the quoted
      // part runs on to the next quote or to the end of the line.
      {"prog \"C:\\My Data\\\" next", {"prog", "C:\\My Data\" next"}},
      {"prog \"C:\\My Data\\\" next\" last", {"prog", "C:\\My Data\" next", "last"}},
      // A doubled backslash before the closing quote gives one backslash.
      {"prog \"C:\\My Data\\\\\" next", {"prog", "C:\\My Data\\", "next"}},
      // Inside quotes, "" gives one quote and ends the quoted part.
      {"prog \"a\"\"b c\"", {"prog", "a\"b", "c"}},
      {"prog \"a\"\"\"b c\"", {"prog", "a\"b c"}},
      {"prog \"\"\"\"", {"prog", "\""}},
      // Outside quotes, "" is an empty quoted part.
      {"prog a\"\"b", {"prog", "ab"}},
      // An unterminated quote runs to the end of the line.
      {"prog \"a b", {"prog", "a b"}},
      {"prog \"a b\\\\", {"prog", "a b\\\\"}},
      // Only space and tab separate: line breaks and control characters are
      // ordinary characters.
      {"prog a\nb\rc\vd\fe", {"prog", "a\nb\rc\vd\fe"}},
      {"prog \x01x\x1f", {"prog", "\x01x\x1f"}},
      // The program name follows the same rules.
      {"\"C:\\Program Files\\l.exe\" c.yaml", {"C:\\Program Files\\l.exe", "c.yaml"}},
      {"l\\\"x y", {"l\"x", "y"}},
      // Non-ASCII text passes through byte for byte.
      {"prog \"C:\\D\xc3\xa9j\xc3\xa0 vu\\\xf0\x9f\x98\x80.yaml\"",
       {"prog", "C:\\D\xc3\xa9j\xc3\xa0 vu\\\xf0\x9f\x98\x80.yaml"}},
      // A line of blanks holds no argument at all.
      {"   \t ", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitCommandLine(c.line, "unused"), c.args) << "line: " << c.line;
  }
}

TEST(SplitCommandLine, EmptyLineGivesTheProgramPath) {
  EXPECT_THAT(splitCommandLine("", "C:\\Apps\\launcher.exe"),
              ElementsAre("C:\\Apps\\launcher.exe"));
  // The path is only used for the empty line.
  EXPECT_THAT(splitCommandLine(" ", "C:\\Apps\\launcher.exe"), ElementsAre());
}

}  // namespace
}  // namespace launcher
