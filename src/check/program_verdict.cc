#include "check/program_verdict.h"

namespace launcher {
namespace {

// Knows no file, and notes whether it was asked about one.
class UnseenFiles final : public ProgramFiles {
 public:
  PathKind kind(const std::string&) const override {
    asked = true;
    return PathKind::Missing;
  }
  bool sameFile(const std::string&, const std::string&) const override {
    asked = true;
    return false;
  }
  mutable bool asked = false;
};

}  // namespace

ProgramVerdict plannedProgram(const AppConf& conf, const std::vector<JavaArgument>& args,
                              const StartEnvironment& env, const ProgramFiles& files) {
  Result<StartPlan> plan = planStart(conf, args, env, files);
  if (!plan) return {ProgramVerdict::Kind::NotStarted, plan.error().text};
  std::string runBy = plan->program == plan->programFile ? std::string() : plan->program;
  return {ProgramVerdict::Kind::Found, std::move(plan->programFile), std::move(plan->commandLine),
          std::move(runBy)};
}

ProgramVerdict programWithoutFiles(const AppConf& conf, const std::vector<JavaArgument>& args) {
  const UnseenFiles files;
  ProgramVerdict verdict = plannedProgram(conf, args, StartEnvironment{}, files);
  // Whatever the plan concluded after a file query would only hold for
  // files that are not there to be seen.
  if (files.asked) return {ProgramVerdict::Kind::NotLookedUp, {}};
  return verdict;
}

}  // namespace launcher
