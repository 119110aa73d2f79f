// Creating the child process of a planned start and waiting for it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/error.h"
#include "platform/handle_win.h"
#include "platform/output_win.h"
#include "start/start_plan.h"

namespace launcher {

// Starts the planned program with the null device as its standard input and
// `handles` as its standard output and error, each passed as an inheritable
// copy made for this start through `calls` (a stream the launcher does not
// have, a value that is no handle included, is passed as a null handle),
// inheriting those and no other handles. Returns the process handle; every
// other handle made for the start is closed before this returns. Fails with
// the failing call and the system's message, e.g.
// "CreateProcess <program>: <message>".
Result<OwnedHandle> createChild(const StartPlan& plan, const StdHandles& handles,
                                const StdHandleCalls& calls = systemStdHandleCalls());

// Waits for `process` to end, without a time limit, and returns its exit
// code, all 32 bits.
Result<std::uint32_t> waitForExit(HANDLE process);

}  // namespace launcher
