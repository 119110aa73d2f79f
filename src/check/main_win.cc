// Entry point of the Windows configuration check: it reads the
// configuration as the launcher does, looks at the update folder with a
// query that changes nothing, and plans the start without starting it.
#include <windows.h>

#include <string_view>

#include "check/check_run.h"
#include "config/readconf.h"
#include "launcher/startup_win.h"
#include "platform/fs_win.h"
#include "platform/output_win.h"
#include "start/environment_win.h"
#include "start/program_files_win.h"

// The C run time must not expand wildcards: the command line is read and
// split as the launcher splits its own.
extern "C" {
int _dowildcard = 0;
}

int main() {
  const launcher::StdHandles& handles = launcher::startupStdHandles();
  launcher::addQuietErrorMode();

  launcher::FileSystem& fs = launcher::windowsFileSystem();
  launcher::CheckSystem system;
  system.readConf = [](const std::string& confPath) { return launcher::readConf(confPath); };
  system.probes.updateFolder = [&fs](const std::string& path) { return fs.stat(path); };
  system.probes.program = [](const launcher::AppConf& conf) {
    return launcher::plannedProgram(conf, launcher::startEnvironment(),
                                    launcher::WindowsProgramFiles());
  };
  const HANDLE output = handles.output;
  const HANDLE error = handles.error;
  const int status = launcher::runCheck(
      launcher::processArguments(), system,
      [output](std::string_view line) { launcher::writeText(output, line); },
      [error](std::string_view line) { launcher::writeText(error, line); });
  ExitProcess(static_cast<UINT>(status));
}
