// The YAML parser: inputs and the events they give, in the notation of the
// public YAML test suite, and the structure problems.
#include "config/yaml/parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/result_matchers.h"
#include "support/yaml_dump.h"

namespace launcher::yaml {
namespace {

using testing::ErrorIs;
using testing::IsOk;

TEST(YamlParser, Collections) {
  const EventCase cases[] = {
      {"empty input", "", ""},
      {"comments only", "# a\n\n  # b\n", ""},
      {"block mapping", "a: 1\nb: two\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL :1\n=VAL :b\n=VAL :two\n-MAP\n-DOC\n"},
      {"nested block mapping", "a:\n  b: 1\n  c:\n    d: 2\ne: 3\n",
       "+DOC\n+MAP\n=VAL :a\n+MAP\n=VAL :b\n=VAL :1\n=VAL :c\n+MAP\n=VAL :d\n=VAL :2\n-MAP\n-MAP\n"
       "=VAL :e\n=VAL :3\n-MAP\n-DOC\n"},
      {"block sequence", "- a\n- - b\n  - c\n-\n",
       "+DOC\n+SEQ\n=VAL :a\n+SEQ\n=VAL :b\n=VAL :c\n-SEQ\n=VAL :\n-SEQ\n-DOC\n"},
      {"indentless sequence as a value", "a:\n- x\n- y\nb: z\n",
       "+DOC\n+MAP\n=VAL :a\n+SEQ\n=VAL :x\n=VAL :y\n-SEQ\n=VAL :b\n=VAL :z\n-MAP\n-DOC\n"},
      {"compact mapping in a sequence", "- a: 1\n  b: 2\n- c\n",
       "+DOC\n+SEQ\n+MAP\n=VAL :a\n=VAL :1\n=VAL :b\n=VAL :2\n-MAP\n=VAL :c\n-SEQ\n-DOC\n"},
      {"explicit key", "? a\n: b\n? c\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL :b\n=VAL :c\n=VAL :\n-MAP\n-DOC\n"},
      {"empty values", "a:\nb:\n", "+DOC\n+MAP\n=VAL :a\n=VAL :\n=VAL :b\n=VAL :\n-MAP\n-DOC\n"},
      {"flow sequence", "[a, 'b', \"c\", [d], {e: f}]",
       "+DOC\n+SEQ []\n=VAL :a\n=VAL 'b\n=VAL \"c\n+SEQ []\n=VAL :d\n-SEQ\n+MAP {}\n=VAL :e\n"
       "=VAL :f\n-MAP\n-SEQ\n-DOC\n"},
      {"flow mapping with missing values", "{a: 1, b, c: , ? d}",
       "+DOC\n+MAP {}\n=VAL :a\n=VAL :1\n=VAL :b\n=VAL :\n=VAL :c\n=VAL :\n=VAL :d\n=VAL :\n"
       "-MAP\n-DOC\n"},
      {"single pair in a flow sequence", "[a: b, c]",
       "+DOC\n+SEQ []\n+MAP {}\n=VAL :a\n=VAL :b\n-MAP\n=VAL :c\n-SEQ\n-DOC\n"},
      {"flow collections over lines", "a: [1,\n  2]\nb: {x: 1,\n  y: 2}\n",
       "+DOC\n+MAP\n=VAL :a\n+SEQ []\n=VAL :1\n=VAL :2\n-SEQ\n=VAL :b\n+MAP {}\n=VAL :x\n=VAL :1\n"
       "=VAL :y\n=VAL :2\n-MAP\n-MAP\n-DOC\n"},
      {"trailing comma", "[a, b,]", "+DOC\n+SEQ []\n=VAL :a\n=VAL :b\n-SEQ\n-DOC\n"},
      {"adjacent value after a quoted flow key", "{\"a\":b}",
       "+DOC\n+MAP {}\n=VAL \"a\n=VAL :b\n-MAP\n-DOC\n"},
      {"CR LF line ends", "a: 1\r\nb:\r\n  - x\r\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL :1\n=VAL :b\n+SEQ\n=VAL :x\n-SEQ\n-MAP\n-DOC\n"},
  };
  expectEvents(cases);
}

TEST(YamlParser, Documents) {
  const EventCase cases[] = {
      {"explicit start and end", "---\na: 1\n...\n",
       "+DOC ---\n+MAP\n=VAL :a\n=VAL :1\n-MAP\n-DOC ...\n"},
      {"empty explicit document", "---\n", "+DOC ---\n=VAL :\n-DOC\n"},
      {"two documents", "a\n---\nb\n", "+DOC\n=VAL :a\n-DOC\n+DOC ---\n=VAL :b\n-DOC\n"},
      {"bare document after an end marker", "a\n...\nb\n",
       "+DOC\n=VAL :a\n-DOC ...\n+DOC\n=VAL :b\n-DOC\n"},
      {"root scalar on the marker line", "--- text\n", "+DOC ---\n=VAL :text\n-DOC\n"},
      {"YAML 1.1 directive", "%YAML 1.1\n---\na\n", "+DOC ---\n=VAL :a\n-DOC\n"},
      {"comment after a directive", "%YAML 1.1 #x\n---\na\n", "+DOC ---\n=VAL :a\n-DOC\n"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "a: 1\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL :1\n-MAP\n-DOC\n"},
  };
  expectEvents(cases);
}

TEST(YamlParser, AnchorsAliasesAndTags) {
  const EventCase cases[] = {
      {"anchor and alias", "a: &x 1\nb: *x\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL &x :1\n=VAL :b\n=ALI *x\n-MAP\n-DOC\n"},
      {"anchored collections", "a: &m\n  k: v\nb: &s [1]\n",
       "+DOC\n+MAP\n=VAL :a\n+MAP &m\n=VAL :k\n=VAL :v\n-MAP\n=VAL :b\n+SEQ [] &s\n=VAL :1\n-SEQ\n"
       "-MAP\n-DOC\n"},
      {"secondary handle", "!!str 1", "+DOC\n=VAL <tag:yaml.org,2002:str> :1\n-DOC\n"},
      {"local tag", "!x a", "+DOC\n=VAL <!x> :a\n-DOC\n"},
      {"verbatim tag", "!<tag:example.com,2000:t> a",
       "+DOC\n=VAL <tag:example.com,2000:t> :a\n-DOC\n"},
      {"non-specific tag", "! a", "+DOC\n=VAL <!> :a\n-DOC\n"},
      {"tag and anchor on a collection", "--- !!map &r\na: 1\n",
       "+DOC ---\n+MAP &r <tag:yaml.org,2002:map>\n=VAL :a\n=VAL :1\n-MAP\n-DOC\n"},
      {"properties without content", "a: !!str\nb: &n\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL <tag:yaml.org,2002:str> :\n=VAL :b\n=VAL &n :\n-MAP\n-DOC\n"},
      {"escaped UTF-8 in tags", "[!x%C3%A9 a, !y%F0%9F%98%80 b]",
       "+DOC\n+SEQ []\n=VAL <!x\xC3\xA9> :a\n=VAL <!y\xF0\x9F\x98\x80> :b\n-SEQ\n-DOC\n"},
      {"%TAG handle", "%TAG !e! tag:example.com,2000:\n---\n!e!x%21 a\n",
       "+DOC ---\n=VAL <tag:example.com,2000:x!> :a\n-DOC\n"},
      {"comment after a %TAG prefix", "%TAG ! tag:p/ #c\n---\n!x a\n",
       "+DOC ---\n=VAL <tag:p/x> :a\n-DOC\n"},
      // A '#' is a URI character: without a blank before it, it belongs to the prefix.
      {"'#' inside a %TAG prefix", "%TAG ! tag:x#y\n---\n!z a\n",
       "+DOC ---\n=VAL <tag:x#yz> :a\n-DOC\n"},
      {"%TAG overrides the primary handle", "%TAG ! tag:p/\n---\n!x a\n",
       "+DOC ---\n=VAL <tag:p/x> :a\n-DOC\n"},
      {"each handle its own prefix", "%TAG !a! tag:a/\n%TAG !b! tag:b/\n---\n[!b!x 1, !a!y 2]\n",
       "+DOC ---\n+SEQ []\n=VAL <tag:b/x> :1\n=VAL <tag:a/y> :2\n-SEQ\n-DOC\n"},
      {"handles end with their document", "%TAG !e! tag:e/\n--- !e!a 1\n--- !!int 2\n",
       "+DOC ---\n=VAL <tag:e/a> :1\n-DOC\n+DOC ---\n=VAL <tag:yaml.org,2002:int> :2\n-DOC\n"},
  };
  expectEvents(cases);
}

TEST(YamlParser, EventDetails) {
  Parser parser("a: 'x'\n");
  std::vector<Event> events;
  for (;;) {
    auto e = parser.next();
    ASSERT_THAT(e, IsOk());
    events.push_back(*e);
    if (e->type == EventType::StreamEnd) break;
  }
  ASSERT_EQ(events.size(), 8u);
  EXPECT_TRUE(events[1].implicit);   // document start without "---"
  EXPECT_TRUE(events[3].implicit);   // plain untagged key
  EXPECT_FALSE(events[4].implicit);  // quoted value
  EXPECT_EQ(events[4].start.column, 3u);
  EXPECT_EQ(events[4].end.column, 6u);
  EXPECT_EQ(events[4].start.line, 0u);
  // After the end the parser keeps returning StreamEnd.
  auto again = parser.next();
  ASSERT_THAT(again, IsOk());
  EXPECT_EQ(again->type, EventType::StreamEnd);
}

// A parser handed a temporary text keeps it: the events come from the text
// after the temporary is gone.
TEST(YamlParser, KeepsAHandedOverText) {
  std::string text = "key: ";
  text += std::string(40, 'v');  // beyond any short-string buffer
  Parser parser{std::string(text)};
  text.assign(text.size(), '#');
  std::vector<std::string> values;
  for (;;) {
    auto e = parser.next();
    ASSERT_THAT(e, IsOk());
    if (e->type == EventType::StreamEnd) break;
    if (e->type == EventType::Scalar) values.push_back(e->value);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"key", std::string(40, 'v')}));
}

