#include "check/program_verdict.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace launcher {
namespace {

// Knows no file, and notes whether it was asked about one.
class UnseenFiles final : public FileQueries {
 public:
  Result<PathInfo> stat(std::string_view path) override { return unseen(path); }
  Result<PathInfo> lstat(std::string_view path) override { return unseen(path); }
  Result<FileIdentity> identity(std::string_view path) override { return unseen(path); }
  Result<FileIdentity> linkIdentity(std::string_view path) override { return unseen(path); }
  Result<std::vector<DirEntry>> list(std::string_view dir) override { return unseen(dir); }
  bool asked = false;

 private:
  Error unseen(std::string_view path) {
    asked = true;
    return Error("not looked at: " + std::string(path), kErrorFileNotFound);
  }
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
  UnseenFiles files;
  ProgramVerdict verdict = plannedProgram(conf, args, StartEnvironment{}, files);
  // Whatever the plan concluded after a file query would only hold for
  // files that are not there to be seen.
  if (files.asked) return {ProgramVerdict::Kind::NotLookedUp, {}};
  return verdict;
}

}  // namespace launcher
