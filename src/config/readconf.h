// Loading the configuration file.
#pragma once

#include <string>
#include <string_view>

#include "config/appconf.h"
#include "platform/error.h"

namespace launcher {

// Reads the whole file and fills a new AppConf. A file that cannot be opened
// or read gives the file system's error unchanged; a file whose content is
// rejected gives "in file %q: %v" around the reader's error text.
Result<AppConf> readConf(const std::string& filename);

// The same from bytes already read; `filename` only names the file in the
// error text.
Result<AppConf> parseConf(const std::string& filename, std::string_view bytes);

}  // namespace launcher
