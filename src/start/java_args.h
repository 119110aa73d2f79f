// The Java process's argument list and the line that announces it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/appconf.h"

namespace launcher {

// The arguments after the program, all texts unchanged: the JVM options,
// "-jar", the bootstrap archive, the base directory, the platform and the
// application update addresses, then the application arguments. The five
// middle elements are always present, empty when their field is empty.
std::vector<std::string> javaArguments(const AppConf& conf);

// A list as "[a b c]": the elements unchanged, separated by single blanks.
std::string formatList(const std::vector<std::string>& items);

// "run <program> [<arguments>]", without a line break.
std::string announcementLine(std::string_view program, const std::vector<std::string>& args);

}  // namespace launcher
