#include "launcher/console_control_win.h"

namespace launcher {

BOOL WINAPI leaveInterruptsToChild(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace launcher
