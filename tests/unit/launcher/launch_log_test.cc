#include "launcher/launch_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace launcher {
namespace {

using ::testing::ElementsAre;

TEST(LogTimeStamp, IsoFormWithMillisecondsAndOffset) {
  struct Case {
    LocalTime time;
    const char* stamp;
  } cases[] = {
      {{2026, 12, 21, 10, 15, 3, 123, 60}, "2026-12-21T10:15:03.123+01:00"},
      {{2026, 1, 2, 0, 0, 0, 0, 0}, "2026-01-02T00:00:00.000+00:00"},
      {{2027, 7, 9, 23, 59, 59, 999, -210}, "2027-07-09T23:59:59.999-03:30"},
      {{1999, 3, 31, 4, 5, 6, 7, 345}, "1999-03-31T04:05:06.007+05:45"},
      {{2026, 6, 1, 12, 0, 0, 50, -720}, "2026-06-01T12:00:00.050-12:00"},
      {{2026, 6, 1, 12, 0, 0, 50, 840}, "2026-06-01T12:00:00.050+14:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatTimeStamp(c.time), c.stamp) << c.stamp;
}

TEST(LogTimeStamp, OffsetFromOneMomentReadInLocalTimeAndInUtc) {
  struct Case {
    const char* name;
    LocalTime local;
    LocalTime utc;
    int minutes;
  } cases[] = {
      {"UTC", {2026, 12, 21, 10, 15, 3, 123}, {2026, 12, 21, 10, 15, 3, 123}, 0},
      {"half an hour", {2026, 12, 21, 17, 0, 50, 470}, {2026, 12, 21, 11, 30, 50, 470}, 330},
      {"a quarter", {2026, 12, 21, 17, 15, 0, 0}, {2026, 12, 21, 11, 30, 0, 0}, 345},
      {"west, the day before", {2026, 12, 20, 23, 0, 0, 0}, {2026, 12, 21, 8, 30, 0, 0}, -570},
      {"east, the next year", {2027, 1, 1, 5, 0, 0, 0}, {2026, 12, 31, 23, 30, 0, 0}, 330},
      {"west, across a leap day", {2028, 2, 29, 23, 0, 0, 0}, {2028, 3, 1, 10, 0, 0, 0}, -660},
      {"east, to a leap day", {2024, 2, 29, 1, 0, 0, 0}, {2024, 2, 28, 11, 0, 0, 0}, 840},
      {"east, across a month's end", {2026, 5, 1, 0, 30, 0, 0}, {2026, 4, 30, 23, 30, 0, 0}, 60},
  };
  for (const Case& c : cases) EXPECT_EQ(minutesAhead(c.local, c.utc), c.minutes) << c.name;
}

TEST(LogRecord, EachLineEndsInOneLineBreak) {
  const LocalTime t{2026, 12, 21, 10, 15, 3, 123, 60};
  struct Case {
    const char* line;
    const char* record;
  } cases[] = {
      {"read conf C:\\App\\a.yaml\n", "2026-12-21T10:15:03.123+01:00 read conf C:\\App\\a.yaml\n"},
      {"run javaw [-jar b.jar]", "2026-12-21T10:15:03.123+01:00 run javaw [-jar b.jar]\n"},
      {"update clean error x", "2026-12-21T10:15:03.123+01:00 update clean error x\n"},
      {"", "2026-12-21T10:15:03.123+01:00 \n"},
      {"\n", "2026-12-21T10:15:03.123+01:00 \n"},
      {"caf\xC3\xA9\r\n", "2026-12-21T10:15:03.123+01:00 caf\xC3\xA9\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(logRecord(t, c.line), c.record) << c.line;
}

// A clock whose moments are the milliseconds of one second, one more at
// each reading; it counts how often a moment was made local.
struct CountingClock {
  std::uint64_t next = 0;
  int localCalls = 0;
  LogClock clock() {
    return {[this] { return next++; },
            [this](std::uint64_t moment) {
              ++localCalls;
              return LocalTime{2026, 12, 21, 10, 15, 3, static_cast<int>(moment), 60};
            }};
  }
};

TEST(LaunchLog, HoldsLinesWithTheirMomentsUntilOpenedThenWritesEachAsItComes) {
  CountingClock c;
  LaunchLog log(c.clock());
  std::vector<std::string> records;
  log.write("read conf a.yaml\n");
  c.next = 40;                 // the load takes a while
  EXPECT_EQ(c.localCalls, 0);  // no local time is needed before the log is known
  log.open([&records](std::string_view r) { records.emplace_back(r); });
  log.write("run x []");
  EXPECT_THAT(records, ElementsAre("2026-12-21T10:15:03.000+01:00 read conf a.yaml\n",
                                   "2026-12-21T10:15:03.040+01:00 run x []\n"));
}

TEST(LaunchLog, WithoutALogNothingIsKeptOrMadeLocal) {
  CountingClock c;
  LaunchLog log(c.clock());
  log.write("read conf a.yaml\n");
  log.open(nullptr);
  log.write("run x []");
  EXPECT_EQ(c.localCalls, 0);
  std::vector<std::string> records;
  log.open([&records](std::string_view r) { records.emplace_back(r); });  // a later load
  log.write("run y []");
  EXPECT_THAT(records, ElementsAre("2026-12-21T10:15:03.001+01:00 run y []\n"));
}

}  // namespace
}  // namespace launcher
