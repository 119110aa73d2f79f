// An update that carries the running launcher's own file, over an in-memory
// file system where the running program's file can be renamed but neither
// written nor deleted, as on Windows.
#include <gtest/gtest.h>

#include <algorithm>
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

// The clean-up at the start of a roll, in a folder where the launcher's two
// variants live beside files of a vendor and of another program: only what
// the launcher can have moved aside goes.
TEST(RunningProgram, TheCleanUpRemovesOnlyWhatTheLauncherMovedAside) {
  struct Case {
    const char* name;
    bool removed;
  };
  const Case cases[] = {
      {"launcher.exe.moved-aside-1", true},
      {"launcher.exe.moved-aside-100", true},        // the last name tried
      {"launcher-console.exe.moved-aside-2", true},  // the sibling's
      {"LAUNCHER.EXE.moved-aside-3", true},          // Windows names know no case
      {"Launcher-Console.Exe.moved-aside-4", true},
      {"launcher.exe.moved-aside-7", false},    // still running
      {"data.moved-aside-3", false},            // a vendor's file
      {"app.exe.moved-aside-", false},          // no number
      {"other.exe.moved-aside-2", false},       // another program's
      {"launcher.exe.moved-aside-0", false},    // never written
      {"launcher.exe.moved-aside-01", false},   // a leading zero
      {"launcher.exe.moved-aside-101", false},  // beyond the last name tried
      {"launcher.exe.moved-aside-99999999999999999999", false},
      {"launcher.exe.moved-aside-+1", false},
      {"launcher.exe.moved-aside-1a", false},
      {"launcher.exe.MOVED-ASIDE-5", false},  // the suffix is always written so
      {"launcher.exe.moved-aside-1.txt", false},
      {"xlauncher.exe.moved-aside-1", false},
      {"launcher.exe.replacing.moved-aside-1", false},
      {"launcher-check.exe.moved-aside-1", false},  // the check never replaces itself
      {"launcher-console-console.exe.moved-aside-1", false},
      {"launcher.moved-aside-1", false},
      {".moved-aside-1", false},
  };
  FakeFs fs;
  fs.addFile("C:\\App\\launcher.exe", "exe");
  fs.addFile("C:\\App\\launcher-console.exe", "console exe");
  fs.addFile("C:\\App\\launcher-check.exe", "check exe");
  fs.addDir("C:\\App\\launcher.exe.moved-aside-6");  // a folder of that name
  for (const Case& c : cases) fs.addFile(std::string("C:\\App\\") + c.name, c.name);
  fs.setProgramFile("C:\\App\\launcher.exe.moved-aside-7");  // a launch that still runs
  fs.setProgramFile("C:\\App\\launcher.exe");                // this launch

  removeMovedAsideFiles(fs, "C:\\App\\launcher.exe");
  const Tree left = fs.tree("C:\\App");
  for (const Case& c : cases) EXPECT_EQ(left.count(c.name) == 0, c.removed) << c.name;
  for (const char* kept : {"launcher.exe", "launcher-console.exe", "launcher-check.exe",
                           "launcher.exe.moved-aside-6"}) {
    EXPECT_EQ(left.count(kept), 1u) << kept;
  }
}

