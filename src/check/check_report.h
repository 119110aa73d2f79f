// The configuration check's report: what a launch with a loaded
// configuration would do, one fact a line, without doing any of it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "check/program_verdict.h"
#include "config/appconf.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "start/java_args.h"
#include "start/user_options.h"
#include "update/copy_tree.h"

namespace launcher {

// What the report asks the system it runs on. A query left empty is one
// this system cannot answer, and the report says so.
struct CheckProbes {
  // The update folder's metadata, links followed, by a query that changes
  // nothing.
  std::function<Result<PathInfo>(const std::string& path)> updateFolder;
  // The user options file that the configuration names, read by a query
  // that changes nothing.
  std::function<UserOptions(const AppConf&)> userOptions;
  // What the start would find for the configuration and its arguments.
  std::function<ProgramVerdict(const AppConf&, const std::vector<JavaArgument>&)> program;
  // The files of the base directory that a roll of the update folder would
  // replace and that another process has open right now, by a look that
  // changes nothing.
  std::function<std::vector<FileInUse>(const std::string& updateDir, const std::string& baseDir)>
      filesInUse;
};

struct CheckReport {
  std::vector<std::string> lines;  // each without its line break
  bool startsNothing = false;      // no program would be started
};

// The report for `conf`: the update roll (from which folder, over which
// one, whether the folder would be removed, what the folder is, whether
// files in use defer it and which files are in use now), the restart
// status when one is set, the program text, the user options file and what
// it gives, each Java argument with its role (composeJavaArguments, as the
// start composes them), where forwarded arguments would go, the child's
// command line exactly (the start plan's when there is one), and the
// program file or why none would be started.
CheckReport checkReport(const AppConf& conf, const CheckProbes& probes);

// `label` and a text as a report line: "<label>: <text>" when the text reads
// plainly (printable characters, no blank at either end), "<label> is
// empty", else "<label>, quoted: " and the text quoted so that every
// character can be seen.
std::string describeValue(std::string_view label, std::string_view text);

}  // namespace launcher
