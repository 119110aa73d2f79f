// The update roll's lines and outcomes over an in-memory file system.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/appconf.h"
#include "platform/error_codes.h"
#include "platform/fs.h"
#include "support/fake_fs.h"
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

}  // namespace
}  // namespace launcher
