// Which handles a child's handle list may name, and how long texts are cut
// for a console.
#include "platform/console_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace launcher {
namespace {

using ::testing::ElementsAre;

void* handleValue(std::uintptr_t value) { return reinterpret_cast<void*>(value); }

TEST(HandleListEntries, ConsolePseudoHandlesStayOut) {
  // Windows 7 hands out console handles such as 3, 7 and 11; kernel handles
  // are multiples of 4. Only values with both low bits set are pseudo-handles.
  for (std::uintptr_t pseudo : {3u, 7u, 11u, 0x10003u}) {
    EXPECT_TRUE(isConsolePseudoHandle(handleValue(pseudo))) << pseudo;
  }
  for (std::uintptr_t real : {0u, 1u, 2u, 4u, 0x44u, 0x7ff0u, 0x10001u, 0x10002u}) {
    EXPECT_FALSE(isConsolePseudoHandle(handleValue(real))) << real;
  }
  EXPECT_FALSE(isConsolePseudoHandle(handleValue(~std::uintptr_t{0} - 3)));

  EXPECT_THAT(
      handleListEntries({handleValue(0x40), handleValue(7), handleValue(0x48), handleValue(11)}),
      ElementsAre(handleValue(0x40), handleValue(0x48)));
  EXPECT_THAT(handleListEntries({handleValue(0x40), handleValue(0x44)}),
              ElementsAre(handleValue(0x40), handleValue(0x44)));
  EXPECT_THAT(handleListEntries({handleValue(3)}), ElementsAre());
  EXPECT_THAT(handleListEntries({}), ElementsAre());
}

// The pieces in order give the text back.
std::u16string joined(const std::vector<std::u16string_view>& pieces) {
  std::u16string out;
  for (std::u16string_view p : pieces) out += p;
  return out;
}

std::vector<std::size_t> sizesOf(const std::vector<std::u16string_view>& pieces) {
  std::vector<std::size_t> sizes;
  for (std::u16string_view p : pieces) sizes.push_back(p.size());
  return sizes;
}

TEST(ConsoleWritePieces, ShortTextsAreOneWrite) {
  EXPECT_THAT(consoleWritePieces(u""), ElementsAre());
  EXPECT_THAT(consoleWritePieces(u"read conf C:\\x.yaml\n"),
              ElementsAre(u"read conf C:\\x.yaml\n"));
  const std::u16string atLimit(kConsoleWriteLimit, u'a');
  EXPECT_THAT(sizesOf(consoleWritePieces(atLimit)), ElementsAre(kConsoleWriteLimit));
  // A pair that ends exactly at the limit is not cut: the text fits.
  const std::u16string pairAtEnd = std::u16string(kConsoleWriteLimit - 2, u'a') + u"\U0001F600";
  EXPECT_THAT(sizesOf(consoleWritePieces(pairAtEnd)), ElementsAre(kConsoleWriteLimit));
}

TEST(ConsoleWritePieces, LongTextsAreCutAtTheLimitButNotInsideAPair) {
  const std::size_t n = kConsoleWriteLimit;
  const std::u16string smile = u"\U0001F600";  // a surrogate pair
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<std::size_t> sizes;
  } cases[] = {
      {"one unit over", std::u16string(n + 1, u'a'), {n, 1}},
      {"1 MiB listing", std::u16string(1 << 20, u'x'), std::vector<std::size_t>(128, n)},
      {"pair across the cut", std::u16string(n - 1, u'a') + smile + u"b", {n - 1, 3}},
      {"pair just before the cut", std::u16string(n - 2, u'a') + smile + u"b", {n, 1}},
      {"pair just after the cut", std::u16string(n, u'a') + smile, {n, 2}},
      {"pairs only",
       [&] {
         std::u16string s;
         for (std::size_t i = 0; i < n; ++i) s += smile;
         return s;
       }(),
       {n, n}},
      {"pairs after one unit",
       [&] {
         std::u16string s = u"a";
         for (std::size_t i = 0; i < n; ++i) s += smile;
         return s;
       }(),
       {n - 1, n, 2}},
      // Lone halves are no pair: nothing to keep together.
      {"lone high half at the cut", std::u16string(n - 1, u'a') + u'\xD83D' + u"bc", {n, 2}},
      {"low half first at the cut", std::u16string(n - 1, u'a') + u'\xDE00' + u'\xD83D', {n, 1}},
  };
  for (const Case& c : cases) {
    const std::vector<std::u16string_view> pieces = consoleWritePieces(c.text);
    EXPECT_EQ(sizesOf(pieces), c.sizes) << c.name;
    EXPECT_EQ(joined(pieces), c.text) << c.name;
  }
}

}  // namespace
}  // namespace launcher
