#include "launcher/launch_log.h"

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

}  // namespace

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
