// Record equality for the fuzz targets that compare two ways of loading.
#pragma once

#include "config/appconf.h"

namespace launcher::fuzz {

// Whether every member of the two records is the same.
inline bool sameRecord(const AppConf& a, const AppConf& b) {
  const auto& u = a.Update;
  const auto& v = b.Update;
  const auto& x = a.TavoApplication;
  const auto& y = b.TavoApplication;
  const auto& l = a.Launcher;
  const auto& m = b.Launcher;
  return a.BaseDir == b.BaseDir && u.RollUpdate == v.RollUpdate &&
         u.CleanAfterUpdate == v.CleanAfterUpdate && u.DeferWhileInUse == v.DeferWhileInUse &&
         u.RestartExitCode == v.RestartExitCode && x.JavaExecutable == y.JavaExecutable &&
         x.JvmOpts == y.JvmOpts && x.PlatformBootstrap == y.PlatformBootstrap &&
         x.PlatformUpdateUrl == y.PlatformUpdateUrl &&
         x.ApplicationUpdateUrl == y.ApplicationUpdateUrl &&
         x.ApplicationArguments == y.ApplicationArguments &&
         x.ForwardArguments == y.ForwardArguments && x.UserOptionsFile == y.UserOptionsFile &&
         l.FailureMessage == m.FailureMessage && l.SupportUrl == m.SupportUrl &&
         l.LogFile == m.LogFile;
}

}  // namespace launcher::fuzz
