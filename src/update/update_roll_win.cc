#include "platform/fs_win.h"
#include "update/update_roll.h"

namespace launcher {

PhaseOutcome runUpdateRoll(const AppConf& conf, const LineWriter& out) {
  return runUpdateRollOn(conf, out, windowsFileSystem());
}

}  // namespace launcher
