// Texts of the syntax errors and the line rule: the line shown is that of the
// construct being read (else of the problem); none on the first line; token
// problems show line k, structure problems line k - 1.
#include "config/yaml/syntax_error.h"

#include <gtest/gtest.h>

#include <string>

namespace launcher::yaml {
namespace {

TEST(YamlSyntaxError, LineRule) {
  auto mark = [](std::size_t line) {
    Mark m;
    m.line = line;
    m.index = 10 * line;
    return m;
  };
  struct LineCase {
    ProblemGroup group;
    ProblemPlace place;
    std::string text;
  } cases[] = {
      {ProblemGroup::Token, at(mark(0)), "yaml: p"},
      {ProblemGroup::Token, at(mark(1)), "yaml: line 2: p"},
      {ProblemGroup::Structure, at(mark(1)), "yaml: line 1: p"},
      {ProblemGroup::Structure, at(mark(3)), "yaml: line 3: p"},
      // The construct's start decides, unless it is on the first line.
      {ProblemGroup::Token, within(mark(2), mark(5)), "yaml: line 3: p"},
      {ProblemGroup::Structure, within(mark(2), mark(5)), "yaml: line 2: p"},
      {ProblemGroup::Token, within(mark(0), mark(5)), "yaml: line 6: p"},
      {ProblemGroup::Structure, within(mark(0), mark(0)), "yaml: p"},
      {ProblemGroup::Character, within(mark(4), mark(4)), "yaml: p"},
  };
  for (const LineCase& c : cases) EXPECT_EQ(syntaxError(c.group, "p", c.place).text, c.text);
}

}  // namespace
}  // namespace launcher::yaml
