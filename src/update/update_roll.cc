#include "update/update_roll.h"

#include <string>

#include "update/copy_tree.h"
#include "update/remove_tree.h"
#include "update/roll_lock.h"
#include "update/running_program.h"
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

// What the copy is asked to do beyond the plain merge. The running
// program's own file is known by its identity; the files that earlier rolls
// moved aside from it go first, as far as they no longer run.
CopyOptions copyOptions(const AppConf& conf, FileSystem& fs) {
  CopyOptions options;
  options.deferWhileInUse = conf.Update.DeferWhileInUse;
  Result<std::string> program = fs.programFile();
  if (program) {
    removeMovedAsideFiles(fs, *program);
    Result<FileIdentity> id = fs.identity(*program);
    if (id) options.runningProgram = *id;
  }
  return options;
}

// The line of a roll deferred because a file it would replace is in use:
// the file, the system's text, and that the update waits.
std::string deferredLine(const FileInUse& busy) {
  const std::string& message = busy.error.wrapped ? busy.error.wrapped->text : busy.error.text;
  return "update deferred until a later start: file in use " + busy.path + ": " + message + "\n";
}

// The roll once the update folder was found: the copy and the removal.
PhaseOutcome rollIn(const AppConf& conf, const LineWriter& out, FileSystem& fs,
                    const std::string& updateDir) {
  out("update dir at path " + updateDir + "\n");
  const CopyOutcome copied = copyTree(fs, updateDir, conf.BaseDir, copyOptions(conf, fs));
  if (!copied.status) {
    const std::string line = "update roll error " + copied.status.error().text;
    out(line + "\n");
    return PhaseOutcome::failWith(-1, line);
  }
  if (copied.deferredBy) {
    out(deferredLine(*copied.deferredBy));
    return PhaseOutcome::goOn();
  }

  if (!conf.Update.CleanAfterUpdate) return PhaseOutcome::goOn();

  Status removed = removeTree(fs, updateDir);
  if (!removed) {
    const std::string line = "update clean error " + removed.error().text;
    out(line);  // no line break, by design
    return PhaseOutcome::failWith(-1, line);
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
