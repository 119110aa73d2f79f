// The configuration record that the launcher reads from its YAML file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

struct UpdateSection {
  bool RollUpdate = false;        // key rollUpdate
  bool CleanAfterUpdate = false;  // key cleanAfterUpdate
  bool DeferWhileInUse = false;   // key deferWhileInUse
  // key restartExitCode: the Java exit status (as its 32-bit pattern) that
  // asks for the launch to be run again; 0 when not set.
  std::uint32_t RestartExitCode = 0;
};

struct TavoApplicationSection {
  std::string JavaExecutable;                     // key javaExecutable
  std::vector<std::string> JvmOpts;               // key jvmOpts
  std::string PlatformBootstrap;                  // key platformBootstrap
  std::string PlatformUpdateUrl;                  // key platformUpdateUrl
  std::string ApplicationUpdateUrl;               // key applicationUpdateUrl
  std::vector<std::string> ApplicationArguments;  // key applicationArguments
  bool ForwardArguments = false;                  // key forwardArguments
  std::string UserOptionsFile;                    // key userOptionsFile
};

// The launcher's own behaviour.
struct LauncherSection {
  std::string FailureMessage;  // key failureMessage
  std::string SupportUrl;      // key supportUrl
  std::string LogFile;         // key logFile
};

// Absent members are empty texts, false flags, empty lists and 0.
struct AppConf {
  std::string BaseDir;                     // key baseDir
  UpdateSection Update;                    // key update
  TavoApplicationSection TavoApplication;  // key tavoApplication
  LauncherSection Launcher;                // key launcher
};

}  // namespace launcher
