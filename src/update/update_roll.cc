#include "update/update_roll.h"

#include <string>

#include "update/copy_tree.h"
#include "update/remove_tree.h"
#include "update/roll_lock.h"
#include "update/update_dir.h"

namespace launcher {

namespace {

// Whether the update folder is known to be absent. Any other failure of the
// query is met again, and reported, by the copy.
bool isMissing(FileSystem& fs, const std::string& updateDir) {
  Result<PathInfo> info = fs.stat(updateDir);
  return !info && isNotExist(info.error());
}

PhaseOutcome skip(const LineWriter& out, const std::string& updateDir) {
  out("update directory " + updateDir + " doesn't exist. skip update\n");
  return PhaseOutcome::goOn();
}

// The roll once the update folder was found: the copy and the removal.
PhaseOutcome rollIn(const AppConf& conf, const LineWriter& out, FileSystem& fs,
                    const std::string& updateDir) {
  out("update dir at path " + updateDir + "\n");
  Status copied = copyTree(fs, updateDir, conf.BaseDir);
  if (!copied) {
    out("update roll error " + copied.error().text + "\n");
    return PhaseOutcome::endWith(-1);
  }

  if (!conf.Update.CleanAfterUpdate) return PhaseOutcome::goOn();

  Status removed = removeTree(fs, updateDir);
  if (!removed) {
    out("update clean error " + removed.error().text);  // no line break, by design
    return PhaseOutcome::endWith(-1);
  }
  out("update directory deleted " + updateDir + "\n");
  return PhaseOutcome::goOn();
}

}  // namespace

PhaseOutcome runUpdateRoll(const AppConf& conf, const LineWriter& out, FileSystem& fs,
                           RollLock& lock) {
  const std::string updateDir = joinUpdateDir(conf.BaseDir);
  if (isMissing(fs, updateDir)) return skip(out, updateDir);

  // Held until the roll returns. A lock that cannot be made or waited for
  // must not keep the application from starting: the roll then goes on
  // without it, as a launch alone would.
  const Result<HeldRollLock> held = lock.acquire(updateDir);
  if (held && isMissing(fs, updateDir)) return skip(out, updateDir);
  return rollIn(conf, out, fs, updateDir);
}

PhaseOutcome runUpdateRoll(const AppConf& conf, const LineWriter& out, FileSystem& fs) {
  const std::string updateDir = joinUpdateDir(conf.BaseDir);
  if (isMissing(fs, updateDir)) return skip(out, updateDir);
  return rollIn(conf, out, fs, updateDir);
}

}  // namespace launcher
