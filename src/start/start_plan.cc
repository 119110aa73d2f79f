#include "start/start_plan.h"

#include <algorithm>

#include "platform/error_codes.h"
#include "platform/utf.h"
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

// "12,345": the digits in groups of three.
std::string groupedDigits(std::size_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3;) {
    at -= 3;
    digits.insert(at, 1, ',');
  }
  return digits;
}

// The application name and command line that start `programFile` with
// `args`: the program itself and the quoted program text, or for a batch
// program cmd.exe running it, when every argument can pass cmd.exe exactly.
Result<StartPlan> commandFor(const std::string& program, std::string programFile,
                             const std::vector<JavaArgument>& args,
                             const std::string& systemDirectory) {
  const std::vector<std::string> texts = argumentTexts(args);
  if (!isBatchProgram(programFile)) {
    std::string line = quoteCommandLine(program, texts);
    return StartPlan{programFile, std::move(line), {}, programFile};
  }
  if (const char* problem = batchArgumentProblem(programFile)) {
    return Error("the batch program path " + programFile + ' ' + problem);
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (const char* problem = batchArgumentProblem(args[i].text)) {
      return Error(argumentLabel(i, args[i]) + " cannot be passed to the batch program " +
                   programFile + ": it " + problem);
    }
  }
  if (systemDirectory.empty()) {
    return Error("the batch program " + programFile +
                 " needs cmd.exe, and the system folder is not known");
  }
  std::string line = batchCommandLine(programFile, texts);
  return StartPlan{systemDirectory + "\\cmd.exe", std::move(line), {}, std::move(programFile)};
}

}  // namespace

std::string commandLineTooLongText(std::size_t units) {
  return "command line too long: " + groupedDigits(units) + " characters, at most " +
         groupedDigits(kMaxCommandLineUnits);
}

Result<StartPlan> planStart(const AppConf& conf, const StartEnvironment& env,
                            const ProgramFiles& files) {
  return planStart(conf, composeJavaArguments(conf, {}, {}), env, files);
}

Result<StartPlan> planStart(const AppConf& conf, const std::vector<JavaArgument>& args,
                            const StartEnvironment& env, const ProgramFiles& files) {
  const std::string& program = conf.TavoApplication.JavaExecutable;
  // Windows takes NUL-terminated texts: one with a NUL inside would reach it
  // cut short, so such a start is not attempted at all.
  if (holdsNul(program)) return nulError("the program text");
  for (size_t i = 0; i < args.size(); ++i) {
    if (holdsNul(args[i].text)) return nulError("argument " + std::to_string(i + 1));
  }

  LookupResult found = lookupProgram(program, env.lookup, files);
  if (!found.accepted()) return lookupError(program, found);
  if (holdsNul(found.path)) return nulError("the resolved program path");

  Result<StartPlan> plan = commandFor(program, std::move(found.path), args, env.systemDirectory);
  if (!plan) return plan;
  // Windows refuses a longer line; Wine would start the child with the line
  // cut short.
  const std::size_t units = utf8ToUtf16(plan->commandLine).size();
  if (units > kMaxCommandLineUnits) return Error(commandLineTooLongText(units));

  const std::vector<std::string> entries = childEnvironment(env.entries, env.systemRoot, env.fold);
  const auto withNul = std::find_if(entries.begin(), entries.end(),
                                    [](const std::string& e) { return holdsNul(e); });
  if (withNul != entries.end()) {
    const std::string_view name = environmentName(*withNul);
    return nulError(name.empty() ? "an environment entry without a name"
                                 : "the environment entry " + std::string(name));
  }
  plan->environment = environmentBlock(entries);
  return plan;
}

}  // namespace launcher
