// The Java process's argument list and the line that announces it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/appconf.h"

namespace launcher {

// One argument after the program and what it stands for.
struct JavaArgument {
  // The key or source it comes from: "jvmOpts 2", "userOptionsFile line 3",
  // "platformBootstrap", "baseDir", "platformUpdateUrl",
  // "applicationUpdateUrl", "applicationArguments 1", "forwarded 1"; empty
  // for the fixed "-jar".
  std::string role;
  std::string text;
};

// One JVM option of the user options file and the line that holds it.
struct UserOption {
  std::size_t line = 0;
  std::string text;
};

// The one composition of the arguments after the program, all texts
// unchanged: the JVM options, the user options, "-jar", the bootstrap
// archive, the base directory, the platform and the application update
// addresses, the application arguments, then (when `ForwardArguments` is
// set) `forwarded`, the launcher's own arguments after the configuration
// path. The five middle elements are always present, empty when their field
// is empty.
std::vector<JavaArgument> composeJavaArguments(const AppConf& conf,
                                               const std::vector<UserOption>& userOptions,
                                               const std::vector<std::string>& forwarded);

// How reports name the argument `arg` at `index` (from 0) of the list:
// "argument 8 (applicationArguments 1)", or "argument 3" for one without a
// role.
std::string argumentLabel(std::size_t index, const JavaArgument& arg);

// The texts of `args`, in order.
std::vector<std::string> argumentTexts(const std::vector<JavaArgument>& args);

// The texts of the arguments that `conf` alone gives (no user options,
// nothing forwarded).
std::vector<std::string> javaArguments(const AppConf& conf);

// A list as "[a b c]": the elements unchanged, separated by single blanks.
std::string formatList(const std::vector<std::string>& items);

// "run <program> [<arguments>]", without a line break.
std::string announcementLine(std::string_view program, const std::vector<std::string>& args);

}  // namespace launcher
