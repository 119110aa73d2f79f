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

// The files that a roll would meet in use now, and what that would do.
void reportFilesInUse(const AppConf& conf, const CheckProbes& probes, const std::string& updateDir,
                      std::vector<std::string>& out) {
  if (!probes.filesInUse) return;
  const std::vector<FileInUse> busy = probes.filesInUse(updateDir, conf.BaseDir);
  if (busy.empty()) return;
  for (const FileInUse& file : busy) {
    const Error& e = file.error;
    out.push_back("update file in use: " + file.path + ": " +
                  (e.wrapped ? e.wrapped->text : e.text));
  }
  out.push_back(conf.Update.DeferWhileInUse
                    ? "update files in use: the update would be left for a later start"
                    : "update files in use: the roll would fail at the first of them");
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
  if (conf.Update.DeferWhileInUse) {
    out.push_back(
        "update: left for a later start while a file it replaces is in use "
        "(deferWhileInUse)");
  }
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
    reportFilesInUse(conf, probes, updateDir, out);
  }
}

// The restart status, shown as the launcher compares it: all 32 bits, and
// the negative number that Java's exit gives for the same bits.
void reportRestart(const AppConf& conf, std::vector<std::string>& out) {
  const std::uint32_t code = conf.Update.RestartExitCode;
  if (code == 0) return;
  std::string status = std::to_string(code);
  if (code > 0x7FFFFFFFu) status += " (" + std::to_string(static_cast<std::int32_t>(code)) + ")";
  out.push_back("restart: when Java ends with status " + status +
                ", the whole launch runs again (restartExitCode)");
}

// The user options file's lines: where it is and what it gives. Its options
// show among the arguments.
void reportUserOptions(const AppConf& conf, const CheckProbes& probes,
                       std::vector<UserOption>& options, std::vector<std::string>& out) {
  const std::string& configured = conf.TavoApplication.UserOptionsFile;
  if (configured.empty()) return;
  if (!probes.userOptions) {
    out.push_back(describeValue("user options file", configured));
    out.push_back("user options file: not read on this system");
    return;
  }
  UserOptions read = probes.userOptions(conf);
  out.push_back(describeValue("user options file", read.path));
  switch (read.outcome) {
    case UserOptions::Outcome::Missing:
      out.push_back("user options file: doesn't exist, adds no option");
      break;
    case UserOptions::Outcome::Unusable:
      out.push_back(userOptionsIgnoredLine(read));
      break;
    case UserOptions::Outcome::Read:
    case UserOptions::Outcome::NotConfigured:
      out.push_back("user options file: " + std::to_string(read.options.size()) +
                    (read.options.size() == 1 ? " option" : " options"));
      options = std::move(read.options);
      break;
  }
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
  reportRestart(conf, lines);

  const std::string& program = conf.TavoApplication.JavaExecutable;
  lines.push_back(describeValue("program", program));
  std::vector<UserOption> userOptions;
  reportUserOptions(conf, probes, userOptions, lines);
  // A check has no arguments of its own to forward: the list shows where a
  // launch's would go.
  const std::vector<JavaArgument> args = composeJavaArguments(conf, userOptions, {});
  for (std::size_t i = 0; i < args.size(); ++i) {
    lines.push_back(describeValue(argumentLabel(i, args[i]), args[i].text));
  }
  if (conf.TavoApplication.ForwardArguments) {
    lines.push_back(
        "forwarded arguments: the launcher's arguments after the configuration path, "
        "after argument " +
        std::to_string(args.size()));
  }

  const ProgramVerdict verdict = probes.program
                                     ? probes.program(conf, args)
                                     : ProgramVerdict{ProgramVerdict::Kind::NotLookedUp, {}};
  const bool planned = verdict.kind == ProgramVerdict::Kind::Found && !verdict.commandLine.empty();
  lines.push_back("command line: " +
                  (planned ? verdict.commandLine : quoteCommandLine(program, argumentTexts(args))));

  switch (verdict.kind) {
    case ProgramVerdict::Kind::Found:
      lines.push_back("program file: " + verdict.text +
                      (verdict.runBy.empty() ? "" : ", a batch program run by " + verdict.runBy));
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
