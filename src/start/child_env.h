// The environment the child process starts with.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"

namespace launcher {

// Maps an environment variable name to the form in which two names compare
// equal when they differ only in case.
using NameFold = std::function<std::string(std::string_view)>;

// The name of an environment entry: the text before its first '=', where a
// '=' in the first position belongs to the name ("=C:=C:\dir" names "=C:").
// Empty when the entry has no such '='.
std::string_view environmentName(std::string_view entry);

// The child's entries from the launcher's, in block order: of entries whose
// names fold alike only the last stays, the survivors keep their order,
// entries without a name pass unchanged, empty entries are dropped, and
// "SYSTEMROOT=<systemRoot>" is appended when no entry has that name.
std::vector<std::string> childEnvironment(const std::vector<std::string>& entries,
                                          std::string_view systemRoot,
                                          const NameFold& fold = asciiUpperCopy);

// The entries as a UTF-16 environment block: each ended by a NUL, and one
// more NUL after the last.
std::u16string environmentBlock(const std::vector<std::string>& entries);

}  // namespace launcher
