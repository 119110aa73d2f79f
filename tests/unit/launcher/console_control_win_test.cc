// Ctrl+C and Ctrl+Break while the application runs.
#include "launcher/console_control_win.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

TEST(LeaveInterruptsToChild, HandlesInterruptsAndPassesEverythingElseOn) {
  struct Case {
    DWORD event;
    BOOL handled;
  } cases[] = {
      {CTRL_C_EVENT, TRUE},       {CTRL_BREAK_EVENT, TRUE},     {CTRL_CLOSE_EVENT, FALSE},
      {CTRL_LOGOFF_EVENT, FALSE}, {CTRL_SHUTDOWN_EVENT, FALSE}, {7, FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(leaveInterruptsToChild(c.event), c.handled) << c.event;
}

// Removing a handler succeeds only while it is installed.
bool installed() {
  if (!SetConsoleCtrlHandler(leaveInterruptsToChild, FALSE)) return false;
  SetConsoleCtrlHandler(leaveInterruptsToChild, TRUE);
  return true;
}

TEST(ScopedInterruptsToChild, InstalledForItsLifetime) {
  ASSERT_FALSE(installed());
  {
    const ScopedInterruptsToChild scope;
    EXPECT_TRUE(installed());
  }
  EXPECT_FALSE(installed());
}

}  // namespace
}  // namespace launcher
