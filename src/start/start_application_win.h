// Starting the Java application and waiting for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/appconf.h"
#include "phase/phase.h"
#include "platform/error.h"
#include "platform/output_win.h"
#include "start/java_args.h"
#include "start/user_options.h"

namespace launcher {

// The user options file that `conf` names, read with the launcher's
// environment from the real file system.
UserOptions windowsUserOptions(const AppConf& conf);

// Plans the start from `conf`, the arguments `args` and the launcher's
// environment and files, starts the child with `handles` as its standard
// output and error, and waits for it. Returns its exit code, or why it could
// not be started or waited for.
Result<std::uint32_t> runApplication(const AppConf& conf, const std::vector<JavaArgument>& args,
                                     const StdHandles& handles);

// Composes the Java arguments of `conf`, its user options file and, when
// `ForwardArguments` is set, `forwarded` (the launcher's arguments after the
// configuration path); writes through `out` the line about a user options
// file that cannot be used, if any, and the announcement line; then runs
// the application (runApplication): either handle may stand for no stream,
// and is then passed as a null handle. Returns goOn when it ended with 0,
// goOnFailed with the reason when it could not be started or waited for
// (writing nothing about why), endWith(code) when it ended with a non-zero
// code (all 32 bits).
PhaseOutcome startApplication(const AppConf& conf, const std::vector<std::string>& forwarded,
                              const LineWriter& out, const StdHandles& handles);

}  // namespace launcher
