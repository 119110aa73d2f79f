// Starting the Java application with chosen standard output and error
// handles; startApplication passes the launcher's own.
#pragma once

#include "config/appconf.h"
#include "launcher/outcome.h"
#include "platform/output_win.h"

namespace launcher {

// startApplication with `handles` as the child's standard output and error
// (either may stand for no stream, and is then passed as a null handle).
PhaseOutcome startApplicationWith(const AppConf& conf, const LineWriter& out,
                                  const StdHandles& handles);

}  // namespace launcher
