// Ctrl+C and Ctrl+Break while the application runs. Windows sends them to
// every process on the console, the application included, and the
// application decides what they do; the launcher must outlive them, so that
// it still passes the application's exit status on.
#pragma once

#include <windows.h>

namespace launcher {

// The launcher's console control handler: TRUE (handled, the launcher goes
// on) for CTRL_C_EVENT and CTRL_BREAK_EVENT; FALSE for every other event
// (the console closing, logoff, shutdown), which the next handler takes.
BOOL WINAPI leaveInterruptsToChild(DWORD event);

// Keeps leaveInterruptsToChild installed for its lifetime. A handler routine
// is not inherited, so the child starts with the default handling and sees
// the events; the process-wide "ignore Ctrl+C" setting
// (SetConsoleCtrlHandler(NULL, TRUE)) would be inherited and take Ctrl+C
// away from the child, which is why it is not used. Without a console the
// handler is never called, and installing it changes nothing.
class ScopedInterruptsToChild {
 public:
  ScopedInterruptsToChild() : installed_(SetConsoleCtrlHandler(leaveInterruptsToChild, TRUE)) {}
  ~ScopedInterruptsToChild() {
    if (installed_) SetConsoleCtrlHandler(leaveInterruptsToChild, FALSE);
  }
  ScopedInterruptsToChild(const ScopedInterruptsToChild&) = delete;
  ScopedInterruptsToChild& operator=(const ScopedInterruptsToChild&) = delete;

 private:
  bool installed_;
};

}  // namespace launcher
