// The update roll's lines and outcomes over an in-memory file system, alone
// and under the lock that launches meeting over one update folder share.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/appconf.h"
#include "platform/error_codes.h"
#include "platform/fs.h"
#include "support/fake_fs.h"
#include "update/remove_tree.h"
#include "update/roll_lock.h"
#include "update/update_roll.h"

namespace launcher {
namespace {

using namespace launcher::testing;

struct RollRun {
  std::vector<std::string> lines;  // each write, as written
  PhaseOutcome outcome;
};

AppConf confFor(std::string baseDir, bool clean) {
  AppConf conf;
  conf.BaseDir = std::move(baseDir);
  conf.Update.RollUpdate = true;
  conf.Update.CleanAfterUpdate = clean;
  return conf;
}

RollRun roll(const AppConf& conf, FileSystem& fs) {
  RollRun run;
  run.outcome = runUpdateRoll(
      conf, [&](std::string_view line) { run.lines.emplace_back(line); }, fs);
  return run;
}

std::optional<std::int32_t> goesOn() { return std::nullopt; }

TEST(UpdateRoll, MissingUpdateFolderIsSkipped) {
  struct Case {
    const char* base;
    const char* shown;
  };
  const Case cases[] = {
      {"C:\\App", "C:\\App/update"},
      {"C:\\Nowhere\\App", "C:\\Nowhere\\App/update"},  // base directory missing too
      {"//server/share/App", "/server/share/App/update"},
      {"C:\\App\\", "C:\\App\\/update"},
  };
  for (const Case& c : cases) {
    FakeFs fs;
    fs.addFile("C:\\App\\app.jar", "old");
    RollRun run = roll(confFor(c.base, true), fs);
    EXPECT_EQ(run.lines, std::vector<std::string>{std::string("update directory ") + c.shown +
                                                  " doesn't exist. skip update\n"})
        << c.base;
    EXPECT_EQ(run.outcome.exitStatus, goesOn()) << c.base;
    EXPECT_EQ(run.outcome.failure, std::nullopt) << c.base;
  }
}

TEST(UpdateRoll, NetworkPathNotFoundCountsAsMissing) {
  FakeFs base;
  FaultFs fs(base);
  fs.failOn(Op::stat, "C:\\App/update", kErrorBadNetPath);
  RollRun run = roll(confFor("C:\\App", false), fs);
  EXPECT_EQ(run.lines, std::vector<std::string>{
                           "update directory C:\\App/update doesn't exist. skip update\n"});
}

TEST(UpdateRoll, CopiesAndRemoves) {
  FakeFs fs;
  fs.addFile("C:\\App\\app.jar", "old app");
  fs.addFile("C:\\App\\conf.txt", "mine");
  fs.addFile("C:\\App\\update\\app.jar", "new app");
  fs.addFile("C:\\App\\update\\lib\\a.jar", "A");
  RollRun run = roll(confFor("C:\\App", true), fs);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"update dir at path C:\\App/update\n",
                                                 "update directory deleted C:\\App/update\n"}));
  EXPECT_EQ(run.outcome.exitStatus, goesOn());
  EXPECT_EQ(run.outcome.failure, std::nullopt);
  EXPECT_EQ(fs.tree("C:\\App"), (Tree{{"app.jar", "file:new app"},
                                      {"conf.txt", "file:mine"},
                                      {"lib", "dir"},
                                      {"lib\\a.jar", "file:A"}}));
}

TEST(UpdateRoll, WithoutCleanTheFolderStaysAndIsCopiedAgain) {
  FakeFs fs;
  fs.addFile("C:\\App\\update\\app.jar", "new app");
  for (int launch = 0; launch < 2; ++launch) {
    RollRun run = roll(confFor("C:\\App", false), fs);
    EXPECT_EQ(run.lines, std::vector<std::string>{"update dir at path C:\\App/update\n"});
    EXPECT_EQ(run.outcome.exitStatus, goesOn());
  }
  EXPECT_EQ(
      fs.tree("C:\\App"),
      (Tree{{"app.jar", "file:new app"}, {"update", "dir"}, {"update\\app.jar", "file:new app"}}));
}

TEST(UpdateRoll, EmptyUpdateFolderIsRemoved) {
  FakeFs fs;
  fs.addDir("C:\\App\\update");
  RollRun run = roll(confFor("C:\\App", true), fs);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"update dir at path C:\\App/update\n",
                                                 "update directory deleted C:\\App/update\n"}));
  EXPECT_FALSE(fs.exists("C:\\App\\update"));
}

