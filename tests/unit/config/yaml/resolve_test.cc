#include "config/yaml/resolve.h"

#include <gtest/gtest.h>

#include <string>

namespace launcher::yaml {
namespace {

TEST(YamlResolve, PlainScalars) {
  struct Case {
    const char* text;
    std::string_view tag;
  } cases[] = {
      {"", kNullTag},
      {"~", kNullTag},
      {"null", kNullTag},
      {"Null", kNullTag},
      {"NULL", kNullTag},
      {"nULL", kStrTag},
      {"nul", kStrTag},
      {"nulL", kStrTag},
      {"nulls", kStrTag},
      {"~~", kStrTag},
      {"n", kStrTag},
      {"true", kBoolTag},
      {"True", kBoolTag},
      {"TRUE", kBoolTag},
      {"false", kBoolTag},
      {"False", kBoolTag},
      {"FALSE", kBoolTag},
      {"tRUE", kStrTag},
      {"yes", kStrTag},
      {"on", kStrTag},
      {"y", kStrTag},
      {"off", kStrTag},  // 1.1 words: text
      {".inf", kFloatTag},
      {"-.Inf", kFloatTag},
      {"+.INF", kFloatTag},
      {".nan", kFloatTag},
      {".NaN", kFloatTag},
      {".NAN", kFloatTag},
      {"+.nan", kStrTag},
      {".iNf", kStrTag},
      {"<<", kMergeTag},
      {"<<<", kStrTag},
      {"< <", kStrTag},
      // Timestamps.
      {"2001-12-14", kTimestampTag},
      {"2001-1-2", kTimestampTag},
      {"2001-12-14 21:59:43", kTimestampTag},
      {"2001-12-14 1:2:3.5", kTimestampTag},
      {"2001-12-14T21:59:43.10Z", kTimestampTag},
      {"2001-12-14t21:59:43-05:00", kTimestampTag},
      {"2000-02-29", kTimestampTag},
      {"1900-02-29", kStrTag},
      {"2001-13-01", kStrTag},
      {"2001-12-32", kStrTag},
      {"2001-12-14T21:59:43", kStrTag},
      {"2001-12-14 24:00:00", kStrTag},
      {"2001-012-14", kStrTag},
      {"2001-12-14T1:2:3+24:00", kTimestampTag},
      {"2001-12-14T1:2:3+25:00", kStrTag},
      {"2001-12-14T1:2:3+1:00", kStrTag},
      {"2001-12-14T1:2:3.Z", kStrTag},
      {"2001-12-14 1:2:3Z", kStrTag},
      {"12001-12-14", kStrTag},
      {"2001-12-14x", kStrTag},
      {"2001-12", kStrTag},
      // Integers.
      {"0", kIntTag},
      {"8080", kIntTag},
      {"-17", kIntTag},
      {"+17", kIntTag},
      {"1_000", kIntTag},
      {"0x1F", kIntTag},
      {"0x_1f", kIntTag},
      {"-0x1F", kIntTag},
      {"0o17", kIntTag},
      {"017", kIntTag},
      {"0b101", kIntTag},
      {"-0b101", kIntTag},
      {"9223372036854775807", kIntTag},
      {"-9223372036854775808", kIntTag},
      {"18446744073709551615", kIntTag},
      {"0xFFFFFFFFFFFFFFFF", kIntTag},
      // Out of 64 bits, or not an integer: a float where the digits allow it.
      {"18446744073709551616", kFloatTag},
      {"-9223372036854775809", kFloatTag},
      {"+9223372036854775808", kFloatTag},
      {"0x10000000000000000", kStrTag},
      {"08", kFloatTag},
      {"0o8", kStrTag},
      {"0b2", kStrTag},
      {"0x", kStrTag},
      {"0xG", kStrTag},
      // Floats.
      {"1.5", kFloatTag},
      {"-1.5e3", kFloatTag},
      {"1.", kFloatTag},
      {"1e5", kFloatTag},
      {"+.5", kFloatTag},
      {"1_0.5", kFloatTag},
      {".5", kFloatTag},
      {".5e-3", kFloatTag},
      {".5_5", kFloatTag},
      {"._5", kStrTag},
      {".", kStrTag},
      {".e5", kStrTag},
      {"1e", kStrTag},
      {"1.2.3", kStrTag},
      {"1e5.0", kStrTag},
      // Texts.
      {"C:\\App", kStrTag},
      {"-Xmx1g", kStrTag},
      {"+", kStrTag},
      {"-", kStrTag},
      {"_1", kStrTag},
      {"1 2", kStrTag},
      {"0x1F ", kStrTag},
      {"http://x:8080", kStrTag},
  };
  for (const auto& c : cases) EXPECT_EQ(resolvePlain(c.text), c.tag) << '"' << c.text << '"';
  // With an explicit tag other than !!timestamp, dates are not tried.
  EXPECT_EQ(resolvePlain("2001-12-14", false), kStrTag);
}

TEST(YamlResolve, Base64) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: invalid
  } cases[] = {
      {"", ""},
      {"SGVsbG8=", "Hello"},
      {"SGVsbG8h", "Hello!"},
      {"SGVsbA==", "Hell"},
      {"SGVs\nbG8=\n", "Hello"},
      {"SGVs\r\nbG8h", "Hello!"},
      {"SGVsbG8", nullptr},
      {"SGVsbG8==", nullptr},
      {"SG=sbG8h", nullptr},
      {"SGVs bG8h", nullptr},
      {"SGVs-G8h", nullptr},
      {"S===", nullptr},
      {"====", nullptr},
      {"SGVsbG8=SGVs", nullptr},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& c : cases) {
    auto got = decodeBase64(c.in);
    if (c.out == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.in;
    } else {
      ASSERT_TRUE(got.has_value()) << c.in;
      EXPECT_EQ(*got, c.out) << c.in;
    }
  }
}

}  // namespace
}  // namespace launcher::yaml
