// Starting the Java application and waiting for it.
#pragma once

#include <cstdint>

#include "config/appconf.h"
#include "phase/phase.h"
#include "platform/error.h"
#include "platform/output_win.h"

namespace launcher {

// Plans the start from `conf` and the launcher's environment and files,
// starts the child with `handles` as its standard output and error, and
// waits for it. Returns its exit code, or why it could not be started or
// waited for.
Result<std::uint32_t> runApplication(const AppConf& conf, const StdHandles& handles);

// Writes the announcement line through `out`, then runs the application
// (runApplication): either handle may stand for no stream, and is then
// passed as a null handle. Returns goOn when it ended with 0 or could not be
// started or waited for, writing nothing about why; endWith(code) when it
// ended with a non-zero code (all 32 bits).
PhaseOutcome startApplication(const AppConf& conf, const LineWriter& out,
                              const StdHandles& handles);

}  // namespace launcher
