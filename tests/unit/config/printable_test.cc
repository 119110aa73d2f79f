#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "config/quote.h"
#include "unit/config/printable_ranges.h"

namespace launcher {
namespace {

using testing::kPrintableRanges;

// The compact table in the library says the same as the plain ranges, for
// every code point and for values past the last one.
TEST(ConfigPrintable, AgreesWithTheRangesForEveryCodePoint) {
  std::vector<std::uint32_t> wrong;
  const auto* range = std::begin(kPrintableRanges);
  for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (range != std::end(kPrintableRanges) && cp > range->last) ++range;
    const bool expected = range != std::end(kPrintableRanges) && cp >= range->first;
    if (isPrintable(char32_t(cp)) != expected) wrong.push_back(cp);
  }
  for (std::uint32_t cp : {0x110000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    if (isPrintable(char32_t(cp))) wrong.push_back(cp);
  }
  ASSERT_TRUE(wrong.empty()) << wrong.size() << " code points wrong, the first U+" << std::hex
                             << wrong.front();
}

// The reference itself: ranges in order, apart, inside the code space, so
// that the walk above visits each one.
TEST(ConfigPrintable, RangesAreOrderedAndApart) {
  std::uint32_t end = 0;
  for (const auto& r : kPrintableRanges) {
    EXPECT_LE(r.first, r.last) << std::hex << r.first;
    EXPECT_TRUE(r.first > end || (end == 0 && r.first == 0)) << std::hex << r.first;
    end = r.last + 1;
  }
  EXPECT_LE(end, 0x110000u);
}

}  // namespace
}  // namespace launcher
