#include "config/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace launcher {
namespace {

TEST(ConfigQuote, EscapesAsDocumented) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", R"("")"},
      {"launcher.yaml", R"("launcher.yaml")"},
      {R"(C:\App\launcher.yaml)", R"("C:\\App\\launcher.yaml")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\0\x01\x1b\x1f\x7f", 5), R"("\x00\x01\x1b\x1f\x7f")"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
       "\"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\""},  // letters
      {"\xe2\x82\xac \xc2\xa7 \xf0\x9f\x98\x80",
       "\"\xe2\x82\xac \xc2\xa7 \xf0\x9f\x98\x80\""},     // symbols
      {"e\xcc\x81", "\"e\xcc\x81\""},                     // combining mark
      {"\xc2\x85", R"("\u0085")"},                        // C1 control
      {"a\xc2\xa0z", R"("a\u00a0z")"},                    // no-break space
      {"\xe2\x80\x83", R"("\u2003")"},                    // em space
      {"\xe2\x80\x8b\xef\xbb\xbf", R"("\u200b\ufeff")"},  // format characters
      {"\xee\x80\x80", R"("\ue000")"},                    // private use
      {"\xf3\xb0\x80\x80", R"("\U000f0000")"},            // private use, plane 15
      {"\xf0\x9f\xbf\xbf", R"("\U0001ffff")"},            // unassigned
      {"\xef\xbf\xbf", R"("\uffff")"},                    // noncharacter
      // Bytes that are not valid UTF-8, one escape per byte.
      {"a\xffz", R"("a\xffz")"},
      {"\xc3", R"("\xc3")"},  // cut short
      {"\xe2\x82", R"("\xe2\x82")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},                  // overlong
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},          // encoded surrogate
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // above U+10FFFF
      {"\x80z", R"("\x80z")"},                        // stray continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.out) << c.out;
}

TEST(ConfigQuote, PrintableRanges) {
  for (char32_t cp :
       {U' ', U'~', U'A', U'\u00e9', U'\u4e2d', U'\U0001F600', U'\u0301', U'\u00a1'}) {
    EXPECT_TRUE(isPrintable(cp)) << std::hex << unsigned(cp);
  }
  for (char32_t cp :
       {U'\0', U'\x7f', char32_t(0x85), char32_t(0xA0), char32_t(0x2028), char32_t(0x200E),
        char32_t(0xD800), char32_t(0xE000), char32_t(0x10FFFF), char32_t(0x110000)}) {
    EXPECT_FALSE(isPrintable(cp)) << std::hex << unsigned(cp);
  }
}

}  // namespace
}  // namespace launcher
