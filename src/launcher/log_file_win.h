// The launch log on Windows: the local clock and the log file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/launch_log.h"

namespace launcher {

// The size at which a log file is renamed to "<file>.1" before the next
// record is written (an older "<file>.1" is replaced).
inline constexpr std::uint64_t kLogFileRotationSize = 1024 * 1024;

// The system clock (UTC, in 100-nanosecond units), and a moment of it in
// local time with the offset of the time zone in force then.
LogClock systemLogClock();

// The sink that appends records to the log file `configured` names, after
// its %NAME% environment references are expanded; empty when `configured`
// is empty. Each record is one append write; the size check, the rotation
// and the write happen under a named mutex of the file's full path, so that
// launches side by side neither interleave nor lose a record. The file and
// its missing folders are created; a record that cannot be written is lost
// without a word.
LaunchLog::Sink logFileSink(std::string_view configured);

}  // namespace launcher
