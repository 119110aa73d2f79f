// Rolling in a staged update before the application starts.
#pragma once

#include "config/appconf.h"
#include "launcher/outcome.h"

namespace launcher {

class FileSystem;

// Tests the update folder beneath conf.BaseDir, copies it over the base
// directory and, when asked, removes it, writing its lines through `out`.
// Returns goOn, or endWith(-1) after writing the failure line.
PhaseOutcome runUpdateRoll(const AppConf& conf, const LineWriter& out);

// The same on a given file system (the one above uses Windows').
PhaseOutcome runUpdateRollOn(const AppConf& conf, const LineWriter& out, FileSystem& fs);

}  // namespace launcher
