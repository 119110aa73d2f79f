// Splitting the launcher's own command line into its arguments. The
// opposite job, writing the child's command line, is start/quote_command_line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// Splits a command line (UTF-8) into its arguments, the program name first.
// Spaces and tabs separate arguments, double quotes group them, and
// backslashes escape a double quote only where they stand directly before
// one. An empty line gives a list holding only `programPath`, the path of
// the running executable.
std::vector<std::string> splitCommandLine(std::string_view line, std::string_view programPath);

}  // namespace launcher
