// The user options file: JVM options that a user keeps in a file of their
// own (outside the installation, so that updates never touch it), added
// after the configured ones.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env_refs.h"
#include "platform/error.h"
#include "start/java_args.h"

namespace launcher {

// The options in a file's bytes: UTF-8 with or without byte-order mark, LF
// or CR LF line ends; each line trimmed of blanks (space, tab, CR) at both
// ends, then every line that is neither empty nor begins with '#' is one
// option. Fails, naming the first such line, when a line is not UTF-8 text
// ("line 3 is not UTF-8 text") or an option holds a NUL character ("line 3
// holds a NUL character"), which no command line can carry.
Result<std::vector<UserOption>> parseUserOptions(std::string_view content);

// Reads a whole file: its bytes, or the file system's error.
using FileReader = std::function<Result<std::string>(const std::string& path)>;

struct UserOptions {
  enum class Outcome {
    NotConfigured,  // no userOptionsFile: nothing read, nothing added
    Missing,        // the file does not exist: nothing added
    Read,           // `options` are the file's options
    Unusable,       // the file exists but cannot be read or parsed: nothing added
  };
  Outcome outcome = Outcome::NotConfigured;
  std::string path;  // the configured path with its environment references expanded
  std::vector<UserOption> options;
  std::string problem;  // Unusable: the error, which names the file
};

// Reads the user options file that `configured` names, after expanding its
// %NAME% references through `variables`. An empty text configures no file.
// Never fails: a file that cannot be used adds nothing and says why.
UserOptions readUserOptions(const std::string& configured, const VariableLookup& variables,
                            const FileReader& read);

// The line the launcher writes about an unusable user options file, without
// its line break: "user options ignored: <problem>".
std::string userOptionsIgnoredLine(const UserOptions& options);

}  // namespace launcher
