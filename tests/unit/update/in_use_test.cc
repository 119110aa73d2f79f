// Files that another process has open, over an in-memory file system: the
// copy's exclusive create with its allowance for files held a moment, and
// the roll that is deferred while a file it would replace is in use.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/appconf.h"
#include "platform/error_codes.h"
#include "support/fake_fs.h"
#include "support/result_matchers.h"
#include "support/roll_run.h"
#include "update/copy_tree.h"

namespace launcher {
namespace {

using namespace launcher::testing;

constexpr const char* kSharingText =
    "The process cannot access the file because it is being used by another process.";

// The mutating steps of the journal (creates, folders made, renames ...).
std::size_t changes(const FakeFs& fs) { return fs.journal().size(); }

TEST(ExclusiveCreate, FileHeldAMomentIsWaitedForUpToTheAllowance) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> heldMs;  // nullopt: held until the end
    bool copied;
    std::uint64_t sleptMs;
  };
  const Case cases[] = {
      {"not held", 0, true, 0},
      {"held a moment", 130, true, 150},
      {"held just under the allowance", 1990, true, 2000},
      {"held past the allowance", 2001, false, 2000},
      {"held for good", std::nullopt, false, 2000},
  };
  for (const Case& c : cases) {
    FakeFs fs;
    fs.addFile("C:\\src\\a.jar", "new");
    fs.addFile("C:\\dst\\a.jar", "old, held by its reader");
    if (!c.heldMs) {
      fs.holdOpen("C:\\dst\\a.jar");
    } else if (*c.heldMs > 0) {
      fs.holdOpenFor("C:\\dst\\a.jar", *c.heldMs);
    }
    Status copied = copyTree(fs, "C:\\src", "C:\\dst");
    if (c.copied) {
      EXPECT_THAT(copied, IsOk()) << c.name;
      EXPECT_EQ(fs.fileData("C:\\dst\\a.jar"), "new") << c.name;
    } else {
      EXPECT_THAT(copied, ErrorIs(std::string("open C:\\dst\\a.jar: ") + kSharingText,
                                  kErrorSharingViolation))
          << c.name;
      EXPECT_EQ(fs.fileData("C:\\dst\\a.jar"), "old, held by its reader") << c.name;
    }
    EXPECT_EQ(fs.sleptMs(), c.sleptMs) << c.name;
    EXPECT_EQ(fs.openCount(), 0u) << c.name;
  }
}

TEST(ExclusiveCreate, OtherRefusalsAreNotTriedAgain) {
  FakeFs base;
  base.addFile("C:\\src\\a.jar", "new");
  base.addFile("C:\\dst\\a.jar", "old");
  FaultFs fs(base);
  fs.failOn(Op::createAlways, "C:\\dst\\a.jar", kErrorUserMappedFile);
  EXPECT_THAT(copyTree(fs, "C:\\src", "C:\\dst"),
              ErrorIs(::testing::StartsWith("open C:\\dst\\a.jar: "), kErrorUserMappedFile));
  EXPECT_EQ(base.sleptMs(), 0u);
  EXPECT_EQ(base.fileData("C:\\dst\\a.jar"), "old");
}

AppConf deferringConf() {
  AppConf conf = rollingConf();
  conf.Update.DeferWhileInUse = true;
  return conf;
}

// An installed application and an update that replaces three of its files
// (in copy order: app.jar, lib\a.jar, lib\z.jar) and adds folders and files.
FakeFs stagedApp() {
  FakeFs fs;
  fs.addFile("C:\\App\\app.jar", "old app");
  fs.addFile("C:\\App\\lib\\a.jar", "old a");
  fs.addFile("C:\\App\\lib\\z.jar", "old z");
  fs.addFile("C:\\App\\update\\app.jar", "new app");
  fs.addFile("C:\\App\\update\\lib\\a.jar", "new a");
  fs.addFile("C:\\App\\update\\lib\\new\\n.jar", "new n");
  fs.addFile("C:\\App\\update\\lib\\z.jar", "new z");
  fs.addFile("C:\\App\\update\\more\\m.jar", "new m");
  return fs;
}

std::string deferredLine(const std::string& path) {
  return "update deferred until a later start: file in use " + path + ": " + kSharingText + "\n";
}

TEST(DeferWhileInUse, FirstFileInUseInCopyOrderLeavesEverythingAsItWas) {
  struct Case {
    std::vector<const char*> held;
    const char* named;
  };
  const Case cases[] = {
      {{"C:\\App\\app.jar"}, "C:\\App\\app.jar"},
      {{"C:\\App\\lib\\z.jar"}, "C:\\App\\lib\\z.jar"},
      {{"C:\\App\\lib\\z.jar", "C:\\App\\lib\\a.jar"}, "C:\\App\\lib\\a.jar"},
  };
  for (const Case& c : cases) {
    FakeFs fs = stagedApp();
    for (const char* path : c.held) fs.holdOpen(path);
    const Tree before = fs.tree("C:\\");
    RollRun run = runRoll(deferringConf(), fs);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"update dir at path C:\\App/update\n",
                                                   deferredLine(c.named)}))
        << c.named;
    EXPECT_FALSE(run.outcome.ends()) << c.named << ": the application starts";
    EXPECT_EQ(fs.tree("C:\\"), before) << c.named;
    EXPECT_EQ(changes(fs), 0u) << c.named;
    EXPECT_EQ(fs.openCount(), 0u) << c.named;
    EXPECT_EQ(fs.sleptMs(), 2000u) << c.named << ": one allowance, for the file named";
  }
}

