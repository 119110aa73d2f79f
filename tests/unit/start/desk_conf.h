// The configuration of the documented example: a program path with a space,
// two JVM options, an empty update address and arguments that need quoting.
#pragma once

#include "config/appconf.h"

namespace launcher::testing {

inline AppConf deskConf() {
  AppConf c;
  c.BaseDir = "C:\\Apps\\Desk";
  auto& a = c.TavoApplication;
  a.JavaExecutable = "C:\\Program Files\\Java\\bin\\javaw.exe";
  a.JvmOpts = {"-Xmx512m", "-Dapp.mode=desk"};
  a.PlatformBootstrap = "C:\\Apps\\Desk\\boot.jar";
  a.PlatformUpdateUrl = "file:///D:/upd/platform";
  a.ApplicationArguments = {"--title", "say \"hi\"", "C:\\My Data\\"};
  return c;
}

}  // namespace launcher::testing
