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

// What cmd.exe must leave alone: special characters only inside quotes,
// every '%' broken up, the trailing backslashes doubled for the program that
// reads the argument back by the usual rules.
TEST(QuoteBatchArgument, Rules) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "\"\""},
      {"plain", "plain"},
      {"-Xmx4g", "-Xmx4g"},
      {"C:\\App\\lib\\boot.jar", "C:\\App\\lib\\boot.jar"},
      {"file:///D:/upd/platform", "file:///D:/upd/platform"},
      {"#$*+-./:?@\\_", "#$*+-./:?@\\_"},
      {"a b", "\"a b\""},
      {"a\tb", "\"a\tb\""},
      {"x&echo>pwned.txt", "\"x&echo>pwned.txt\""},
      {"a|b", "\"a|b\""},
      {"<in", "\"<in\""},
      {"^", "\"^\""},
      {"(x)", "\"(x)\""},
      {"!PATH!", "\"!PATH!\""},
      // Separators of a batch file's arguments.
      {"-Dx=1", "\"-Dx=1\""},
      {"a,b;c", "\"a,b;c\""},
      {"%PATH%", "\"%%cd:~,%PATH%%cd:~,%\""},
      {"http://h/a%41b?q=1&r=%", "\"http://h/a%%cd:~,%41b?q=1&r=%%cd:~,%\""},
      {"%", "\"%%cd:~,%\""},
      // A trailing run of backslashes is doubled before the closing quote;
      // inner ones stay.
      {"C:\\dir\\", "\"C:\\dir\\\\\""},
      {"C:\\My Data\\\\", "\"C:\\My Data\\\\\\\\\""},
      {"\\", "\"\\\\\""},
      {"\\\\server\\share", "\\\\server\\share"},
      // Beyond ASCII and controls: quoted.
      {"\xC3\xA9", "\"\xC3\xA9\""},
      {"a\xC2\xA0"
       "b",
       "\"a\xC2\xA0"
       "b\""},
      {"\x01", "\"\x01\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quoteBatchArgument(c.in), c.out) << "text: " << c.in;
}

TEST(BatchArgumentProblem, LineBreaksAndQuotesCannotPass) {
  struct Case {
    const char* in;
    const char* problem;  // nullptr: passes
  } cases[] = {
      {"", nullptr},
      {"x&echo>pwned.txt", nullptr},
      {"%PATH% ^ ! \\ \t", nullptr},
      {"a\nb", "holds a line break"},
      {"a\rb", "holds a line break"},
      {"\r\n", "holds a line break"},
      {"say \"hi\"", "holds a double quote"},
      {"\"", "holds a double quote"},
      {"\"\n", "holds a line break"},
  };
  for (const Case& c : cases) {
    const char* problem = batchArgumentProblem(c.in);
    EXPECT_EQ(problem == nullptr ? std::string("<none>") : std::string(problem),
              c.problem == nullptr ? std::string("<none>") : std::string(c.problem))
        << "text: " << c.in;
  }
}

TEST(BatchCommandLine, CmdRunsTheScriptWithTheArgumentsInOnePairOfQuotes) {
  EXPECT_EQ(batchCommandLine("C:\\App\\java.cmd", {}),
            "cmd.exe /e:ON /v:OFF /d /c \"\"C:\\App\\java.cmd\"\"");
  EXPECT_EQ(
      batchCommandLine("C:\\Program Files\\App 100%\\run.bat", {"-jar", "", "a&b", "C:\\x\\"}),
      "cmd.exe /e:ON /v:OFF /d /c \"\"C:\\Program Files\\App 100%%cd:~,%\\run.bat\" -jar "
      "\"\" \"a&b\" \"C:\\x\\\\\"\"");
}

}  // namespace
}  // namespace launcher
