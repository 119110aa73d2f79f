// Entry point of the Windows configuration check: it reads the
// configuration as the launcher does, looks at the update folder with a
// query that changes nothing, and plans the start without starting it.
#include <windows.h>

#include <string_view>

#include "check/check_run.h"
#include "config/readconf.h"
#include "entry/startup_win.h"
#include "platform/fs_win.h"
#include "platform/output_win.h"
#include "start/environment_win.h"
#include "start/program_files_win.h"

// The process starts here: the link names this function as the entry point
// and leaves out the C run time's start-up code. The program reads and
// splits its command line itself, writes through Win32 handles and ends
// with ExitProcess, so it needs nothing that code prepares (argument
// vectors, standard streams, exit handlers).
extern "C" [[noreturn]] void launcherEntry() {
  launcher::runStaticConstructors();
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