// Each variant removes the other's moved-aside files while that variant is
// installed in the folder, whatever the branded name; without it, a name
// that only looks like the sibling's is not taken for one.
TEST(RunningProgram, TheCleanUpTakesTheSiblingVariantWhenItIsInstalled) {
  struct Case {
    const char* program;
    std::vector<std::string> installed;  // beside the program
    std::vector<std::string> asides;     // moved-aside names in the folder
    std::vector<std::string> removed;
  };
  const Case cases[] = {
      {"launcher-console.exe",
       {"launcher.exe"},
       {"launcher.exe.moved-aside-1", "launcher-console.exe.moved-aside-2"},
       {"launcher.exe.moved-aside-1", "launcher-console.exe.moved-aside-2"}},
      {"Acme Desk.exe",
       {"Acme Desk-console.exe"},
       {"acme desk-console.exe.moved-aside-1", "launcher-console.exe.moved-aside-1"},
       {"acme desk-console.exe.moved-aside-1"}},
      {"launcher.exe", {}, {"launcher-console.exe.moved-aside-1"}, {}},
      {"launcher-console.exe", {}, {"launcher.exe.moved-aside-1"}, {}},
      // A product named "x-console": its console variant is "x-console-console.exe".
      {"x-console.exe",
       {"x-console-console.exe"},
       {"x-console-console.exe.moved-aside-1", "x.exe.moved-aside-1"},
       {"x-console-console.exe.moved-aside-1"}},
      {"x-console-console.exe",
       {"x-console.exe"},
       {"x-console.exe.moved-aside-1", "x-console-console-console.exe.moved-aside-1"},
       {"x-console.exe.moved-aside-1"}},
      // A sibling's name that is a folder is no installed variant.
      {"launcher.exe", {}, {"launcher-console.exe\\", "launcher-console.exe.moved-aside-3"}, {}},
      // A program that is no .exe has no variant.
      {"run",
       {"run-console.exe"},
       {"run.moved-aside-1", "run-console.exe.moved-aside-1"},
       {"run.moved-aside-1"}},
  };
  for (const Case& c : cases) {
    FakeFs fs;
    const std::string dir = "C:\\Prog\\";
    fs.addFile(dir + c.program, "program");
    fs.setProgramFile(dir + c.program);
    for (const std::string& name : c.installed) fs.addFile(dir + name, "variant");
    for (const std::string& name : c.asides) {
      if (name.back() == '\\') {
        fs.addDir(dir + name);
      } else {
        fs.addFile(dir + name, "old");
      }
    }
    removeMovedAsideFiles(fs, dir + c.program);
    const Tree left = fs.tree("C:\\Prog");
    for (const std::string& name : c.asides) {
      if (name.back() == '\\') continue;
      const bool removed = std::find(c.removed.begin(), c.removed.end(), name) != c.removed.end();
      EXPECT_EQ(left.count(name) == 0, removed) << c.program << ": " << name;
    }
  }
}

TEST(MovedAsideName, OnlyTheNamesTheReplacementGives) {
  struct Case {
    const char* name;
    const char* fileName;
    bool want;
  };
  const Case cases[] = {
      {"launcher.exe.moved-aside-1", "launcher.exe", true},
      {"AcmeDesk-console.exe.moved-aside-27", "acmedesk-CONSOLE.exe", true},
      {"launcher.exe.moved-aside-100", "launcher.exe", true},
      {"launcher.exe.moved-aside-", "launcher.exe", false},
      {"launcher.exe.moved-aside-1a", "launcher.exe", false},
      {"launcher.exe.moved-aside-0", "launcher.exe", false},
      {"launcher.exe.moved-aside-007", "launcher.exe", false},
      {"launcher.exe.moved-aside-101", "launcher.exe", false},
      {"launcher.exe.moved-aside-1", "other.exe", false},
      {"launcher.exe.moved-aside-1", "", false},
      {".moved-aside-1", "", false},
      {"launcher.exe", "launcher.exe", false},
      {"launcher.exe.replacing", "launcher.exe", false},
      {"notes.moved-aside-2.txt", "notes", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isMovedAsideNameOf(c.name, c.fileName), c.want) << c.name << " of " << c.fileName;
  }
  // Every name the replacement gives is recognised as its own.
  for (unsigned n = 1; n <= kMovedAsideNames; ++n) {
    EXPECT_TRUE(isMovedAsideNameOf(movedAsideName("launcher.exe", n), "launcher.exe")) << n;
  }
  EXPECT_EQ(movedAsideName("C:\\App\\launcher.exe", 3), "C:\\App\\launcher.exe.moved-aside-3");
  EXPECT_EQ(incomingName("C:\\App\\launcher.exe"), "C:\\App\\launcher.exe.replacing");
}

TEST(MovedAsideName, SiblingVariantsByTheBuildsNames) {
  struct Case {
    const char* fileName;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"launcher.exe", {"launcher-console.exe"}},
      {"launcher-console.exe", {"launcher.exe", "launcher-console-console.exe"}},
      {"Acme Desk.EXE", {"Acme Desk-console.exe"}},
      {"ACME-CONSOLE.EXE", {"ACME.exe", "ACME-CONSOLE-console.exe"}},
      {"-console.exe", {"-console-console.exe"}},
      {".exe", {}},
      {"launcher", {}},
      {"launcher.exe.moved-aside-1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(siblingVariantNames(c.fileName), c.want) << c.fileName;
}

}  // namespace
}  // namespace launcher