TEST(DeferWhileInUse, RollsInOnceTheFileIsFree) {
  FakeFs fs = stagedApp();
  fs.holdOpenFor("C:\\App\\lib\\a.jar", 60000);
  ASSERT_EQ(runRoll(deferringConf(), fs).lines.back(), deferredLine("C:\\App\\lib\\a.jar"));
  fs.sleepMs(60000);  // the reader ends; a later launch
  RollRun run = runRoll(deferringConf(), fs);
  EXPECT_EQ(run.lines, kRolledLines);
  EXPECT_EQ(fs.tree("C:\\App"), (Tree{{"app.jar", "file:new app"},
                                      {"lib", "dir"},
                                      {"lib\\a.jar", "file:new a"},
                                      {"lib\\new", "dir"},
                                      {"lib\\new\\n.jar", "file:new n"},
                                      {"lib\\z.jar", "file:new z"},
                                      {"more", "dir"},
                                      {"more\\m.jar", "file:new m"}}));
}

TEST(DeferWhileInUse, FileHeldAMomentIsWaitedFor) {
  FakeFs fs = stagedApp();
  fs.holdOpenFor("C:\\App\\lib\\a.jar", 700);
  RollRun run = runRoll(deferringConf(), fs);
  EXPECT_EQ(run.lines, kRolledLines);
  EXPECT_EQ(fs.fileData("C:\\App\\lib\\a.jar"), "new a");
  EXPECT_EQ(fs.sleptMs(), 700u);
}

TEST(DeferWhileInUse, OtherFailuresOfTheLookAreLeftToTheCopy) {
  // A read-only destination refuses the look with access denied: the copy
  // goes on and fails at it as it does without the flag.
  FakeFs fs = stagedApp();
  fs.addFile("C:\\App\\lib\\a.jar", "old a", /*readOnly=*/true);
  FaultFs faulty(fs);
  // A folder whose listing fails in the look only.
  faulty.failOn(Op::list, "C:\\App\\update\\more", kErrorNotReady);
  RollRun run = runRoll(deferringConf(), faulty);
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{"update dir at path C:\\App/update\n",
                                      "update roll error open C:\\App\\lib\\a.jar: Access is "
                                      "denied.\n"}));
  EXPECT_EQ(run.outcome.exitStatus, std::optional<std::int32_t>(-1));
  EXPECT_EQ(fs.fileData("C:\\App\\app.jar"), "new app");
}

TEST(DeferWhileInUse, LinksAreNotLookedThrough) {
  FakeFs fs;
  fs.addFile("C:\\Outside\\held.jar", "outside");
  fs.addFile("C:\\App\\linked\\held.jar", "old");
  fs.holdOpen("C:\\App\\linked\\held.jar");
  fs.addLink("C:\\App\\update\\linked", "C:\\Outside", true);
  fs.addFile("C:\\App\\update\\a.jar", "new a");
  RollRun run = runRoll(deferringConf(), fs);
  EXPECT_EQ(run.lines, kRolledLines);
  EXPECT_EQ(fs.fileData("C:\\App\\a.jar"), "new a");
}

TEST(DeferWhileInUse, FileThatBecomesBusyAfterTheLookFailsTheCopyUntruncated) {
  FakeFs fs = stagedApp();
  FaultFs faulty(fs);
  // The look opens lib\a.jar; right after it, a reader opens it.
  faulty.onCall(Op::createAlways, "C:\\App\\app.jar", [&] { fs.holdOpen("C:\\App\\lib\\a.jar"); });
  RollRun run = runRoll(deferringConf(), faulty);
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{"update dir at path C:\\App/update\n",
                                      std::string("update roll error open C:\\App\\lib\\a.jar: ") +
                                          kSharingText + "\n"}));
  EXPECT_EQ(run.outcome.exitStatus, std::optional<std::int32_t>(-1));
  EXPECT_EQ(fs.fileData("C:\\App\\app.jar"), "new app");
  EXPECT_EQ(fs.fileData("C:\\App\\lib\\a.jar"), "old a");
  EXPECT_EQ(fs.fileData("C:\\App\\lib\\z.jar"), "old z");
}

TEST(DeferWhileInUse, WithoutTheFlagTheCopyStopsAtTheHeldFile) {
  FakeFs fs = stagedApp();
  fs.holdOpen("C:\\App\\lib\\a.jar");
  AppConf conf = deferringConf();
  conf.Update.DeferWhileInUse = false;
  RollRun run = runRoll(conf, fs);
  EXPECT_EQ(run.lines.back(),
            std::string("update roll error open C:\\App\\lib\\a.jar: ") + kSharingText + "\n");
  EXPECT_EQ(fs.fileData("C:\\App\\app.jar"), "new app");
  EXPECT_EQ(fs.fileData("C:\\App\\lib\\a.jar"), "old a");
}

TEST(DestinationFilesInUse, ListsEveryOneInCopyOrderWithoutWaiting) {
  FakeFs fs = stagedApp();
  fs.holdOpen("C:\\App\\lib\\z.jar");
  fs.holdOpenFor("C:\\App\\app.jar", 100);
  const Tree before = fs.tree("C:\\");
  std::vector<FileInUse> busy = destinationFilesInUse(fs, "C:\\App/update", "C:\\App");
  ASSERT_EQ(busy.size(), 2u);
  EXPECT_EQ(busy[0].path, "C:\\App\\app.jar");
  EXPECT_EQ(busy[1].path, "C:\\App\\lib\\z.jar");
  EXPECT_EQ(busy[1].error.code, kErrorSharingViolation);
  EXPECT_EQ(fs.sleptMs(), 0u);
  EXPECT_EQ(fs.tree("C:\\"), before);
  EXPECT_EQ(fs.openCount(), 0u);
}

}  // namespace
}  // namespace launcher
