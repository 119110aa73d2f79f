// Rolling in a staged update before the application starts.
#pragma once

#include "config/appconf.h"
#include "phase/phase.h"

namespace launcher {

class FileSystem;
class RollLock;

// Tests the update folder beneath conf.BaseDir on `fs`, copies it over the
// base directory and, with CleanAfterUpdate, removes it, writing its lines
// through `out`. Returns goOn, or endWith(-1) after writing the failure
// line. The caller decides whether to roll (Update.RollUpdate).
//
// When the folder is found, the roll holds the folder's lock from `lock`
// for the copy and the removal, and tests the folder again once it holds
// it: a launch that waited for another one's roll finds the folder gone
// (or, without CleanAfterUpdate, copies it again). Nothing is locked when
// there is no update folder. A lock that cannot be had changes nothing:
// the roll goes on unguarded, as the overload without a lock does.
PhaseOutcome runUpdateRoll(const AppConf& conf, const LineWriter& out, FileSystem& fs,
                           RollLock& lock);

// The roll of a launch that is alone with its update folder: the folder is
// tested once and nothing is locked.
PhaseOutcome runUpdateRoll(const AppConf& conf, const LineWriter& out, FileSystem& fs);

}  // namespace launcher
