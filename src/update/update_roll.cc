#include <string>

#include "platform/winpath.h"
#include "update/copy_tree.h"
#include "update/remove_tree.h"
#include "update/update_roll.h"

namespace launcher {

PhaseOutcome runUpdateRoll(const AppConf& conf, const LineWriter& out, FileSystem& fs) {
  const std::string updateDir = joinUpdateDir(conf.BaseDir);

  Result<PathInfo> info = fs.stat(updateDir);
  if (!info && isNotExist(info.error())) {
    out("update directory " + updateDir + " doesn't exist. skip update\n");
    return PhaseOutcome::goOn();
  }
  // Any other failure of the query is met again, and reported, by the copy.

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

}  // namespace launcher
