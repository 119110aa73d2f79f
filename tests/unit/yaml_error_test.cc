// Syntax errors of the YAML reader: the exact texts and the line rule. The
// line shown is that of the construct being read (else of the problem);
// none on the first line; token problems show line k, structure problems
// line k - 1.
#include <gtest/gtest.h>

#include <string>

#include "config/yaml/syntax_error.h"
#include "support/yaml_dump.h"

namespace launcher::yaml {
namespace {

// The input is a whole YAML text and the error is the full message, prefix and line number
// included; an empty error, as in the key limit test below, stands for input that parses.
struct Case {
  std::string input;
  std::string error;
};

// Takes a pointer range so that tables of different lengths can share it. The check is an EXPECT,
// so a failing row is reported with its input and the remaining rows still run.
void expectErrors(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(firstError(c->input), c->error) << "input: " << c->input;
  }
}

TEST(YamlErrors, LineRule) {
  // Mark lines count from zero: mark(1) is on the second line of the input. The index grows with
  // the line, so marks on different lines also differ in their offset.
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

TEST(YamlErrors, TokenProblems) {
  // The input passes through C++ escaping first, so "C:\\Users" reaches the reader as C:\Users,
  // where \U wants hex digits and meets "s". In the tag rows %f0 announces four octets: with %41
  // in fourth place the trailing octet is wrong, while with only three octets written the next
  // escape is missing, which is a different message.
  const Case cases[] = {
      {"a: 1\nb\nc: 2\n", "yaml: line 2: could not find expected ':'"},
      {"a: 1\nb: @x\n", "yaml: line 2: found character that cannot start any token"},
      {"a: `x\n", "yaml: found character that cannot start any token"},
      {"a: - b\n", "yaml: block sequence entries are not allowed in this context"},
      {"x: 1\na: b\n  - c: d\n", "yaml: line 3: mapping values are not allowed in this context"},
      {"a: ? b\n", "yaml: mapping keys are not allowed in this context"},
      {"baseDir: a: b\n", "yaml: mapping values are not allowed in this context"},
      {"x: 1\na: b: c\n", "yaml: line 2: mapping values are not allowed in this context"},
      {"x: 1\na: 'b\n", "yaml: line 2: found unexpected end of stream"},
      {"x: 1\na: 'b\n---\n'", "yaml: line 2: found unexpected document indicator"},
      {"x: 1\na: \"C:\\java\"\n", "yaml: line 2: found unknown escape character"},
      {"a: \"x\\/y\"\n", "yaml: found unknown escape character"},
      {"x: 1\na: \"\\uD800\"\n", "yaml: line 2: found invalid Unicode character escape code"},
      {"x: 1\n\na: \"C:\\Users\"\n", "yaml: line 3: did not find expected hexdecimal number"},
      {"a: \"\\x4\"\n", "yaml: did not find expected hexdecimal number"},
      {"x: 1\na: |0\n  b\n", "yaml: line 2: found an indentation indicator equal to 0"},
      {"x: 1\na: | x\n", "yaml: line 2: did not find expected comment or line break"},
      {"x: 1\na: !<x>y\n", "yaml: line 2: did not find expected whitespace or line break"},
      {"%TAG !e!x\n---\n", "yaml: did not find expected whitespace"},
      {"x: 1\na: &\n", "yaml: line 2: did not find expected alphabetic or numeric character"},
      {"x: *\n", "yaml: did not find expected alphabetic or numeric character"},
      {"%YAML x\n---\n", "yaml: did not find expected version number"},
      {"%YAML 1234567890.1\n---\n", "yaml: found extremely long version number"},
      {"%YAML 1x\n---\n", "yaml: did not find expected digit or '.' character"},
      {"% x\n---\n", "yaml: could not find expected directive name"},
      {"%FOO bar\n---\n", "yaml: found unknown directive name"},
      {"%YA@ML 1.1\n---\n", "yaml: found unexpected non-alphabetical character"},
      {"%TAG x y\n---\n", "yaml: did not find expected '!'"},
      {"x: 1\na: !<abc\n", "yaml: line 2: did not find the expected '>'"},
      {"%TAG ! \n---\n", "yaml: did not find expected tag URI"},
      {"x: 1\na: !a%zz b\n", "yaml: line 2: did not find URI escaped octet"},
      {"x: 1\na: !a%ff b\n", "yaml: line 2: found an incorrect leading UTF-8 octet"},
      {"x: 1\na: !a%c3%41 b\n", "yaml: line 2: found an incorrect trailing UTF-8 octet"},
      {"x: 1\na: !a%f0%9f%98%41 b\n", "yaml: line 2: found an incorrect trailing UTF-8 octet"},
      {"x: 1\na: !a%f0%9f%98 b\n", "yaml: line 2: did not find URI escaped octet"},
      {"x: 1\na: b\n\tc\n", "yaml: line 2: found a tab character that violates indentation"},
      {"x: 1\na: |\n  b\n\tc\n",
       "yaml: line 2: found a tab character where an indentation space is expected"},
      {"-\t- a\n", "yaml: found a tab character that violates indentation"},
      {"%YAML 1.1 x\n---\n", "yaml: did not find expected comment or line break"},
  };
  expectErrors(std::begin(cases), std::end(cases));
}

// The numbers here are one lower than a reader counting from one would expect. In "x: 1\n\n- a\n"
// the root mapping starts on the first line, so the problem's own place decides: the third line,
// shown as 2. In the "- a" and "b: c" row the sequence starts on the third line, which is also
// shown as 2.
TEST(YamlErrors, StructureProblems) {
  const Case cases[] = {
      {"%YAML 1.1\na: 1\n", "yaml: line 1: did not find expected <document start>"},
      {"%YAML 1.1\n%YAML 1.1\n---\n", "yaml: line 1: found duplicate %YAML directive"},
      {"%YAML 1.2\n---\na: 1\n", "yaml: found incompatible YAML document"},
      {"# c\n\n%YAML 2.0\n---\n", "yaml: line 2: found incompatible YAML document"},
      {"%TAG ! a\n%TAG ! b\n---\n", "yaml: line 1: found duplicate %TAG directive"},
      {"a: !x!y b\n", "yaml: found undefined tag handle"},
      {"a: 1\nb: !x!y c\n", "yaml: line 1: found undefined tag handle"},
      {"x: 1\na: [,]\n", "yaml: line 1: did not find expected node content"},
      {"x: 1\ny:\n  - a\n  b: c\n", "yaml: line 2: did not find expected '-' indicator"},
      {"x: 1\n\n- a\n", "yaml: line 2: did not find expected key"},
      {"baseDir: x\nupdate:\n  rollUpdate: true\n cleanAfterUpdate: false\n",
       "yaml: line 3: did not find expected key"},
      {"y: [a {b: c}]\n", "yaml: did not find expected ',' or ']'"},
      {"x: 1\n\ny: [a,\n  b\n  c: d]\n", "yaml: line 2: did not find expected ',' or ']'"},
      {"y: {a: b c: d}", "yaml: did not find expected ',' or '}'"},
      {"x: 1\ny: {a: b,\n  c d: e\n  [f]}\n", "yaml: line 1: did not find expected ',' or '}'"},
  };
  expectErrors(std::begin(cases), std::end(cases));
}

// A key and its ':' may be at most 1024 characters apart: 1024 letters pass and one more fails.
// The leading "a: 1" matters, because it opens the root mapping, and from then on an entry at that
// column must turn out to be a key.
TEST(YamlErrors, ImplicitKeyLimits) {
  std::string key1024(1024, 'k');
  std::string key1025(1025, 'k');
  EXPECT_EQ(firstError("a: 1\n" + key1024 + ": v\n"), "");
  EXPECT_EQ(firstError("a: 1\n" + key1025 + ": v\n"), "yaml: line 2: could not find expected ':'");
  // The first key of the root mapping does not have to be a key yet, so
  // its ':' is a value without a key.
  EXPECT_EQ(firstError("\"" + key1025 + "\": v\n"),
            "yaml: mapping values are not allowed in this context");
  // The quotes bring this key to 1027 characters, so it is past the limit whether or not they
  // count.
  EXPECT_EQ(firstError("a: 1\n'" + key1025 + "': v\n"),
            "yaml: line 2: could not find expected ':'");
  // A key that goes on to the next line is no key.
  EXPECT_EQ(firstError("a: 1\n\"b\n  c\": d\n"), "yaml: line 2: could not find expected ':'");
}

// After a failure the parser must go on returning the same error. A caller that asks again gets
// neither further events nor an end of stream.
TEST(YamlErrors, ErrorIsSticky) {
  Parser parser("a: 1\nb: \"\\j\"\n");
  std::string first;
  // The bound ends the loop should no error ever come; the comparison below then fails on an empty
  // text. Valid events may come before the error, and how many is not checked.
  for (int i = 0; i < 20 && first.empty(); ++i) {
    auto e = parser.next();
    if (!e) first = e.error().text;
  }
  EXPECT_EQ(first, "yaml: line 2: found unknown escape character");
  auto again = parser.next();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text, first);
}

}  // namespace
}  // namespace launcher::yaml
