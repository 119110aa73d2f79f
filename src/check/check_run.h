// The configuration check as a command: "<program> CONF" reads the
// configuration as the launcher does and reports what a launch would do,
// starting nothing and changing no file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_report.h"
#include "config/appconf.h"
#include "phase/phase.h"
#include "platform/error.h"

namespace launcher {

// The statuses the check ends with.
inline constexpr int kCheckPassed = 0;  // the launch would start a program (or may)
inline constexpr int kCheckFailed = 1;  // the configuration is refused, or nothing would start
inline constexpr int kCheckUsage = 2;   // not exactly one argument

// What the check reads from the system it runs on.
struct CheckSystem {
  std::function<Result<AppConf>(const std::string& confPath)> readConf;
  CheckProbes probes;
};

// Runs the check for the split command line `argv` (program name first).
// Without exactly one argument it writes the usage text through `err` and
// returns kCheckUsage. Otherwise it writes, through `out`, the launcher's
// "read conf" line and then either the launcher's line for a configuration
// that cannot be loaded (kCheckFailed) or the report, a line each
// (kCheckFailed when no program would be started, else kCheckPassed).
int runCheck(const std::vector<std::string>& argv, const CheckSystem& system, const LineWriter& out,
             const LineWriter& err);

// The usage text, naming the program by the last element of `programPath`.
std::string usageText(std::string_view programPath);

}  // namespace launcher
