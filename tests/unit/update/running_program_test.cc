// An update that carries the running launcher's own file, over an in-memory
// file system where the running program's file can be renamed but neither
// written nor deleted, as on Windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/appconf.h"
#include "platform/error_codes.h"
#include "support/fake_fs.h"
#include "support/roll_run.h"
#include "update/running_program.h"

namespace launcher {
namespace {

using namespace launcher::testing;

AppConf conf(bool deferWhileInUse) {
  AppConf c = rollingConf();
  c.Update.DeferWhileInUse = deferWhileInUse;
  return c;
}

// An installation whose launcher runs, with an update carrying a new
// launcher between two other files in copy order.
FakeFs runningApp() {
  FakeFs fs;
  fs.addFile("C:\\App\\app.jar", "old app");
  fs.addFile("C:\\App\\launcher.exe", "old exe");
  fs.addFile("C:\\App\\lib\\a.jar", "old a");
  fs.setProgramFile("C:\\App\\launcher.exe");
  fs.addFile("C:\\App\\update\\app.jar", "new app");
  fs.addFile("C:\\App\\update\\launcher.exe", "new exe");
  fs.addFile("C:\\App\\update\\lib\\a.jar", "new a");
  return fs;
}

TEST(RunningProgram, IsReplacedBesideItselfAndMovedAsideFilesGoAtTheNextRoll) {
  for (bool deferWhileInUse : {false, true}) {
    FakeFs fs = runningApp();
    RollRun run = runRoll(conf(deferWhileInUse), fs);
    EXPECT_EQ(run.lines, kRolledLines) << deferWhileInUse;
    EXPECT_FALSE(run.outcome.ends()) << deferWhileInUse;
    EXPECT_EQ(fs.tree("C:\\App"), (Tree{{"app.jar", "file:new app"},
                                        {"launcher.exe", "file:new exe"},
                                        {"launcher.exe.moved-aside-1", "file:old exe"},
                                        {"lib", "dir"},
                                        {"lib\\a.jar", "file:new a"}}))
        << deferWhileInUse;

    // The next launch runs the new file; the old one has ended.
    fs.endPrograms();
    fs.setProgramFile("C:\\App\\launcher.exe");
    fs.addFile("C:\\App\\update\\app.jar", "newer app");
    run = runRoll(conf(deferWhileInUse), fs);
    EXPECT_EQ(run.lines, kRolledLines) << deferWhileInUse;
    EXPECT_EQ(fs.tree("C:\\App"), (Tree{{"app.jar", "file:newer app"},
                                        {"launcher.exe", "file:new exe"},
                                        {"lib", "dir"},
                                        {"lib\\a.jar", "file:new a"}}))
        << deferWhileInUse;
  }
}

TEST(RunningProgram, OlderMovedAsideFilesThatStillRunAreKept) {
  FakeFs fs = runningApp();
  fs.addFile("C:\\App\\launcher.exe.moved-aside-1", "oldest exe");
  fs.addFile("C:\\App\\launcher.exe.moved-aside-2", "ended exe");
  fs.addFile("C:\\App\\launcher.exe.moved-aside-x", "not ours");
  fs.addDir("C:\\App\\folder.moved-aside-3");
  fs.setProgramFile("C:\\App\\launcher.exe.moved-aside-1");  // a launch that still runs
  fs.setProgramFile("C:\\App\\launcher.exe");                // this launch
  RollRun run = runRoll(conf(false), fs);
  EXPECT_EQ(run.lines, kRolledLines);
  EXPECT_EQ(fs.tree("C:\\App"), (Tree{{"app.jar", "file:new app"},
                                      {"folder.moved-aside-3", "dir"},
                                      {"launcher.exe", "file:new exe"},
                                      {"launcher.exe.moved-aside-1", "file:oldest exe"},
                                      {"launcher.exe.moved-aside-2", "file:old exe"},
                                      {"launcher.exe.moved-aside-x", "file:not ours"},
                                      {"lib", "dir"},
                                      {"lib\\a.jar", "file:new a"}}));
}

TEST(RunningProgram, AFailureAtEachStepLeavesAWorkingLauncherUnderItsName) {
  struct Case {
    Op op;
    const char* path;
    std::uint32_t code;
    const char* error;
  };
  const Case cases[] = {
      {Op::createAlways, "C:\\App\\launcher.exe.replacing", kErrorAccessDenied,
       "open C:\\App\\launcher.exe.replacing: Access is denied."},
      {Op::write, "C:\\App\\launcher.exe.replacing", kErrorDiskFull,
       "write C:\\App\\launcher.exe.replacing: There is not enough space on the disk."},
      {Op::flush, "C:\\App\\launcher.exe.replacing", kErrorDiskFull,
       "sync C:\\App\\launcher.exe.replacing: There is not enough space on the disk."},
      {Op::close, "C:\\App\\launcher.exe.replacing", kErrorDiskFull,
       "close C:\\App\\launcher.exe.replacing: There is not enough space on the disk."},
      {Op::rename, "C:\\App\\launcher.exe", kErrorAccessDenied,
       "rename C:\\App\\launcher.exe C:\\App\\launcher.exe.moved-aside-1: Access is denied."},
      {Op::rename, "C:\\App\\launcher.exe.replacing", kErrorAccessDenied,
       "rename C:\\App\\launcher.exe.replacing C:\\App\\launcher.exe: Access is denied."},
  };
  for (const Case& c : cases) {
    FakeFs fs = runningApp();
    FaultFs faulty(fs);
    faulty.failOn(c.op, c.path, c.code);
    RollRun run = runRoll(conf(false), faulty);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"update dir at path C:\\App/update\n",
                                        std::string("update roll error ") + c.error + "\n"}));
    EXPECT_EQ(run.outcome.exitStatus, std::optional<std::int32_t>(-1)) << c.error;
    EXPECT_EQ(fs.tree("C:\\App"), (Tree{{"app.jar", "file:new app"},
                                        {"launcher.exe", "file:old exe"},
                                        {"lib", "dir"},
                                        {"lib\\a.jar", "file:old a"},
                                        {"update", "dir"},
                                        {"update\\app.jar", "file:new app"},
                                        {"update\\launcher.exe", "file:new exe"},
                                        {"update\\lib", "dir"},
                                        {"update\\lib\\a.jar", "file:new a"}}))
        << c.error;
    EXPECT_EQ(fs.openCount(), 0u) << c.error;
  }
}

