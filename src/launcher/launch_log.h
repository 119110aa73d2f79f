// The launch's lines in the log file that the configuration names: each
// line a record of its own, after a local time stamp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace launcher {

// A moment in local time, and how far local time is ahead of UTC then.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int offsetMinutes = 0;  // local time minus UTC
};

// How many minutes the calendar time `local` is ahead of `utc` (their
// offsets are not looked at): the offset of a time zone, from one moment
// read both ways.
int minutesAhead(const LocalTime& local, const LocalTime& utc);

// ISO 8601 with milliseconds and offset: "2026-12-21T10:15:03.123+01:00"
// ("+00:00" for UTC, "-03:30" west of it).
std::string formatTimeStamp(const LocalTime& time);

// One record of the log: the stamp, a blank, the line, and a line break
// when the line does not end in one.
std::string logRecord(const LocalTime& time, std::string_view line);

// Where the log's time stamps come from: the moment a line is written,
// cheap to take for every line, and that moment in local time, taken only
// for lines that go to a log.
struct LogClock {
  std::function<std::uint64_t()> now;
  std::function<LocalTime(std::uint64_t moment)> local;
};

// The log of one launch. Lines come before the configuration says whether
// there is a log and where, so they are held, with the moment each was
// written, until the log is opened, or dropped when it never is.
class LaunchLog {
 public:
  // Appends one record; a record that cannot be written is lost, and
  // nothing else changes.
  using Sink = std::function<void(std::string_view record)>;

  explicit LaunchLog(LogClock clock) : clock_(std::move(clock)) {}

  // One line of the launch, as written to standard output.
  void write(std::string_view line);
  // From now on every line goes to `sink`, the held ones first; an empty
  // sink (no log configured) drops them and every later line.
  void open(Sink sink);

 private:
  struct Held {
    std::uint64_t moment;
    std::string line;
  };

  LogClock clock_;
  Sink sink_;
  bool opened_ = false;
  std::vector<Held> held_;
};

}  // namespace launcher
