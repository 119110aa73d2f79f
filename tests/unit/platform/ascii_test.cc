#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace launcher {
namespace {

// Only A-Z and a-z change: the neighbours of both ranges ('@' '[' '`' '{')
// and the bytes of UTF-8 sequences stay.
TEST(AsciiCase, CopiesFoldOnlyAsciiLetters) {
  struct Case {
    std::string in;
    std::string lower;
    std::string upper;
  };
  const Case cases[] = {
      {"", "", ""},
      {"PATHEXT", "pathext", "PATHEXT"},
      {"SystemRoot", "systemroot", "SYSTEMROOT"},
      {"@AZ[`az{", "@az[`az{", "@AZ[`AZ{"},
      {"C:\\Src\\.EXE", "c:\\src\\.exe", "C:\\SRC\\.EXE"},
      {"\xc3\x89t\xc3\xa9", "\xc3\x89t\xc3\xa9", "\xc3\x89T\xc3\xa9"},  // "Été": É and é stay
      {std::string("a\0B", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(asciiLowerCopy(c.in), c.lower) << "input: " << c.in;
    EXPECT_EQ(asciiUpperCopy(c.in), c.upper) << "input: " << c.in;
  }
}

TEST(AsciiCase, EveryByteFoldsByTheAsciiRule) {
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    const bool upper = i >= 'A' && i <= 'Z';
    const bool lower = i >= 'a' && i <= 'z';
    EXPECT_EQ(asciiLower(c), upper ? static_cast<char>(i + 32) : c) << i;
    EXPECT_EQ(asciiUpper(c), lower ? static_cast<char>(i - 32) : c) << i;
    EXPECT_EQ(isAsciiLetter(c), upper || lower) << i;
  }
}

TEST(AsciiCase, ComparisonsIgnoreOnlyTheCaseOfAsciiLetters) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {"C:\\src", "c:\\SRC", true},
      {"C:\\src", "C:\\src2", false},
      {"C:\\src2", "C:\\src", false},
      {"@", "`", false},  // one bit apart, but not letters
      {"[", "{", false},
      {"\xc3\x89", "\xc3\xa9", false},  // É and é: not ASCII
      {"a", "b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equalsIgnoreAsciiCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  }
}

TEST(AsciiCase, PrefixComparison) {
  EXPECT_TRUE(startsWithIgnoreAsciiCase("C:\\Src\\new", "c:\\src\\"));
  EXPECT_TRUE(startsWithIgnoreAsciiCase("C:\\src", ""));
  EXPECT_TRUE(startsWithIgnoreAsciiCase("C:\\src", "c:\\SRC"));
  EXPECT_FALSE(startsWithIgnoreAsciiCase("C:\\sr", "C:\\src"));
  EXPECT_FALSE(startsWithIgnoreAsciiCase("C:\\srcx", "C:\\src\\"));
}

TEST(AsciiCase, SuffixComparison) {
  EXPECT_TRUE(endsWithIgnoreAsciiCase("App-Console.EXE", "-console.exe"));
  EXPECT_TRUE(endsWithIgnoreAsciiCase("app.exe", ""));
  EXPECT_TRUE(endsWithIgnoreAsciiCase(".exe", ".EXE"));
  EXPECT_FALSE(endsWithIgnoreAsciiCase("exe", ".exe"));
  EXPECT_FALSE(endsWithIgnoreAsciiCase("app.exe.bak", ".exe"));
}

}  // namespace
}  // namespace launcher
