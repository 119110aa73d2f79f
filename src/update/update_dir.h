// Where a base directory's staged update lies.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

// The update folder of a base directory: the base directory and "update"
// joined with "/" (just "update" for an empty base directory), then cleaned
// by the "/"-only rules.
std::string joinUpdateDir(std::string_view baseDir);

}  // namespace launcher
