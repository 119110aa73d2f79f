// Rolling in a staged update before the application starts.
#pragma once

#include "config/appconf.h"
#include "platform/phase.h"

namespace launcher {

class FileSystem;

// Tests the update folder beneath conf.BaseDir on `fs`, copies it over the
// base directory and, with CleanAfterUpdate, removes it, writing its lines
// through `out`. Returns goOn, or endWith(-1) after writing the failure
// line. The caller decides whether to roll (Update.RollUpdate).
PhaseOutcome runUpdateRoll(const AppConf& conf, const LineWriter& out, FileSystem& fs);

}  // namespace launcher
