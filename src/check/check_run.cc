#include "check/check_run.h"

namespace launcher {

std::string usageText(std::string_view programPath) {
  const std::size_t cut = programPath.find_last_of("\\/");
  std::string_view name = cut == std::string_view::npos ? programPath : programPath.substr(cut + 1);
  if (name.empty()) name = "launcher-check";
  std::string text = "usage: ";
  text.append(name).append(
      " CONF\n"
      "Reads the launcher configuration file CONF as the launcher does and writes what a launch\n"
      "would do, one fact a line. Starts nothing and changes no file.\n"
      "Status: 0 when a program would be started (or the lookup is not possible on this system),\n"
      "1 when the configuration is refused or no program would be started, 2 for this usage.\n");
  return text;
}

int runCheck(const std::vector<std::string>& argv, const CheckSystem& system, const LineWriter& out,
             const LineWriter& err) {
  if (argv.size() != 2) {
    err(usageText(argv.empty() ? std::string_view() : std::string_view(argv[0])));
    return kCheckUsage;
  }
  const std::string& confPath = argv[1];
  out("read conf " + confPath + "\n");
  const Result<AppConf> conf = system.readConf(confPath);
  if (!conf) {
    out(conf.error().text + "\n");
    return kCheckFailed;
  }
  const CheckReport report = checkReport(*conf, system.probes);
  for (const std::string& line : report.lines) out(line + "\n");
  return report.startsNothing ? kCheckFailed : kCheckPassed;
}

}  // namespace launcher
