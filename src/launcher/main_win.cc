// Entry point of the Windows launcher. It takes its standard handles and
// quiets the error mode first, then splits its command line, runs the launch
// sequence and ends the process with the sequence's status.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "config/readconf.h"
#include "entry/startup_win.h"
#include "launcher/console_control_win.h"
#include "launcher/launch_log.h"
#include "launcher/log_file_win.h"
#include "launcher/sequence.h"
#include "platform/fs_win.h"
#include "platform/output_win.h"
#include "start/start_application_win.h"
#include "update/roll_lock_win.h"
#include "update/update_roll.h"

// With the failure dialog, the build defines LAUNCHER_PRODUCT_TEXT, the
// branded product name: the box's title.
#if LAUNCHER_FAILURE_DIALOG
#include "launcher/failure_dialog_win.h"
#include "launcher/failure_text.h"
#endif

// The process starts here: the link names this function as the entry point
// and leaves out the C run time's start-up code. The program reads and
// splits its command line itself, writes through Win32 handles and ends
// with ExitProcess, so it needs nothing that code prepares (argument
// vectors, standard streams, exit handlers).
extern "C" [[noreturn]] void launcherEntry() {
  launcher::runStaticConstructors();
  const launcher::StdHandles& handles = launcher::startupStdHandles();
  launcher::addQuietErrorMode();

  // Every line goes to standard output and, once the configuration names
  // one, to the log file.
  const HANDLE output = handles.output;
  launcher::LaunchLog log(launcher::systemLogClock());
  const launcher::LineWriter out = [output, &log](std::string_view line) {
    launcher::writeText(output, line);
    log.write(line);
  };
  // The phases run on the real file system, roll an update under the lock
  // that launches of this session share, and hand the launcher's own
  // standard output and error to the application.
  launcher::FileSystem& fs = launcher::windowsFileSystem();
  launcher::RollLock& rollLock = launcher::windowsRollLock();
  const launcher::LaunchPhases phases{
      [&log](const std::string& confPath) {
        launcher::Result<launcher::AppConf> conf = launcher::readConf(confPath);
        log.open(conf ? launcher::logFileSink(conf->Launcher.LogFile) : nullptr);
        return conf;
      },
      [&fs, &rollLock](const launcher::AppConf& conf, const launcher::LineWriter& lines) {
        return launcher::runUpdateRoll(conf, lines, fs, rollLock);
      },
      [&handles](const launcher::AppConf& conf, const std::vector<std::string>& forwarded,
                 const launcher::LineWriter& lines) {
        // While the application runs, Ctrl+C and Ctrl+Break are its to
        // handle; the launcher stays to pass its exit status on.
        const launcher::ScopedInterruptsToChild interrupts;
        return launcher::startApplication(conf, forwarded, lines, handles);
      },
  };
  std::optional<launcher::LaunchFailure> failure;
  const std::int32_t status = launcher::runLaunchSequence(
      launcher::processArguments(), phases, out, [] { return GetTickCount64(); }, &failure);
#if LAUNCHER_FAILURE_DIALOG
  if (failure) {
    launcher::showFailureDialog(LAUNCHER_PRODUCT_TEXT,
                                launcher::failureDialogText(*failure, LAUNCHER_PRODUCT_TEXT));
  }
#endif
  ExitProcess(static_cast<UINT>(status));
}