TEST(RunningProgram, ReadOnlyNewFileStaysReadOnly) {
  FakeFs fs = runningApp();
  fs.addFile("C:\\App\\update\\launcher.exe", "new exe", /*readOnly=*/true);
  EXPECT_EQ(runRoll(conf(false), fs).lines, kRolledLines);
  EXPECT_EQ(fs.tree("C:\\App").at("launcher.exe"), "ro-file:new exe");
}

TEST(MovedAsideName, OnlyTheNamesTheReplacementGives) {
  struct Case {
    const char* name;
    bool want;
  };
  const Case cases[] = {
      {"launcher.exe.moved-aside-1", true},
      {"AcmeDesk-console.exe.moved-aside-27", true},
      {"launcher.exe.moved-aside-", false},
      {"launcher.exe.moved-aside-1a", false},
      {".moved-aside-1", false},
      {"launcher.exe", false},
      {"launcher.exe.replacing", false},
      {"notes.moved-aside-2.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isMovedAsideName(c.name), c.want) << c.name;
  EXPECT_EQ(movedAsideName("C:\\App\\launcher.exe", 3), "C:\\App\\launcher.exe.moved-aside-3");
  EXPECT_EQ(incomingName("C:\\App\\launcher.exe"), "C:\\App\\launcher.exe.replacing");
}

}  // namespace
}  // namespace launcher
