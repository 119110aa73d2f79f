// Limits and look-ahead of the YAML reader: nesting depth, how far past the
// first document the reading reaches, and large inputs.
#include <gtest/gtest.h>

#include <string>

#include "support/yaml_dump.h"

namespace launcher::yaml {
namespace {

std::string flowNesting(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']') + "\n";
}

std::string blockNesting(std::size_t depth) {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += "- ";
  return out + "x\n";
}

// Counts the events of a stream that must parse.
std::size_t countEvents(std::string_view input) {
  Parser parser(input);
  std::size_t n = 0;
  for (;;) {
    auto e = parser.next();
    if (!e) {
      ADD_FAILURE() << e.error().text;
      return n;
    }
    ++n;
    if (e->type == EventType::StreamEnd) return n;
  }
}

TEST(YamlLimits, FlowDepth) {
  EXPECT_EQ(countEvents(flowNesting(10000)), 4u + 2 * 10000);
  EXPECT_EQ(firstError(flowNesting(10001)), "yaml: exceeded max depth of 10000");
  EXPECT_EQ(firstError("a: 1\nb: " + flowNesting(10001)),
            "yaml: line 2: exceeded max depth of 10000");
}

TEST(YamlLimits, BlockDepth) {
  EXPECT_EQ(countEvents(blockNesting(10000)), 5u + 2 * 10000);
  EXPECT_EQ(firstError(blockNesting(10001)), "yaml: exceeded max depth of 10000");
  // The line is that of the last place where a key could have begun: "b".
  EXPECT_EQ(firstError("a: 1\nb:\n  " + blockNesting(10001)),
            "yaml: line 2: exceeded max depth of 10000");
}

TEST(YamlLimits, BlockAndFlowDepthsAreSeparate) {
  std::string input = blockNesting(9999);
  input.replace(input.size() - 2, 1, flowNesting(10000).substr(0, 20000));
  EXPECT_EQ(countEvents(input), 4u + 2 * 9999 + 2 * 10000);
}

TEST(YamlLimits, ReadingPastTheFirstDocument) {
  struct Case {
    const char* name;
    std::string input;
    std::string error;  // of reading up to the first document's end
  } cases[] = {
      {"token problem in the next document's first token", "a: 1\n---\n\"\\j\"\n",
       "yaml: line 3: found unknown escape character"},
      {"token problem in its second token", "a: 1\n---\n'b' @\n",
       "yaml: line 3: found character that cannot start any token"},
      {"token problem after its first two tokens", "a: 1\n---\n'b' 'c' @\n", ""},
      {"after a key and its ':'", "a: 1\n---\nb: c d: e\n", ""},
      {"structure problem in the next document", "a: 1\n---\n- x\ny: 2\n", ""},
      {"structure problem right after the marker", "a: 1\n--- ]\n", ""},
      {"next document after an end marker", "a: 1\n...\n\"\\j\"\n",
       "yaml: line 3: found unknown escape character"},
      {"end marker counts as one token", "a: 1\n...\n'b' @\n",
       "yaml: line 3: found character that cannot start any token"},
      {"end marker and two more tokens", "a: 1\n...\n'b' 'c' @\n", ""},
      {"content after the end marker", "a: 1\n... 'x' 'y' @\n", ""},
      {"problem far down the next document", "a: 1\n---\nb: 1\nc: 2\nd: \"\\j\"\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstDocumentError(c.input), c.error) << c.name;
    EXPECT_NE(firstError(c.input), "") << c.name;  // the whole stream is bad
  }
}

TEST(YamlLimits, LargeInput) {
  // About 3 MB of block mapping entries with nested flow sequences; the
  // figures of the reader's speed come from tools/yaml_bench.
  std::string input;
  const std::size_t entries = 40000;
  const std::string text(60, 't');
  for (std::size_t i = 0; i < entries; ++i) {
    input += "key" + std::to_string(i) + ": [\"" + text + "\", '" + text + "']\n";
  }
  ASSERT_GT(input.size(), 3u * 1000 * 1000);
  EXPECT_EQ(countEvents(input), 6u + entries * 5);
}

}  // namespace
}  // namespace launcher::yaml
