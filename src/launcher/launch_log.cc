#include "launcher/launch_log.h"

#include <cstdint>
#include <cstdlib>

namespace launcher {
namespace {

// `value` as `width` decimal digits, zeros in front.
void appendDigits(std::string& out, int value, int width) {
  std::string digits(static_cast<std::size_t>(width), '0');
  for (std::size_t i = digits.size(); i > 0 && value > 0; value /= 10) {
    digits[--i] = static_cast<char>('0' + value % 10);
  }
  out += digits;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian
// calendar.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const int shifted = month > 2 ? month - 3 : month + 9;
  const std::int64_t dayOfYear = (153 * shifted + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::int64_t minutesSinceEpoch(const LocalTime& t) {
  return (daysFromCivil(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute;
}

}  // namespace

int minutesAhead(const LocalTime& local, const LocalTime& utc) {
  // Seconds and milliseconds are the same in both readings of one moment.
  return static_cast<int>(minutesSinceEpoch(local) - minutesSinceEpoch(utc));
}

std::string formatTimeStamp(const LocalTime& time) {
  const int offset = std::abs(time.offsetMinutes);
  const struct {
    char before;
    int value;
    int width;
  } fields[] = {
      {'\0', time.year, 4},       {'-', time.month, 2},
      {'-', time.day, 2},         {'T', time.hour, 2},
      {':', time.minute, 2},      {':', time.second, 2},
      {'.', time.millisecond, 3}, {time.offsetMinutes < 0 ? '-' : '+', offset / 60, 2},
      {':', offset % 60, 2},
  };
  std::string out;
  for (const auto& field : fields) {
    if (field.before != '\0') out += field.before;
    appendDigits(out, field.value, field.width);
  }
  return out;
}

std::string logRecord(const LocalTime& time, std::string_view line) {
  std::string record = formatTimeStamp(time);
  record += ' ';
  record += line;
  if (line.empty() || line.back() != '\n') record += '\n';
  return record;
}

void LaunchLog::write(std::string_view line) {
  if (sink_) {
    sink_(logRecord(clock_.local(clock_.now()), line));
  } else if (!opened_) {
    held_.push_back({clock_.now(), std::string(line)});
  }
}

void LaunchLog::open(Sink sink) {
  opened_ = true;
  sink_ = std::move(sink);
  if (sink_) {
    for (const Held& held : held_) sink_(logRecord(clock_.local(held.moment), held.line));
  }
  held_.clear();
}

}  // namespace launcher
