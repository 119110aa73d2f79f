// The configuration record that the launcher reads from its YAML file.
#pragma once

#include <string>
#include <vector>

namespace launcher {

struct UpdateSection {
  bool RollUpdate = false;        // key rollUpdate
  bool CleanAfterUpdate = false;  // key cleanAfterUpdate
};

struct TavoApplicationSection {
  std::string JavaExecutable;                     // key javaExecutable
  std::vector<std::string> JvmOpts;               // key jvmOpts
  std::string PlatformBootstrap;                  // key platformBootstrap
  std::string PlatformUpdateUrl;                  // key platformUpdateUrl
  std::string ApplicationUpdateUrl;               // key applicationUpdateUrl
  std::vector<std::string> ApplicationArguments;  // key applicationArguments
};

// Absent members are empty texts, false flags and empty lists.
struct AppConf {
  std::string BaseDir;                     // key baseDir
  UpdateSection Update;                    // key update
  TavoApplicationSection TavoApplication;  // key tavoApplication
};

}  // namespace launcher
