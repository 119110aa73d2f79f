#include "start/start_application_win.h"

#include "start/child_process_win.h"
#include "start/environment_win.h"
#include "start/java_args.h"
#include "start/program_files_win.h"
#include "start/start_plan.h"

namespace launcher {

Result<std::uint32_t> runApplication(const AppConf& conf, const StdHandles& handles) {
  const Result<StartPlan> plan = planStart(conf, startEnvironment(), WindowsProgramFiles());
  if (!plan) return plan.error();
  Result<OwnedHandle> child = createChild(*plan, handles);
  if (!child) return child.takeError();
  return waitForExit(child->get());
}

PhaseOutcome startApplication(const AppConf& conf, const LineWriter& out,
                              const StdHandles& handles) {
  out(announcementLine(conf.TavoApplication.JavaExecutable, javaArguments(conf)));
  const Result<std::uint32_t> code = runApplication(conf, handles);
  if (!code) return PhaseOutcome::goOnFailed(code.error().text);
  if (*code == 0) return PhaseOutcome::goOn();
  return PhaseOutcome::endWith(static_cast<std::int32_t>(*code));
}

}  // namespace launcher
