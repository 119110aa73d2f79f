// Starting the Java application and waiting for it.
#pragma once

#include "config/appconf.h"
#include "platform/output_win.h"
#include "platform/phase.h"

namespace launcher {

// Writes the announcement line through `out`, finds and starts the program
// with `handles` as its standard output and error (either may stand for no
// stream, and is then passed as a null handle), and waits for it. Returns
// goOn when it ended with 0 or could not be started; endWith(code) when it
// ended with a non-zero code (all 32 bits).
PhaseOutcome startApplication(const AppConf& conf, const LineWriter& out,
                              const StdHandles& handles);

}  // namespace launcher
