#include "check/check_run.h"

#include "platform/winpath.h"

namespace launcher {

std::string usageText(std::string_view programPath) {
  std::string_view name = windowsLastElement(programPath);
  if (name.empty()) name = "launcher-check";
  std::string text = "usage: ";
  text.append(name).append(
      " [--strict] CONF\n"
      "Reads the launcher configuration file CONF as the launcher does and writes what a launch\n"
      "would do, one fact a line, and a warning line for each likely mistake.\n"
      "Starts nothing and changes no file.\n"
      "Status: 0 when a program would be started (or the lookup is not possible on this system),\n"
      "1 when the configuration is refused or no program would be started, or with --strict\n"
      "when there is a warning, 2 for this usage.\n");
  return text;
}

int runCheck(const std::vector<std::string>& argv, const CheckSystem& system, const LineWriter& out,
             const LineWriter& err) {
  const bool strict = argv.size() == 3 && argv[1] == "--strict";
  if (argv.size() != 2 && !strict) {
    err(usageText(argv.empty() ? std::string_view() : std::string_view(argv[0])));
    return kCheckUsage;
  }
  const std::string& confPath = argv.back();
  out("read conf " + confPath + "\n");
  const Result<AppConf> conf = system.readConf(confPath);
  if (!conf) {
    out(conf.error().text + "\n");
    return kCheckFailed;
  }
  const CheckReport report = checkReport(*conf, system.probes);
  for (const std::string& line : report.lines) out(line + "\n");
  const CheckNotes notes = checkNotes(confPath, *conf, system.notes);
  for (const std::string& line : notes.facts) out(line + "\n");
  for (const std::string& line : notes.warnings) out(line + "\n");
  const bool warned = strict && !notes.warnings.empty();
  return report.startsNothing || warned ? kCheckFailed : kCheckPassed;
}

}  // namespace launcher
