#include "platform/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace launcher {
namespace {

TEST(Utf8Codec, DecodesEachLength) {
  struct Case {
    std::string bytes;
    char32_t cp;
  } cases[] = {
      {"A", U'A'},
      {std::string(1, '\0'), 0},
      {"\x7F", 0x7F},
      {"\xC2\x80", 0x80},
      {"\xDF\xBF", 0x7FF},
      {"\xE0\xA0\x80", 0x800},
      {"\xED\x9F\xBF", 0xD7FF},
      {"\xEE\x80\x80", 0xE000},
      {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const Case& c : cases) {
    // Alone, and in the middle of other text.
    for (const std::string& text : {c.bytes, "ab" + c.bytes + "z"}) {
      const std::size_t pos = text.size() == c.bytes.size() ? 0 : 2;
      const Utf8Decoded d = decodeUtf8(text, pos);
      EXPECT_EQ(d.problem, Utf8Problem::None) << text;
      EXPECT_EQ(d.cp, c.cp) << text;
      EXPECT_EQ(d.length, c.bytes.size()) << text;
    }
  }
}

// The problem follows the bit pattern of the lead byte; the length is the
// maximal ill-formed part: what a well-formed sequence could begin with.
TEST(Utf8Codec, ProblemsAndTheirLength) {
  struct Case {
    std::string bytes;
    Utf8Problem problem;
    std::size_t length;
  } cases[] = {
      {"\x80", Utf8Problem::InvalidLead, 1},
      {"\xBF\x80", Utf8Problem::InvalidLead, 1},
      {"\xF8\x88\x80\x80\x80", Utf8Problem::InvalidLead, 1},
      {"\xFF", Utf8Problem::InvalidLead, 1},
      {"\xC3"
       "A",
       Utf8Problem::InvalidTrailing, 1},
      {"\xE2\x82"
       "A",
       Utf8Problem::InvalidTrailing, 2},
      {"\xF0\x9F\x98"
       "A",
       Utf8Problem::InvalidTrailing, 3},
      {"\xE0\x80"
       "A",
       Utf8Problem::InvalidTrailing, 1},  // E0 80 begins no well-formed sequence
      // A wrong byte that is there is reported before the missing end.
      {"\xE2"
       "A",
       Utf8Problem::InvalidTrailing, 1},
      {"\xC3", Utf8Problem::Incomplete, 1},
      {"\xE2\x82", Utf8Problem::Incomplete, 2},
      {"\xF0\x9F\x98", Utf8Problem::Incomplete, 3},
      {"\xC0", Utf8Problem::Incomplete, 1},
      {"\xED\xA0", Utf8Problem::Incomplete, 1},
      {"\xC0\x80", Utf8Problem::Overlong, 1},
      {"\xC1\xBF", Utf8Problem::Overlong, 1},
      {"\xE0\x80\xAF", Utf8Problem::Overlong, 1},
      {"\xE0\x9F\xBF", Utf8Problem::Overlong, 1},
      {"\xF0\x8F\xBF\xBF", Utf8Problem::Overlong, 1},
      {"\xED\xA0\x80", Utf8Problem::InvalidCodePoint, 1},
      {"\xED\xBF\xBF", Utf8Problem::InvalidCodePoint, 1},
      {"\xF4\x90\x80\x80", Utf8Problem::InvalidCodePoint, 1},
      {"\xF5\x80\x80\x80", Utf8Problem::InvalidCodePoint, 1},
      {"\xF7\xBF\xBF\xBF", Utf8Problem::InvalidCodePoint, 1},
  };
  for (const Case& c : cases) {
    const Utf8Decoded d = decodeUtf8(c.bytes, 0);
    EXPECT_EQ(d.problem, c.problem) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(d.length, c.length) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(d.cp, 0u) << ::testing::PrintToString(c.bytes);
  }
}

TEST(Utf8Codec, EncodesEachLength) {
  struct Case {
    char32_t cp;
    std::string bytes;
  } cases[] = {
      {0, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    appendUtf8(out, c.cp);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<std::uint32_t>(c.cp);
  }
}

TEST(Utf8Codec, EveryScalarValueRoundTrips) {
  std::string text;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    text.clear();
    appendUtf8(text, cp);
    const Utf8Decoded d = decodeUtf8(text, 0);
    if (d.problem != Utf8Problem::None || d.cp != cp || d.length != text.size()) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(cp);
      return;
    }
  }
}

TEST(Utf, Utf16ToUtf8) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"C:\\\u00e9", "C:\\\xc3\xa9"},
      {u"\u20ac", "\xe2\x82\xac"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xef\xbf\xbdx"},  // lone high
      {u"x" + std::u16string(1, char16_t(0xDC00)), "x\xef\xbf\xbd"},  // lone low
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16ToUtf8(c.in), c.out);
}

TEST(Utf, Utf8ToUtf16) {
  EXPECT_EQ(utf8ToUtf16("abc"), u"abc");
  EXPECT_EQ(utf8ToUtf16("\xc3\xa9\xe2\x82\xac"), u"\u00e9\u20ac");
  EXPECT_EQ(utf8ToUtf16("\xf0\x9f\x98\x80"), u"\U0001F600");
  EXPECT_EQ(utf8ToUtf16("a\xffz"), u"a\uFFFDz");
  EXPECT_EQ(utf8ToUtf16("a\xe2\x82"), u"a\uFFFD");                // truncated
  EXPECT_EQ(utf8ToUtf16("\xed\xa0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  EXPECT_EQ(utf8ToUtf16("\xc0\xaf"), u"\uFFFD\uFFFD");            // overlong
}

// One replacement for each maximal ill-formed part, the bytes after it
// decoded afresh.
TEST(Utf, Utf8ToUtf16ReplacesMaximalParts) {
  EXPECT_EQ(utf8ToUtf16("\xe2\x82z"), u"\uFFFDz");
  EXPECT_EQ(utf8ToUtf16("\xf0\x9f\x98z"), u"\uFFFDz");
  EXPECT_EQ(utf8ToUtf16("\xe0\x80z"), u"\uFFFD\uFFFDz");
  EXPECT_EQ(utf8ToUtf16("\xf5\x80\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(utf8ToUtf16("\xf4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(utf8ToUtf16("\xc3\xc3\xa9"), u"\uFFFD\u00e9");
}

}  // namespace
}  // namespace launcher