TEST(UpdateRoll, EmptyBaseDirectoryWorksInTheCurrentFolder) {
  FakeFs fs("C:\\Work");
  fs.addFile("C:\\Work\\update\\a.txt", "A");
  RollRun run = roll(confFor("", true), fs);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"update dir at path update\n",
                                                 "update directory deleted update\n"}));
  EXPECT_EQ(fs.tree("C:\\Work"), (Tree{{"a.txt", "file:A"}}));
}

TEST(UpdateRoll, TrailingBackslashBaseDirectory) {
  FakeFs fs;
  fs.addFile("C:\\App\\update\\a.txt", "A");
  RollRun run = roll(confFor("C:\\App\\", true), fs);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"update dir at path C:\\App\\/update\n",
                                                 "update directory deleted C:\\App\\/update\n"}));
  EXPECT_EQ(fs.tree("C:\\App"), (Tree{{"a.txt", "file:A"}}));
}

TEST(UpdateRoll, CopyFailures) {
  struct Case {
    const char* name;
    void (*setUp)(FakeFs&, FaultFs&);
    const char* error;
  };
  const Case cases[] = {
      {"update folder is a file", [](FakeFs& fs, FaultFs&) { fs.addFile("C:\\App\\update", "x"); },
       "source is not a directory"},
      {"update folder cannot be queried",
       [](FakeFs& fs, FaultFs& faulty) {
         fs.addDir("C:\\App\\update");
         faulty.failOn(Op::stat, "C:\\App/update", kErrorAccessDenied);
         faulty.failOn(Op::stat, "C:\\App\\update", kErrorAccessDenied);
       },
       "CreateFile C:\\App\\update: Access is denied."},
      {"file in the base directory held open",
       [](FakeFs& fs, FaultFs&) {
         fs.addFile("C:\\App\\update\\a.jar", "new");
         fs.addFile("C:\\App\\a.jar", "old");
         fs.holdOpen("C:\\App\\a.jar");
       },
       "open C:\\App\\a.jar: The process cannot access the file because it is being used by "
       "another process."},
      {"read-only file in the base directory",
       [](FakeFs& fs, FaultFs&) {
         fs.addFile("C:\\App\\update\\a.jar", "new");
         fs.addFile("C:\\App\\a.jar", "old", true);
       },
       "open C:\\App\\a.jar: Access is denied."},
  };
  for (const Case& c : cases) {
    FakeFs fs;
    FaultFs faulty(fs);
    c.setUp(fs, faulty);
    RollRun run = roll(confFor("C:\\App", true), faulty);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"update dir at path C:\\App/update\n",
                                        std::string("update roll error ") + c.error + "\n"}))
        << c.name;
    EXPECT_EQ(run.outcome.exitStatus, std::optional<std::int32_t>(-1)) << c.name;
    // The failure is the error line, for the failure dialog.
    EXPECT_EQ(run.outcome.failure, std::string("update roll error ") + c.error) << c.name;
    EXPECT_TRUE(fs.exists("C:\\App\\update")) << c.name;
  }
}

TEST(UpdateRoll, RemovalFailureLineHasNoLineBreak) {
  FakeFs fs;
  fs.addFile("C:\\App\\update\\a.jar", "new");
  fs.addFile("C:\\App\\update\\lib\\b.jar", "B");
  fs.holdOpen("C:\\App\\update\\lib\\b.jar");
  RollRun run = roll(confFor("C:\\App", true), fs);
  EXPECT_EQ(
      run.lines,
      (std::vector<std::string>{
          "update dir at path C:\\App/update\n",
          "update clean error remove C:\\App/update\\lib\\b.jar: The process cannot access the "
          "file because it is being used by another process."}));
  EXPECT_EQ(run.outcome.exitStatus, std::optional<std::int32_t>(-1));
  EXPECT_EQ(run.outcome.failure, run.lines.back());
  EXPECT_EQ(fs.fileData("C:\\App\\lib\\b.jar"), "B");
  EXPECT_EQ(fs.fileData("C:\\App\\a.jar"), "new");
}

TEST(UpdateRoll, ReadOnlyFileIsCopiedReadOnlyAndRemovedFromTheUpdate) {
  FakeFs fs;
  fs.addFile("C:\\App\\update\\ro.txt", "R", true);
  RollRun run = roll(confFor("C:\\App", true), fs);
  EXPECT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.outcome.exitStatus, goesOn());
  EXPECT_EQ(fs.tree("C:\\App"), (Tree{{"ro.txt", "ro-file:R"}}));
  // The next update carrying the same file fails at it.
  fs.addFile("C:\\App\\update\\ro.txt", "R2", true);
  run = roll(confFor("C:\\App", true), fs);
  EXPECT_EQ(run.lines.back(), "update roll error open C:\\App\\ro.txt: Access is denied.\n");
}

