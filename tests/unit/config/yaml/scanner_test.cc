// The YAML scanner, seen through the event stream: scalar styles, escapes,
// block scalars, tabs, the token problems, implicit keys, the nesting limits
// and how far past the first document the reading reaches.
#include "config/yaml/scanner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/utf.h"
#include "support/result_matchers.h"
#include "support/utf16_bytes.h"
#include "support/yaml_dump.h"

namespace launcher::yaml {
namespace {

using testing::IsOk;

TEST(YamlScanner, ScalarStyles) {
  const EventCase cases[] = {
      {"plain multi-line folding", "a: one\n  two\n\n  three\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL :one two\\nthree\n-MAP\n-DOC\n"},
      {"plain with inner indicators", "a: b:c #d\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL :b:c\n-MAP\n-DOC\n"},
      {"plain keeps backslashes", "p: C:\\java\\x\n",
       "+DOC\n+MAP\n=VAL :p\n=VAL :C:\\\\java\\\\x\n-MAP\n-DOC\n"},
      {"single-quoted", "'it''s \\n'", "+DOC\n=VAL 'it's \\\\n\n-DOC\n"},
      {"single-quoted folding", "'a\n  b\n\n  c'", "+DOC\n=VAL 'a b\\nc\n-DOC\n"},
      {"double-quoted folding and escaped break", "\"a\n  b \\\n  c\"",
       "+DOC\n=VAL \"a b c\n-DOC\n"},
      {"double-quoted escaped break joins", "\"ab\\\n  cd\"", "+DOC\n=VAL \"abcd\n-DOC\n"},
      // A line or paragraph separator is kept where a line feed would fold;
      // a line feed after it stays a line feed, and one before it gives way.
      {"plain folding at a line separator", "a: x\xE2\x80\xA8  y\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL :x\xE2\x80\xA8y\n-MAP\n-DOC\n"},
      {"plain folding at a separator and a break", "a: x\xE2\x80\xA8\n  y\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL :x\xE2\x80\xA8\\ny\n-MAP\n-DOC\n"},
      {"plain folding at a break and a separator", "a: x\n\xE2\x80\xA9  y\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL :x\xE2\x80\xA9y\n-MAP\n-DOC\n"},
      {"plain folding at a next-line character", "a: x\xC2\x85  y\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL :x y\n-MAP\n-DOC\n"},
      {"blanks inside quotes kept as written", "a: 'p \t q'\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL 'p \\t q\n-MAP\n-DOC\n"},
      {"blanks after an escaped break dropped", "a: \"p\\\n   \\tq  r\"\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL \"p\\tq  r\n-MAP\n-DOC\n"},
  };
  expectEvents(cases);
}

TEST(YamlScanner, DoubleQuotedEscapes) {
  struct Escape {
    std::string written;
    std::string text;
  } escapes[] = {
      {"\\0", std::string(1, '\0')},
      {"\\a", "\a"},
      {"\\b", "\b"},
      {"\\t", "\t"},
      {"\\\t", "\t"},
      {"\\n", "\n"},
      {"\\v", "\v"},
      {"\\f", "\f"},
      {"\\r", "\r"},
      {"\\e", "\x1B"},
      {"\\ ", " "},
      {"\\\"", "\""},
      {"\\'", "'"},
      {"\\\\", "\\"},
      {"\\N", "\xC2\x85"},
      {"\\_", "\xC2\xA0"},
      {"\\L", "\xE2\x80\xA8"},
      {"\\P", "\xE2\x80\xA9"},
      {"\\x41", "A"},
      {"\\u00e9", "\xC3\xA9"},
      {"\\U0001F600", "\xF0\x9F\x98\x80"},
      {"C:\\app", "C:\app"},
  };
  for (const Escape& e : escapes) {
    Parser parser("\"" + e.written + "\"");
    Result<Event> event = parser.next();
    while (event && event->type != EventType::Scalar) event = parser.next();
    ASSERT_THAT(event, IsOk()) << e.written;
    EXPECT_EQ(event->value, e.text) << e.written;
    EXPECT_EQ(event->style, ScalarStyle::DoubleQuoted);
  }
}

TEST(YamlScanner, BlockScalars) {
  const EventCase cases[] = {
      {"literal clip", "a: |\n  x\n   y\n\n\nb: 1\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL |x\\n y\\n\n=VAL :b\n=VAL :1\n-MAP\n-DOC\n"},
      {"literal strip", "a: |-\n  x\n\n", "+DOC\n+MAP\n=VAL :a\n=VAL |x\n-MAP\n-DOC\n"},
      {"literal keep", "a: |+\n  x\n\n\n", "+DOC\n+MAP\n=VAL :a\n=VAL |x\\n\\n\\n\n-MAP\n-DOC\n"},
      {"folded clip", "a: >\n  one\n  two\n\n  three\n    more\n  end\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL >one two\\nthree\\n  more\\nend\\n\n-MAP\n-DOC\n"},
      {"folded strip", "a: >-\n  x\n  y\n", "+DOC\n+MAP\n=VAL :a\n=VAL >x y\n-MAP\n-DOC\n"},
      {"folded keep", "a: >+\n  x\n\n", "+DOC\n+MAP\n=VAL :a\n=VAL >x\\n\\n\n-MAP\n-DOC\n"},
      {"indentation indicator", "a: |2\n    x\n  y\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL |  x\\ny\\n\n-MAP\n-DOC\n"},
      {"indicator then chomping", "a: |1-\n  x\n", "+DOC\n+MAP\n=VAL :a\n=VAL | x\n-MAP\n-DOC\n"},
      {"chomping then indicator", "a: >-1\n  x\n", "+DOC\n+MAP\n=VAL :a\n=VAL > x\n-MAP\n-DOC\n"},
      {"comment after the header", "a: | # note\n  x\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL |x\\n\n-MAP\n-DOC\n"},
      {"empty block scalar", "a: |\nb: 1\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL |\n=VAL :b\n=VAL :1\n-MAP\n-DOC\n"},
      {"last line without a break", "a: |\n  x", "+DOC\n+MAP\n=VAL :a\n=VAL |x\\n\n-MAP\n-DOC\n"},
      {"path stays as written", "p: |-\n  C:\\app\\new\n",
       "+DOC\n+MAP\n=VAL :p\n=VAL |C:\\\\app\\\\new\n-MAP\n-DOC\n"},
      // A last line of spaces that the input ends keeps its line break.
      {"keep, last line of spaces at the end", "a: |+\n  x\n  ",
       "+DOC\n+MAP\n=VAL :a\n=VAL |x\\n\\n\n-MAP\n-DOC\n"},
      {"keep, last line of fewer spaces at the end", "a: |+\n  x\n ",
       "+DOC\n+MAP\n=VAL :a\n=VAL |x\\n\\n\n-MAP\n-DOC\n"},
      {"folded keep, last line of spaces at the end", "a: >+\n  x\n  ",
       "+DOC\n+MAP\n=VAL :a\n=VAL >x\\n\\n\n-MAP\n-DOC\n"},
      {"keep, only a line of spaces", "a: |+\n  ", "+DOC\n+MAP\n=VAL :a\n=VAL |\\n\n-MAP\n-DOC\n"},
      {"keep, input ends after the header", "a: |+", "+DOC\n+MAP\n=VAL :a\n=VAL |\n-MAP\n-DOC\n"},
      {"clip, last line of spaces at the end", "a: |\n  x\n  ",
       "+DOC\n+MAP\n=VAL :a\n=VAL |x\\n\n-MAP\n-DOC\n"},
      {"top-level literal at column 0", "--- |\nline\n# text\n",
       "+DOC ---\n=VAL |line\\n# text\\n\n-DOC\n"},
  };
  expectEvents(cases);
}

// Tabs separate tokens and may stand before a comment, also on a line of
// their own after a plain value that the comment then ends.
TEST(YamlScanner, TabsOutsideIndentation) {
  const std::string oneEntry = "+DOC\n+MAP\n=VAL :a\n=VAL :1\n=VAL :b\n=VAL :2\n-MAP\n-DOC\n";
  const EventCase cases[] = {
      {"tab after the ':'", "a:\t1\nb: 2\n", oneEntry},
      {"tab before the ':'", "a\t: 1\nb: 2\n", oneEntry},
      {"tab before a comment after a value", "a: 1\t# c\nb: 2\n", oneEntry},
      {"tab-indented comment line after a plain value", "a: 1\n\t# c\nb: 2\n", oneEntry},
      {"tab and blanks before a comment line", "a: 1\n \t # c\nb: 2\n", oneEntry},
      {"tab-indented comment line after a quoted value", "a: '1'\n\t# c\nb: 2\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL '1\n=VAL :b\n=VAL :2\n-MAP\n-DOC\n"},
      {"line of tabs after a plain value", "a: 1\n\t\t\nb: 2\n", oneEntry},
      {"tab-indented comment line in a nested mapping", "a:\n  x: 1\n\t# c\n  y: 2\n",
       "+DOC\n+MAP\n=VAL :a\n+MAP\n=VAL :x\n=VAL :1\n=VAL :y\n=VAL :2\n-MAP\n-MAP\n-DOC\n"},
  };
  expectEvents(cases);
}

TEST(YamlScanner, TokenProblems) {
  const ErrorCase cases[] = {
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
      // A '#' right after a directive's last value begins no comment.
      {"%YAML 1.1#x\n---\n", "yaml: did not find expected comment or line break"},
  };
  expectErrors(cases);
}

TEST(YamlScanner, ImplicitKeyLimits) {
  std::string key1024(1024, 'k');
  std::string key1025(1025, 'k');
  EXPECT_EQ(firstError("a: 1\n" + key1024 + ": v\n"), "");
  EXPECT_EQ(firstError("a: 1\n" + key1025 + ": v\n"), "yaml: line 2: could not find expected ':'");
  // The limit counts characters, not bytes: keys of two- and three-byte
  // characters, line breaks among them inside quotes.
  std::string wide1024;
  for (int i = 0; i < 512; ++i) wide1024 += "\xC3\xA9\xE2\x82\xAC";
  EXPECT_EQ(firstError("a: 1\n" + wide1024 + ": v\n"), "");
  EXPECT_EQ(firstError("a: 1\n" + wide1024 + "x: v\n"),
            "yaml: line 2: could not find expected ':'");
  EXPECT_EQ(firstError("a: [\"" + wide1024.substr(5) + "\": v]\n"), "");
  // A line break beyond ASCII inside a quoted key makes it no key.
  for (const char* brk : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    EXPECT_EQ(firstError(std::string("a: 1\n'b") + brk + "c': d\n"),
              "yaml: line 2: could not find expected ':'")
        << brk;
  }
  // The first key of the root mapping does not have to be a key yet, so
  // its ':' is a value without a key.
  EXPECT_EQ(firstError("\"" + key1025 + "\": v\n"),
            "yaml: mapping values are not allowed in this context");
  EXPECT_EQ(firstError("a: 1\n'" + key1025 + "': v\n"),
            "yaml: line 2: could not find expected ':'");
  // A key that goes on to the next line is no key.
  EXPECT_EQ(firstError("a: 1\n\"b\n  c\": d\n"), "yaml: line 2: could not find expected ':'");
}

TEST(YamlScanner, PlainRunsAndCommentsOfEveryLength) {
  // Runs and comments of every length up to a few vectors' width, and
  // every way a run ends.
  const std::string doc = "+STR\n+DOC\n";
  const std::string end = "-DOC\n-STR\n";
  for (std::size_t len = 1; len <= 40; ++len) {
    SCOPED_TRACE(len);
    const std::string w(len, 'w');
    const std::string map = doc + "+MAP\n=VAL :k\n=VAL :" + w + "\n-MAP\n" + end;
    EXPECT_EQ(dumpEvents("k: " + w + "\n"), map);
    EXPECT_EQ(dumpEvents("k: " + w), map);
    EXPECT_EQ(dumpEvents("k: " + w + " # note\n"), map);
    EXPECT_EQ(dumpEvents("k: " + w + "\t# note\n"), map);
    EXPECT_EQ(dumpEvents("k: " + w + "\r\n"), map);
    EXPECT_EQ(dumpEvents("# " + w + "\nk: " + w + " #" + w + "\n"), map);
    EXPECT_EQ(dumpEvents("#" + w + "\r\nk: " + w + " #" + w + "\r\n"), map);
    EXPECT_EQ(dumpEvents("#" + w + "\rk: " + w + " #" + w + "\r"), map);
    EXPECT_EQ(dumpEvents(w + ": v\n"), doc + "+MAP\n=VAL :" + w + "\n=VAL :v\n-MAP\n" + end);
    EXPECT_EQ(dumpEvents("k: " + w + ":" + w + "#" + w + "\n"),
              doc + "+MAP\n=VAL :k\n=VAL :" + w + ":" + w + "#" + w + "\n-MAP\n" + end);
    for (char c : {',', '[', ']', '{', '}'}) {
      // Flow indicators end a run only inside a flow collection.
      EXPECT_EQ(dumpEvents("k: " + w + c + w + "\n"),
                doc + "+MAP\n=VAL :k\n=VAL :" + w + c + w + "\n-MAP\n" + end);
    }
    // With text after the collection, so that its end falls inside a step.
    const std::string after = " # " + w + w + "\n";
    EXPECT_EQ(dumpEvents("[" + w + "," + w + "]" + after),
              doc + "+SEQ []\n=VAL :" + w + "\n=VAL :" + w + "\n-SEQ\n" + end);
    EXPECT_EQ(dumpEvents("[" + w + ",[" + w + "]]" + after),
              doc + "+SEQ []\n=VAL :" + w + "\n+SEQ []\n=VAL :" + w + "\n-SEQ\n-SEQ\n" + end);
    EXPECT_EQ(dumpEvents("{" + w + ": " + w + "}" + after),
              doc + "+MAP {}\n=VAL :" + w + "\n=VAL :" + w + "\n-MAP\n" + end);
    EXPECT_EQ(
        dumpEvents("[" + w + ",{" + w + ": v}]" + after),
        doc + "+SEQ []\n=VAL :" + w + "\n+MAP {}\n=VAL :" + w + "\n=VAL :v\n-MAP\n-SEQ\n" + end);
  }
}

TEST(YamlScanner, Utf8InPlaceReadsAsTranscodedUtf16) {
  // UTF-8 text is read in place, UTF-16 text as the decoder transcodes it.
  // Both must give every event, mark and error alike, also where a scalar
  // meets the end of what is decoded: the documents are moved across the
  // first block's end in either encoding (512 bytes are 255 characters of
  // UTF-16 after its mark).
  const std::string docs[] = {
      "k: v\nkey: a value with: colons:and blanks  \n  # note\nnext: x\n",
      "k: v  \t\n\nm:\n  - a b\n  - c  # note\n  -  d:e\n",
      "k: one\n  two\n   three\n\n  four\nl: x\n",
      "k: v\r\nl: w \r\n  m\r\nn:  x\ry: z\r",
      "top level\nscalar\n",
      "top: v\n---\nnext document\n...\n",
      "s:\n- a\n- b:c\n-  d\n   e\n",
      "f: [a b, c:d, e: f, g:, h]\nm: {a: b, c d: e f, g}\n",
      "k: v\n\tw\n",
      "k: a\n\t\nl: b\n",
      "k: a\n  \tb\n",
      "k: a\n#c\nl: b #c\n",
      "k: \u00e9 a\nl: a \u00e9\nm: a\u00e9"
      "b c\n",
      "a: 1\nb c: 2\n d: 3\n",
      "- a\n - b\n",
      "k: v",
      "k: file:m",
      "k: file:m\n",
      "k: v ",
      "k: v\n",
      "#c\n#d\n\n  \n   # e\r\nk:   v # c\n\n",
      "k:\t v\n- \ta\n",
      "a: b\t# c\nc:\n\t- d\n",
      "[a,\n  b, # c\n\n  c ]\n",
      "k: { a: b,\r\n c: d}#e\nl: v\n",
      "k: [a] #c\nl: v\n",
      "k: \"a\" #c\nl: 'b'#c\n",
      "k: 'a b'' c'\nl: \"x \\\"y\\\" \\t z\"\nm: '''a'''\nn: ''\no: \"\"\np: v\n",
      "k: 'a  \t\n  b\n\n  c '\nl: \"a  \\\n  b \\\n\"\nm: \"C:\\\\x\"\nn: v\n",
      "- 'a' : b\n- \"c\":d\n- {'e':f, \"g\" : h}\n- z\n",
  };
  for (const std::string& doc : docs) {
    for (std::size_t first : {220, 480}) {
      for (std::size_t pad = first; pad <= first + 40; ++pad) {
        const std::string input = "#" + std::string(pad, 'p') + "\n" + doc;
        SCOPED_TRACE(::testing::Message() << pad << ": " << doc);
        EXPECT_EQ(describeEvents(input, Pull::Filled),
                  describeEvents(utf16Bytes(utf8ToUtf16(input), true, true), Pull::Filled));
      }
    }
  }
}

TEST(YamlScanner, LongFlowKeysKeepTheirTokensInOrder) {
  // Every token of a flow collection that turns out to be a key waits in
  // the queue until its ':' is found; 20 and 100 entries outgrow the
  // queue's first room. The key token goes in front of all of them.
  for (int entries : {3, 20, 100}) {
    std::string input = "a: 1\n[";
    std::string expected = "+DOC\n+MAP\n=VAL :a\n=VAL :1\n+SEQ []\n";
    for (int i = 0; i < entries; ++i) {
      input += (i ? ", e" : "e") + std::to_string(i);
      expected += "=VAL :e" + std::to_string(i) + "\n";
    }
    input += "]: v\n";
    expected += "-SEQ\n=VAL :v\n-MAP\n-DOC\n";
    SCOPED_TRACE(entries);
    EXPECT_EQ(dumpEvents(input), "+STR\n" + expected + "-STR\n");
  }
}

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
