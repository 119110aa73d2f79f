#include "start/start_application_win.h"

#include "platform/file_read.h"
#include "platform/fs_win.h"
#include "start/child_process_win.h"
#include "start/environment_win.h"
#include "start/java_args.h"
#include "start/start_plan.h"

namespace launcher {

UserOptions windowsUserOptions(const AppConf& conf) {
  return readUserOptions(
      conf.TavoApplication.UserOptionsFile,
      [](std::string_view name) { return environmentVariable(std::string(name)); }, readWholeFile);
}

Result<std::uint32_t> runApplication(const AppConf& conf, const std::vector<JavaArgument>& args,
                                     const StdHandles& handles) {
  const Result<StartPlan> plan = planStart(conf, args, startEnvironment(), windowsFileSystem());
  if (!plan) return plan.error();
  Result<OwnedHandle> child = createChild(*plan, handles);
  if (!child) return child.takeError();
  return waitForExit(child->get());
}

PhaseOutcome startApplication(const AppConf& conf, const std::vector<std::string>& forwarded,
                              const LineWriter& out, const StdHandles& handles) {
  const UserOptions userOptions = windowsUserOptions(conf);
  if (userOptions.outcome == UserOptions::Outcome::Unusable) {
    out(userOptionsIgnoredLine(userOptions) + "\n");
  }
  const std::vector<JavaArgument> args = composeJavaArguments(conf, userOptions.options, forwarded);
  out(announcementLine(conf.TavoApplication.JavaExecutable, argumentTexts(args)));
  const Result<std::uint32_t> code = runApplication(conf, args, handles);
  if (!code) return PhaseOutcome::goOnFailed(code.error().text);
  if (*code == 0) return PhaseOutcome::goOn();
  return PhaseOutcome::endWith(static_cast<std::int32_t>(*code));
}

}  // namespace launcher
