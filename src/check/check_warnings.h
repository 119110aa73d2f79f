// What the configuration check says beyond the launch it reports: facts that
// need more than the record (the expanded log file), and warnings about what
// the launcher accepts but is almost always a mistake.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/appconf.h"
#include "config/yaml/node.h"
#include "platform/env_refs.h"
#include "platform/error.h"
#include "platform/fs.h"

namespace launcher {

// What the notes ask the system they run on. A query left empty is one this
// system cannot answer, and what depends on it is left out.
struct NoteProbes {
  // The configuration file's bytes, read again for the keys that the record
  // skips.
  std::function<Result<std::string>(const std::string& confPath)> readBytes;
  // A path's metadata, links followed, by a query that changes nothing.
  std::function<Result<PathInfo>(const std::string& path)> pathInfo;
  // A folder's entries.
  std::function<Result<std::vector<DirEntry>>(const std::string& path)> list;
  // The environment, for the %NAME% references of the log file.
  VariableLookup environment;
};

struct CheckNotes {
  std::vector<std::string> facts;     // each without its line break
  std::vector<std::string> warnings;  // each "warning: ...", without its line break
};

// The notes for the configuration file `confPath`, which loaded as `conf`:
// the log file a launch would write; warnings, in this order, about unknown
// keys, texts that hold control characters, and (where the probes can
// tell) a baseDir or platformBootstrap that does not exist and an update
// folder that holds neither files nor folders.
CheckNotes checkNotes(const std::string& confPath, const AppConf& conf, const NoteProbes& probes);

// A warning for each key of the document in `tree` that the record filling
// skips as unknown (the keys known are the filling's own), in line order:
// its line, the key, the section it stands in, and the known key it most
// likely means.
std::vector<std::string> unknownKeyWarnings(const yaml::NodeTree& tree);

// A warning for each text of `conf` that holds a control character, naming
// its key and the characters.
std::vector<std::string> controlCharacterWarnings(const AppConf& conf);

// The edit distance (insertions, deletions, substitutions of bytes) between
// `a` and `b`, ASCII letters compared without case.
std::size_t keyDistance(std::string_view a, std::string_view b);

}  // namespace launcher
