// The YAML event stream: inputs and the events they give, in the notation
// of the public YAML test suite.
#include <gtest/gtest.h>

#include <string>

#include "support/yaml_dump.h"

namespace launcher::yaml {
namespace {

// In the events, the sign before a value gives its style: ':' plain, ' and " quoted, '|' literal,
// '>' folded. Line breaks and backslashes inside a value are written as \n and \\, so each event
// stays on one line.
struct Case {
  const char* name;
  std::string input;
  std::string events;  // without the stream's +STR/-STR lines
};

// Compares the whole dump as one string, so a missing, extra or misplaced event fails the row.
// Empty input must give just the two stream lines that are added here.
void expectEvents(const Case& c) {
  EXPECT_EQ(dumpEvents(c.input), "+STR\n" + c.events + "-STR\n") << c.name;
}

// A value or item that is left out still gives an event, an empty plain scalar: "a:\nb:\n" yields
// four values, two of them empty. A trailing comma in a flow sequence adds nothing, so "[a, b,]"
// has two items.
TEST(YamlParser, Collections) {
  // Flow collections carry [] or {} in the dump and block ones do not, which is how the rows tell
  // them apart. A lone pair inside a flow sequence becomes a mapping of its own, so "[a: b, c]"
  // holds a mapping and a scalar.
  const Case cases[] = {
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
  for (const Case& c : cases) expectEvents(c);
}

// "---" and "..." appear in the dump only where the input wrote them. An explicit start without
// content gives a document with an empty scalar, whereas input with no content and no marker gives
// no document at all.
TEST(YamlParser, Documents) {
  // The byte-order mark is a separate literal because a C++ hex escape takes every hex digit that
  // follows, and the "a" of "a: 1" would become part of \xBF.
  const Case cases[] = {
      {"explicit start and end", "---\na: 1\n...\n",
       "+DOC ---\n+MAP\n=VAL :a\n=VAL :1\n-MAP\n-DOC ...\n"},
      {"empty explicit document", "---\n", "+DOC ---\n=VAL :\n-DOC\n"},
      {"two documents", "a\n---\nb\n", "+DOC\n=VAL :a\n-DOC\n+DOC ---\n=VAL :b\n-DOC\n"},
      {"bare document after an end marker", "a\n...\nb\n",
       "+DOC\n=VAL :a\n-DOC ...\n+DOC\n=VAL :b\n-DOC\n"},
      {"root scalar on the marker line", "--- text\n", "+DOC ---\n=VAL :text\n-DOC\n"},
      {"YAML 1.1 directive", "%YAML 1.1\n---\na\n", "+DOC ---\n=VAL :a\n-DOC\n"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "a: 1\n",
       "+DOC\n+MAP\n=VAL :a\n=VAL :1\n-MAP\n-DOC\n"},
  };
  for (const Case& c : cases) expectEvents(c);
}

// When lines are folded, a single break becomes a space and a blank line becomes one newline, so
// "one", "two", blank, "three" reads "one two\nthree". A backslash before the break in double
// quotes drops the break and the next line's indentation but keeps blanks before it: "ab\" and "
// cd" join to "abcd".
TEST(YamlParser, ScalarStyles) {
  // A ':' without a following blank belongs to a plain value, as in "b:c", while " #" ends it.
  // Plain and single-quoted text keep backslashes as they are, and only a doubled quote is special
  // inside single quotes.
  const Case cases[] = {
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
  };
  for (const Case& c : cases) expectEvents(c);
}

TEST(YamlParser, DoubleQuotedEscapes) {
  struct Escape {
    std::string written;
    // The NUL row builds its string with an explicit length, since a literal "\0" would convert to
    // an empty string.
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
    // The stream and document starts come before the scalar and are skipped. The loop also stops
    // on an error, which the assertion after it reports.
    Result<Event> event = parser.next();
    while (event && event->type != EventType::Scalar) event = parser.next();
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a result that holds an event.
    ASSERT_TRUE(event) << e.written << ": " << event.error().text;
    EXPECT_EQ(event->value, e.text) << e.written;
    EXPECT_EQ(event->style, ScalarStyle::DoubleQuoted);
  }
}

// The chomping sign decides about the breaks at the end: none keeps one, '-' drops them all and
// '+' keeps them all, so "x" followed by two blank lines gives three breaks. A last line without a
// break still gets one under clipping.
TEST(YamlParser, BlockScalars) {
  // An indentation indicator fixes how many columns are removed: "|2" over a line with four blanks
  // leaves two in the text. Folding leaves the breaks around more deeply indented lines alone,
  // hence "three\n  more\nend". At the top level a literal may start at column 0, where "# text"
  // is content and not a comment.
  const Case cases[] = {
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
      {"top-level literal at column 0", "--- |\nline\n# text\n",
       "+DOC ---\n=VAL |line\\n# text\\n\n-DOC\n"},
  };
  for (const Case& c : cases) expectEvents(c);
}

// Tags are expected in resolved form: the handle is replaced by its prefix and percent escapes are
// decoded, so !e!x%21 with the prefix tag:example.com,2000: ends in "x!". The dump puts the anchor
// before the tag even where the input has them the other way round.
TEST(YamlParser, AnchorsAliasesAndTags) {
  const Case cases[] = {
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
      {"%TAG overrides the primary handle", "%TAG ! tag:p/\n---\n!x a\n",
       "+DOC ---\n=VAL <tag:p/x> :a\n-DOC\n"},
      {"handles end with their document", "%TAG !e! tag:e/\n--- !e!a 1\n--- !!int 2\n",
       "+DOC ---\n=VAL <tag:e/a> :1\n-DOC\n+DOC ---\n=VAL <tag:yaml.org,2002:int> :2\n-DOC\n"},
  };
  for (const Case& c : cases) expectEvents(c);
}

// Tabs separate tokens and may stand before a comment, also on a line of
// their own after a plain value that the comment then ends.
TEST(YamlParser, TabsOutsideIndentation) {
  // Rows that differ only in where the tab stands share this result, since the tab must leave no
  // trace in the events or the values.
  const std::string oneEntry = "+DOC\n+MAP\n=VAL :a\n=VAL :1\n=VAL :b\n=VAL :2\n-MAP\n-DOC\n";
  // The tab-led lines here hold a comment or nothing. With text after the tab, as in "a: b\n\tc",
  // the same layout is an indentation error, which the error tests cover.
  const Case cases[] = {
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
  for (const Case& c : cases) expectEvents(c);
}

// The eight events are stream start, document start, mapping start, key, value, mapping end,
// document end and stream end, so index 3 is the key and index 4 the quoted value.
TEST(YamlParser, EventDetails) {
  Parser parser("a: 'x'\n");
  std::vector<Event> events;
  for (;;) {
    auto e = parser.next();
    ASSERT_TRUE(e) << e.error().text;
    events.push_back(*e);
    // The stream end is stored before the loop stops. Without this break the loop would not
    // finish, because the parser repeats that event.
    if (e->type == EventType::StreamEnd) break;
  }
  // This must be an ASSERT, since the indexing below relies on the size.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_TRUE(events[1].implicit);   // document start without "---"
  EXPECT_TRUE(events[3].implicit);   // plain untagged key
  EXPECT_FALSE(events[4].implicit);  // quoted value
  // Columns count from zero and the end is exclusive: in "a: 'x'" the opening quote is at column 3
  // and the closing one at 5, so the end is 6.
  EXPECT_EQ(events[4].start.column, 3u);
  EXPECT_EQ(events[4].end.column, 6u);
  EXPECT_EQ(events[4].start.line, 0u);
  // After the end the parser keeps returning StreamEnd.
  auto again = parser.next();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->type, EventType::StreamEnd);
}

}  // namespace
}  // namespace launcher::yaml
