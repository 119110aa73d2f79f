#include "check/check_report.h"

#include "config/quote.h"
#include "platform/utf.h"
#include "start/java_args.h"
#include "start/quote_command_line.h"
#include "update/update_dir.h"

namespace launcher {
namespace {

bool readsPlainly(std::string_view text) {
  if (text.front() == ' ' || text.back() == ' ') return false;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Decoded d = decodeUtf8(text, pos);
    if (d.problem != Utf8Problem::None || !isPrintable(d.cp)) return false;
    pos += d.length;
  }
  return true;
}

void reportUpdate(const AppConf& conf, const CheckProbes& probes, std::vector<std::string>& out) {
  if (!conf.Update.RollUpdate) {
    out.push_back("update: none (rollUpdate is false)");
    return;
  }
  const std::string updateDir = joinUpdateDir(conf.BaseDir);
  const std::string target = conf.BaseDir.empty() ? "the current directory" : conf.BaseDir;
  out.push_back("update: from " + updateDir + " over " + target +
                (conf.Update.CleanAfterUpdate ? ", then the folder removed"
                                              : ", the folder kept (cleanAfterUpdate is false)"));
  if (!probes.updateFolder) {
    out.push_back("update folder: not looked at on this system");
    return;
  }
  // The same decision as the roll's: only a folder that does not exist
  // skips the update; any other failure of the query is met again by the
  // copy, which then fails.
  const Result<PathInfo> info = probes.updateFolder(updateDir);
  if (!info) {
    out.push_back(isNotExist(info.error())
                      ? "update folder: doesn't exist, the update would be skipped"
                      : "update folder: cannot be queried, the roll would fail: " +
                            info.error().text);
  } else if (!info->isDir()) {
    out.push_back("update folder: is a file, the roll would fail: source is not a directory");
  } else {
    out.push_back("update folder: exists, would be rolled in");
  }
}

// What each Java argument stands for, in the order of javaArguments.
std::vector<std::string> argumentRoles(const AppConf& conf) {
  const TavoApplicationSection& app = conf.TavoApplication;
  std::vector<std::string> roles;
  for (std::size_t i = 1; i <= app.JvmOpts.size(); ++i) {
    roles.push_back("jvmOpts " + std::to_string(i));
  }
  roles.insert(roles.end(),
               {"", "platformBootstrap", "baseDir", "platformUpdateUrl", "applicationUpdateUrl"});
  for (std::size_t i = 1; i <= app.ApplicationArguments.size(); ++i) {
    roles.push_back("applicationArguments " + std::to_string(i));
  }
  return roles;
}

}  // namespace

std::string describeValue(std::string_view label, std::string_view text) {
  std::string line(label);
  if (text.empty()) return line + " is empty";
  if (readsPlainly(text)) return line.append(": ").append(text);
  return line + ", quoted: " + quote(text);
}

CheckReport checkReport(const AppConf& conf, const CheckProbes& probes) {
  CheckReport report;
  std::vector<std::string>& lines = report.lines;
  reportUpdate(conf, probes, lines);

  const std::string& program = conf.TavoApplication.JavaExecutable;
  lines.push_back(describeValue("program", program));
  const std::vector<std::string> args = javaArguments(conf);
  const std::vector<std::string> roles = argumentRoles(conf);
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string label = "argument " + std::to_string(i + 1);
    if (!roles[i].empty()) label += " (" + roles[i] + ")";
    lines.push_back(describeValue(label, args[i]));
  }
  lines.push_back("command line: " + quoteCommandLine(program, args));

  const ProgramVerdict verdict =
      probes.program ? probes.program(conf) : ProgramVerdict{ProgramVerdict::Kind::NotLookedUp, {}};
  switch (verdict.kind) {
    case ProgramVerdict::Kind::Found:
      lines.push_back("program file: " + verdict.text);
      break;
    case ProgramVerdict::Kind::NotStarted:
      lines.push_back("no program would be started: " + verdict.text);
      report.startsNothing = true;
      break;
    case ProgramVerdict::Kind::NotLookedUp:
      lines.push_back("program file: not looked up on this system");
      break;
  }
  return report;
}

}  // namespace launcher
