#include "start/start_plan.h"

#include <algorithm>

#include "platform/error_codes.h"
#include "start/java_args.h"
#include "start/quote_command_line.h"

namespace launcher {
namespace {

bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

Error nulError(const std::string& what) {
  return Error(what + " holds a NUL character", kErrorInvalidName);
}

// Why the lookup of `program` accepted nothing.
Error lookupError(const std::string& program, const LookupResult& found) {
  using Outcome = LookupResult::Outcome;
  switch (found.outcome) {
    case Outcome::RefusedCurrentDirectory:
      return Error("program " + program + " refused: " + found.path +
                   " is in the current directory, and the search path does not lead to it");
    case Outcome::RefusedNotAbsolute:
      return Error("program " + program + " refused: the search path leads to " + found.path +
                   ", which is not an absolute path");
    case Outcome::Found:
    case Outcome::NotFound:
      break;
  }
  if (program.empty())
    return Error("no program to start: javaExecutable is empty", kErrorFileNotFound);
  return Error("program " + program + " not found", kErrorFileNotFound);
}

}  // namespace

Result<StartPlan> planStart(const AppConf& conf, const StartEnvironment& env,
                            const ProgramFiles& files) {
  const std::string& program = conf.TavoApplication.JavaExecutable;
  const std::vector<std::string> args = javaArguments(conf);
  // Windows takes NUL-terminated texts: one with a NUL inside would reach it
  // cut short, so such a start is not attempted at all.
  if (holdsNul(program)) return nulError("the program text");
  for (size_t i = 0; i < args.size(); ++i) {
    if (holdsNul(args[i])) return nulError("argument " + std::to_string(i + 1));
  }

  LookupResult found = lookupProgram(program, env.lookup, files);
  if (!found.accepted()) return lookupError(program, found);
  if (holdsNul(found.path)) return nulError("the resolved program path");

  const std::vector<std::string> entries = childEnvironment(env.entries, env.systemRoot, env.fold);
  const auto withNul = std::find_if(entries.begin(), entries.end(),
                                    [](const std::string& e) { return holdsNul(e); });
  if (withNul != entries.end()) {
    const std::string_view name = environmentName(*withNul);
    return nulError(name.empty() ? "an environment entry without a name"
                                 : "the environment entry " + std::string(name));
  }
  return StartPlan{std::move(found.path), quoteCommandLine(program, args),
                   environmentBlock(entries)};
}

}  // namespace launcher
