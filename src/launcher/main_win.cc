// Entry point of the Windows launcher. It takes its standard handles and
// quiets the error mode first, then splits its command line, runs the launch
// sequence and ends the process with the sequence's status.
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "config/readconf.h"
#include "entry/startup_win.h"
#include "launcher/console_control_win.h"
#include "launcher/sequence.h"
#include "platform/fs_win.h"
#include "platform/output_win.h"
#include "start/start_application_win.h"
#include "update/roll_lock_win.h"
#include "update/update_roll.h"

// The process starts here: the link names this function as the entry point
// and leaves out the C run time's start-up code. The program reads and
// splits its command line itself, writes through Win32 handles and ends
// with ExitProcess, so it needs nothing that code prepares (argument
// vectors, standard streams, exit handlers).
extern "C" [[noreturn]] void launcherEntry() {
  launcher::runStaticConstructors();
  const launcher::StdHandles& handles = launcher::startupStdHandles();
  launcher::addQuietErrorMode();

  const HANDLE output = handles.output;
  const launcher::LineWriter out = [output](std::string_view line) {
    launcher::writeText(output, line);
  };
  // The phases run on the real file system, roll an update under the lock
  // that launches of this session share, and hand the launcher's own
  // standard output and error to the application.
  launcher::FileSystem& fs = launcher::windowsFileSystem();
  launcher::RollLock& rollLock = launcher::windowsRollLock();
  const launcher::LaunchPhases phases{
      [](const std::string& confPath) { return launcher::readConf(confPath); },
      [&fs, &rollLock](const launcher::AppConf& conf, const launcher::LineWriter& lines) {
        return launcher::runUpdateRoll(conf, lines, fs, rollLock);
      },
      [&handles](const launcher::AppConf& conf, const launcher::LineWriter& lines) {
        // While the application runs, Ctrl+C and Ctrl+Break are its to
        // handle; the launcher stays to pass its exit status on.
        const launcher::ScopedInterruptsToChild interrupts;
        return launcher::startApplication(conf, lines, handles);
      },
  };
  const std::int32_t status =
      launcher::runLaunchSequence(launcher::processArguments(), phases, out);
  ExitProcess(static_cast<UINT>(status));
}
