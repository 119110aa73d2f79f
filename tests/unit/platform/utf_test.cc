#include "platform/utf.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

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

}  // namespace
}  // namespace launcher