// A roll lock that notes where, in the log of the file system the roll
// uses, it was taken and released. `meanwhile` stands for what the launch
// that held it first did while this one waited; `refusal` for a lock that
// cannot be made.
class FakeRollLock : public RollLock {
 public:
  explicit FakeRollLock(const FaultFs& fs) : fs_(fs) {}

  std::function<void()> meanwhile;
  std::optional<Error> refusal;

  std::vector<std::string> asked;                  // the update folders asked for
  std::optional<std::size_t> takenAt, releasedAt;  // log sizes at the time
  bool held = false;

  Result<HeldRollLock> acquire(std::string_view updateDir) override {
    asked.emplace_back(updateDir);
    if (refusal) return *refusal;
    if (meanwhile) meanwhile();
    held = true;
    takenAt = fs_.log().size();
    return HeldRollLock([this] {
      held = false;
      releasedAt = fs_.log().size();
    });
  }

 private:
  const FaultFs& fs_;
};

RollRun rollLocked(const AppConf& conf, FileSystem& fs, RollLock& lock) {
  RollRun run;
  run.outcome = runUpdateRoll(
      conf, [&](std::string_view line) { run.lines.emplace_back(line); }, fs, lock);
  return run;
}

// An installed application with a staged update over it.
FakeFs stagedApp() {
  FakeFs fs;
  fs.addFile("C:\\App\\app.jar", "old app");
  fs.addFile("C:\\App\\conf.txt", "mine");
  fs.addFile("C:\\App\\lib\\a.jar", "old A");
  fs.addFile("C:\\App\\update\\app.jar", "new app");
  fs.addFile("C:\\App\\update\\lib\\a.jar", "new A");
  fs.addFile("C:\\App\\update\\lib\\b.jar", "new B");
  return fs;
}

// The tree that a launch alone leaves over stagedApp().
Tree cleanRollOfStagedApp(bool clean) {
  FakeFs fs = stagedApp();
  EXPECT_FALSE(roll(confFor("C:\\App", clean), fs).outcome.ends());
  return fs.tree("C:\\App");
}

const char* const kSkipLine = "update directory C:\\App/update doesn't exist. skip update\n";

TEST(UpdateRollLock, NothingIsLockedWithoutAnUpdateFolder) {
  FakeFs base;
  base.addFile("C:\\App\\app.jar", "old");
  FaultFs fs(base);
  FakeRollLock lock(fs);
  RollRun run = rollLocked(confFor("C:\\App", true), fs, lock);
  EXPECT_EQ(run.lines, std::vector<std::string>{kSkipLine});
  EXPECT_EQ(run.outcome.exitStatus, goesOn());
  EXPECT_TRUE(lock.asked.empty());
}

