// Writing the child's command line so that the Windows argument splitting
// (as entry/split_command_line does it) gives back exactly the intended
// arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// One argument as it stands on a command line: "" for an empty text,
// enclosed in double quotes when it holds a space or tab, a double quote
// escaped with a backslash and the backslashes before it (and, when
// enclosed, those at the end) doubled.
std::string quoteArgument(std::string_view arg);

// The program text and the arguments, each quoted, joined by single blanks.
std::string quoteCommandLine(std::string_view program, const std::vector<std::string>& args);

}  // namespace launcher