// One event object filled again and again must come out as fresh events do:
// nothing of an anchored, tagged, quoted or flow event may stay for the next.
TEST(YamlParser, FilledEventsEqualReturnedEvents) {
  const char* const inputs[] = {
      "&a !!str 'q' : &b [x, *a, {k: v, &c l}, [p: q], [: r], ? e]\n"
      "next:\n- |\n  lit\n- >-\n  fold\n- \"d\"\n-\n- !x\n- plain\n",
      "--- !t &r\n? a\n: b\n...\n%TAG !e! tag:e/\n--- !e!x c\n--- &s\n...\n",
      "a: &x\nb: !y\nc: *x\nd:\n  - 'long quoted text over sixteen bytes'\n  -\ne: {}\n",
      "k: {a: [1, 2], b: {c: d}}\nl: [{x: y}, plain text that is long]\n",
      // Problems, from the structure and from the tokens.
      "a: [,]\n",
      "x: &a !!str\n\n- a\n",
      "a: 'text'\nb: \"\\j\"\n",
      "a: !x!y b\n",
  };
  for (const char* input : inputs) {
    EXPECT_EQ(describeEvents(input, Pull::Filled), describeEvents(input, Pull::Returned))
        << "input: " << input;
  }
}

TEST(YamlParser, StructureProblems) {
  const ErrorCase cases[] = {
      {"%YAML 1.1\na: 1\n", "yaml: line 1: did not find expected <document start>"},
      {"%YAML 1.1\n%YAML 1.1\n---\n", "yaml: line 1: found duplicate %YAML directive"},
      {"%YAML 1.2\n---\na: 1\n", "yaml: found incompatible YAML document"},
      {"# c\n\n%YAML 2.0\n---\n", "yaml: line 2: found incompatible YAML document"},
      {"%TAG ! a\n%TAG ! b\n---\n", "yaml: line 1: found duplicate %TAG directive"},
      {"%TAG !a! a\n%TAG !b! b\n%TAG !a! c\n---\n", "yaml: line 2: found duplicate %TAG directive"},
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
  expectErrors(cases);
}

// Nesting far deeper than a typical document's: the parser's record of the
// open collections outgrows its first room, and what it keeps of the outer
// ones, where each starts and what follows it, stays right.
TEST(YamlParser, DeepNesting) {
  constexpr int kDepth = 40;
  std::string flow, flowEvents = "+DOC\n";
  std::string block, blockEvents = "+DOC\n";
  for (int i = 0; i < kDepth; ++i) {
    flow += "[";
    flowEvents += "+SEQ []\n";
    block += std::string(i, ' ') + "k" + std::to_string(i) + ":\n";
    blockEvents += "+MAP\n=VAL :k" + std::to_string(i) + "\n";
  }
  flow += "x";
  flowEvents += "=VAL :x\n";
  block += std::string(kDepth, ' ') + "v\n";
  blockEvents += "=VAL :v\n";
  for (int i = 0; i < kDepth; ++i) {
    flow += i == kDepth - 1 ? "]" : "],[]";
    flowEvents += i == kDepth - 1 ? "-SEQ\n" : "-SEQ\n+SEQ []\n-SEQ\n";
    blockEvents += "-MAP\n";
  }
  // After the deep part, the outer collections go on with more entries.
  block += "k: 1\n";
  blockEvents.insert(blockEvents.size() - 5, "=VAL :k\n=VAL :1\n");
  const EventCase cases[] = {
      {"deep flow sequences", flow, flowEvents + "-DOC\n"},
      {"deep block mappings", block, blockEvents + "-DOC\n"},
  };
  expectEvents(cases);

  // A problem in an outer collection after the deep part has closed names
  // the line where that collection starts.
  std::string flowProblem = "a:\n", blockProblem, sequenceProblem;
  for (int i = 0; i < kDepth; ++i) {
    flowProblem += std::string(i + 1, ' ') + "[\n";
    blockProblem += std::string(i, ' ') + "k" + std::to_string(i) + ":\n";
    sequenceProblem += std::string(2 * i, ' ') + "- \n";
  }
  flowProblem += std::string(kDepth + 1, ' ') + "x\n";
  for (int i = kDepth; i > 1; --i) flowProblem += std::string(i, ' ') + "],\n";
  flowProblem += "  y, z {w}]\n";
  blockProblem += std::string(kDepth, ' ') + "v: 1\n  x: 1\n  - a\n";
  sequenceProblem += std::string(2 * kDepth, ' ') + "v\n  - w\n  x: 1\n";
  const ErrorCase problems[] = {
      {flowProblem, "yaml: line 1: did not find expected ',' or ']'"},
      {blockProblem, "yaml: line 2: did not find expected key"},
      {sequenceProblem, "yaml: line 1: did not find expected '-' indicator"},
  };
  expectErrors(problems);
}

TEST(YamlParser, ErrorIsSticky) {
  Parser parser("a: 1\nb: \"\\j\"\n");
  std::string first;
  for (int i = 0; i < 20 && first.empty(); ++i) {
    auto e = parser.next();
    if (!e) first = e.error().text;
  }
  EXPECT_EQ(first, "yaml: line 2: found unknown escape character");
  EXPECT_THAT(parser.next(), ErrorIs(first));
}

TEST(YamlParser, FilledErrorIsSticky) {
  const ErrorCase cases[] = {
      {"a: 1\nb: \"\\j\"\n", "yaml: line 2: found unknown escape character"},
      {"x: 1\n\n- a\n", "yaml: line 2: did not find expected key"},
  };
  for (const ErrorCase& c : cases) {
    Parser parser(c.input);
    Event e;
    int events = 0;
    while (parser.next(e)) {
      ASSERT_NE(e.type, EventType::StreamEnd) << c.input;
      ++events;
    }
    EXPECT_GT(events, 0) << c.input;
    EXPECT_EQ(parser.error().text, c.error);
    // Later calls fail the same way, and the result-returning call agrees.
    EXPECT_FALSE(parser.next(e));
    EXPECT_EQ(parser.error().text, c.error);
    EXPECT_THAT(parser.next(), ErrorIs(c.error));
  }
}

}  // namespace
}  // namespace launcher::yaml