// A launch alone writes, returns and leaves exactly what it does without
// the lock; the lock is taken once the first test found the folder, the
// folder is tested again under it, and every later operation runs under it,
// on every way out.
TEST(UpdateRollLock, AloneItRollsAsWithoutTheLockWhileHoldingIt) {
  struct Case {
    const char* name;
    bool clean;
    void (*setUp)(FakeFs&);
  };
  const Case cases[] = {
      {"copy and removal", true, [](FakeFs&) {}},
      {"copy without removal", false, [](FakeFs&) {}},
      {"empty update folder", true, [](FakeFs& fs) { fs.addDir("C:\\App\\update\\empty"); }},
      {"copy fails", true, [](FakeFs& fs) { fs.holdOpen("C:\\App\\lib\\a.jar"); }},
      {"removal fails", true, [](FakeFs& fs) { fs.holdOpen("C:\\App\\update\\lib\\b.jar"); }},
      {"update folder is a file", true,
       [](FakeFs& fs) {
         EXPECT_TRUE(removeTree(fs, "C:\\App\\update"));
         fs.addFile("C:\\App\\update", "x");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AppConf conf = confFor("C:\\App", c.clean);
    FakeFs alone = stagedApp();
    c.setUp(alone);
    FakeFs locked = alone;
    const RollRun expected = roll(conf, alone);

    FaultFs fs(locked);
    fs.startLog();
    FakeRollLock lock(fs);
    const RollRun run = rollLocked(conf, fs, lock);
    EXPECT_EQ(run.lines, expected.lines);
    EXPECT_EQ(run.outcome.exitStatus, expected.outcome.exitStatus);
    EXPECT_EQ(locked.tree("C:\\App"), alone.tree("C:\\App"));

    EXPECT_EQ(lock.asked, std::vector<std::string>{"C:\\App/update"});
    EXPECT_FALSE(lock.held);
    ASSERT_GE(fs.log().size(), 3u);
    EXPECT_EQ(fs.log()[0], "stat C:\\App/update");
    EXPECT_EQ(lock.takenAt, std::optional<std::size_t>(1));
    EXPECT_EQ(fs.log()[1], "stat C:\\App/update");
    EXPECT_EQ(lock.releasedAt, std::optional<std::size_t>(fs.log().size()));
  }
}

TEST(UpdateRollLock, LaunchThatWaitedForAnothersRollFindsTheFolderGone) {
  FakeFs base = stagedApp();
  FaultFs fs(base);
  fs.startLog();
  FakeRollLock lock(fs);
  lock.meanwhile = [&] { EXPECT_FALSE(roll(confFor("C:\\App", true), base).outcome.ends()); };
  RollRun run = rollLocked(confFor("C:\\App", true), fs, lock);
  EXPECT_EQ(run.lines, std::vector<std::string>{kSkipLine});
  EXPECT_EQ(run.outcome.exitStatus, goesOn());
  EXPECT_EQ(base.tree("C:\\App"), cleanRollOfStagedApp(true));
  EXPECT_EQ(fs.log(), (std::vector<std::string>{"stat C:\\App/update", "stat C:\\App/update"}));
  EXPECT_FALSE(lock.held);
}

TEST(UpdateRollLock, WithoutRemovalTheLaunchThatWaitedCopiesAgain) {
  FakeFs base = stagedApp();
  FaultFs fs(base);
  FakeRollLock lock(fs);
  lock.meanwhile = [&] { EXPECT_FALSE(roll(confFor("C:\\App", false), base).outcome.ends()); };
  RollRun run = rollLocked(confFor("C:\\App", false), fs, lock);
  EXPECT_EQ(run.lines, std::vector<std::string>{"update dir at path C:\\App/update\n"});
  EXPECT_EQ(run.outcome.exitStatus, goesOn());
  EXPECT_EQ(base.tree("C:\\App"), cleanRollOfStagedApp(false));
}

// The launch that held the lock failed, or died, halfway through its copy
// or its removal, and let go of the lock (a dead holder's lock counts as
// free). The launch that waited finds what is left of the folder and rolls
// it in, as the launch after a failed one does.
TEST(UpdateRollLock, LaunchThatWaitedForOneThatFailedRollsTheUpdateIn) {
  struct Case {
    const char* name;
    Op op;
    const char* path;
  };
  const Case cases[] = {
      {"copy failed", Op::createAlways, "C:\\App\\lib\\b.jar"},
      {"removal failed", Op::deleteFile, "C:\\App/update\\lib\\a.jar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFs base = stagedApp();
    FaultFs fs(base);
    FakeRollLock lock(fs);
    lock.meanwhile = [&] {
      FaultFs failing(base);
      failing.failOn(c.op, c.path, kErrorNotReady);
      EXPECT_TRUE(roll(confFor("C:\\App", true), failing).outcome.ends());
      EXPECT_TRUE(base.exists("C:\\App\\update"));
    };
    RollRun run = rollLocked(confFor("C:\\App", true), fs, lock);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"update dir at path C:\\App/update\n",
                                                   "update directory deleted C:\\App/update\n"}));
    EXPECT_EQ(base.tree("C:\\App"), cleanRollOfStagedApp(true));
  }
}

// A lock that cannot be had must not keep the application from starting:
// the roll goes on unguarded, operation for operation as a launch alone.
TEST(UpdateRollLock, LockThatCannotBeHadChangesNothing) {
  FakeFs alone = stagedApp();
  FaultFs aloneFs(alone);
  aloneFs.startLog();
  const RollRun expected = roll(confFor("C:\\App", true), aloneFs);

  FakeFs base = stagedApp();
  FaultFs fs(base);
  fs.startLog();
  FakeRollLock lock(fs);
  lock.refusal =
      Error("CreateMutex Local\\launcher-update-roll-0: Access is denied.", kErrorAccessDenied);
  const RollRun run = rollLocked(confFor("C:\\App", true), fs, lock);
  EXPECT_EQ(run.lines, expected.lines);
  EXPECT_EQ(run.outcome.exitStatus, goesOn());
  EXPECT_EQ(fs.log(), aloneFs.log());
  EXPECT_EQ(base.tree("C:\\App"), alone.tree("C:\\App"));
  EXPECT_EQ(lock.asked.size(), 1u);
}

}  // namespace
}  // namespace launcher
