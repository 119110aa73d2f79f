// What a start of the Java application will be, decided before anything is
// started: the program found, its command line and its environment block;
// or why nothing can be started.
#pragma once

#include <string>
#include <vector>

#include "config/appconf.h"
#include "platform/error.h"
#include "start/child_env.h"
#include "start/java_args.h"
#include "start/lookup.h"

namespace launcher {

// The launcher's environment as the start reads it.
struct StartEnvironment {
  LookupEnvironment lookup;
  std::vector<std::string> entries;  // the environment block, in block order
  std::string systemRoot;            // "SYSTEMROOT", empty when unset
  NameFold fold = asciiUpperCopy;    // how Windows compares variable names
  std::string systemDirectory;       // the system folder, where cmd.exe lies
};

// The longest command line Windows takes, in UTF-16 units, without the
// terminating NUL.
inline constexpr std::size_t kMaxCommandLineUnits = 32766;

struct StartPlan {
  // The application name: the resolved program path, or for a batch program
  // the cmd.exe of the system folder, which runs it.
  std::string program;
  // The program text and the Java arguments, quoted; for a batch program
  // the cmd.exe command line that runs it (batchCommandLine).
  std::string commandLine;
  std::u16string environment;    // the child's environment block
  std::string programFile = {};  // the resolved program path
};

// Plans the start of the program that `JavaExecutable` names with the
// arguments `args` (composeJavaArguments). Fails when the program text or an
// argument holds a NUL character (which cannot reach Windows), when the
// lookup finds nothing or refuses what it found, when the resolved path
// holds a NUL character, when the program is a batch program and its path
// or an argument cannot pass cmd.exe exactly, when the command line is
// longer than kMaxCommandLineUnits, and when an environment entry holds a
// NUL character. The error says which; its code is the file-not-found or
// invalid-name error where one fits, else 0.
Result<StartPlan> planStart(const AppConf& conf, const std::vector<JavaArgument>& args,
                            const StartEnvironment& env, const ProgramFiles& files);

// The same with the arguments that `conf` alone gives.
Result<StartPlan> planStart(const AppConf& conf, const StartEnvironment& env,
                            const ProgramFiles& files);

// Why a command line of `units` UTF-16 units cannot be handed to Windows:
// "command line too long: 40,000 characters, at most 32,766".
std::string commandLineTooLongText(std::size_t units);

}  // namespace launcher
