// The update roll on real files: its lines, its outcome and what it leaves
// in the base directory and the update folder.
#include "update/update_roll.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/appconf.h"
#include "platform/error_codes.h"
#include "platform/handle_win.h"
#include "platform/winerror_win.h"
#include "support/result_matchers.h"
#include "support/scratch_test_win.h"
#include "update/copy_tree.h"

namespace launcher {
namespace {

using testing::CurrentDirectory;
using testing::ErrorIs;
using testing::forwardSlashes;
using ::testing::StartsWith;

class UpdateRollFiles : public testing::ScratchTest {
 protected:
  std::vector<std::string> roll(const std::string& baseDir, bool clean,
                                PhaseOutcome* outcome = nullptr) {
    AppConf conf;
    conf.BaseDir = baseDir;
    conf.Update.RollUpdate = true;
    conf.Update.CleanAfterUpdate = clean;
    std::vector<std::string> lines;
    PhaseOutcome result = runUpdateRoll(
        conf, [&](std::string_view l) { lines.emplace_back(l); }, fs_);
    if (outcome) *outcome = result;
    return lines;
  }
};

TEST_F(UpdateRollFiles, RollMergesIntoTheBaseDirectoryAndRemovesTheUpdate) {
  put("App\\app.jar", std::string(100000, 'o'));
  put("App\\user.conf", "mine");
  put("App\\lib\\a.jar", "old a");
  put("App\\lib\\local.jar", "L");
  std::string big(300000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
  put("App\\update\\app.jar", "short new app");
  put("App\\update\\lib\\a.jar", "new a");
  put("App\\update\\lib\\big.bin", big);
  put("App\\update\\new\\deep\\er\\x.txt", "x");
  PhaseOutcome outcome;
  std::string app = dir_ / "App";
  EXPECT_EQ(roll(app, true, &outcome),
            (std::vector<std::string>{"update dir at path " + app + "/update\n",
                                      "update directory deleted " + app + "/update\n"}));
  EXPECT_FALSE(outcome.ends());
  EXPECT_EQ(read("App\\app.jar"), "short new app");
  EXPECT_EQ(read("App\\user.conf"), "mine");
  EXPECT_EQ(read("App\\lib\\a.jar"), "new a");
  EXPECT_EQ(read("App\\lib\\local.jar"), "L");
  EXPECT_EQ(read("App\\lib\\big.bin"), big);
  EXPECT_EQ(read("App\\new\\deep\\er\\x.txt"), "x");
  EXPECT_FALSE(dir_.exists("App\\update"));
}

TEST_F(UpdateRollFiles, FileHeldOpenWithoutWriteSharingStopsTheCopy) {
  put("App\\update\\a.txt", "new a");
  put("App\\update\\b.txt", "new b");
  put("App\\update\\c.txt", "new c");
  put("App\\b.txt", "old b");
  OwnedHandle held(CreateFileW(widen(dir_ / "App\\b.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  Status s = copyTree(fs_, dir_ / "App\\update", dir_ / "App");
  PhaseOutcome outcome;
  std::vector<std::string> lines = roll(dir_ / "App", true, &outcome);
  held.reset();
  const std::string heldPath = dir_ / "App\\b.txt";
  EXPECT_THAT(
      s, ErrorIs(fsError("open", heldPath, kErrorSharingViolation).text, kErrorSharingViolation));
  ASSERT_FALSE(s.ok());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "update roll error " + s.error().text + "\n");
  EXPECT_EQ(outcome.exitStatus, std::optional<std::int32_t>(-1));
  EXPECT_EQ(read("App\\a.txt"), "new a");
  EXPECT_EQ(read("App\\b.txt"), "old b");
  EXPECT_FALSE(dir_.exists("App\\c.txt"));
  EXPECT_TRUE(dir_.exists("App\\update\\c.txt"));
}

TEST_F(UpdateRollFiles, UpdateFileHeldWithoutDeleteSharingFailsTheRemoval) {
  put("App\\update\\a.txt", "new a");
  put("App\\update\\lib\\b.jar", "new b");
  put("App\\update\\z.txt", "new z");
  OwnedHandle held(CreateFileW(widen(dir_ / "App\\update\\lib\\b.jar").c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  PhaseOutcome outcome;
  std::string app = dir_ / "App";
  std::vector<std::string> lines = roll(app, true, &outcome);
  held.reset();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[1], StartsWith("update clean error remove " + app + "/update\\lib\\b.jar: "));
  EXPECT_NE(lines[1].back(), '\n');
  EXPECT_EQ(outcome.exitStatus, std::optional<std::int32_t>(-1));
  EXPECT_EQ(read("App\\lib\\b.jar"), "new b");
  EXPECT_EQ(read("App\\z.txt"), "new z");
  EXPECT_FALSE(dir_.exists("App\\update\\a.txt"));
  EXPECT_FALSE(dir_.exists("App\\update\\z.txt"));
  EXPECT_TRUE(dir_.exists("App\\update\\lib\\b.jar"));
  // The next launch copies the rest again and finishes.
  EXPECT_EQ(roll(app, true).back(), "update directory deleted " + app + "/update\n");
  EXPECT_FALSE(dir_.exists("App\\update"));
}

TEST_F(UpdateRollFiles, EmptyUpdateFolderAndMissingOnes) {
  dir_.dir("App");
  dir_.dir("App\\update");
  std::string app = dir_ / "App";
  EXPECT_EQ(roll(app, true),
            (std::vector<std::string>{"update dir at path " + app + "/update\n",
                                      "update directory deleted " + app + "/update\n"}));
  EXPECT_FALSE(dir_.exists("App\\update"));
  EXPECT_EQ(roll(app, true), std::vector<std::string>{"update directory " + app +
                                                      "/update doesn't exist. skip update\n"});
  std::string missing = dir_ / "NoSuchApp";
  PhaseOutcome outcome;
  EXPECT_EQ(roll(missing, true, &outcome),
            std::vector<std::string>{"update directory " + missing +
                                     "/update doesn't exist. skip update\n"});
  EXPECT_FALSE(outcome.ends());
}

TEST_F(UpdateRollFiles, UpdateFolderThatIsAFile) {
  put("App\\update", "not a folder");
  PhaseOutcome outcome;
  std::string app = dir_ / "App";
  EXPECT_EQ(roll(app, true, &outcome),
            (std::vector<std::string>{"update dir at path " + app + "/update\n",
                                      "update roll error source is not a directory\n"}));
  EXPECT_EQ(outcome.exitStatus, std::optional<std::int32_t>(-1));
}

TEST_F(UpdateRollFiles, BaseDirectorySpellings) {
  std::string app = dir_ / "App";
  const std::string slashed = forwardSlashes(app);
  struct Case {
    std::string base;
    std::string shown;
  };
  const Case cases[] = {
      {app + "\\", app + "\\/update"},
      {slashed, slashed + "/update"},
      {slashed + "/", slashed + "/update"},
  };
  for (const Case& c : cases) {
    put("App\\update\\lib\\a.txt", "A for " + c.base);
    EXPECT_EQ(roll(c.base, true),
              (std::vector<std::string>{"update dir at path " + c.shown + "\n",
                                        "update directory deleted " + c.shown + "\n"}))
        << c.base;
    EXPECT_EQ(read("App\\lib\\a.txt"), "A for " + c.base);
    EXPECT_FALSE(dir_.exists("App\\update"));
  }
}

TEST_F(UpdateRollFiles, EmptyBaseDirectoryUsesTheCurrentFolder) {
  put("Work\\update\\a.txt", "A");
  put("Work\\update\\sub\\b.txt", "B");
  {
    CurrentDirectory cwd(dir_ / "Work");
    EXPECT_EQ(roll("", true), (std::vector<std::string>{"update dir at path update\n",
                                                        "update directory deleted update\n"}));
  }
  EXPECT_EQ(read("Work\\a.txt"), "A");
  EXPECT_EQ(read("Work\\sub\\b.txt"), "B");
  EXPECT_FALSE(dir_.exists("Work\\update"));
}

TEST_F(UpdateRollFiles, ReadOnlyFilesTravelAndLeaveTheUpdate) {
  put("App\\update\\ro.txt", "R");
  ASSERT_TRUE(dir_.makeReadOnly("App\\update\\ro.txt"));
  put("App\\update\\rw.txt", "W");
  EXPECT_EQ(roll(dir_ / "App", true).size(), 2u);
  EXPECT_TRUE(dir_.isReadOnly("App\\ro.txt"));
  EXPECT_FALSE(dir_.isReadOnly("App\\rw.txt"));
  EXPECT_EQ(read("App\\ro.txt"), "R");
  EXPECT_FALSE(dir_.exists("App\\update"));
}

// A base directory whose NUL element the copy's cleaning drops: the copy
// goes ahead, the removal of the update folder text is refused, since
// Windows would read it only up to the NUL.
TEST_F(UpdateRollFiles, BaseDirectoryHoldingANulCharacter) {
  put("App\\keep.txt", "keep");
  put("App\\update\\a.txt", "new a");
  std::string base = dir_ / "App\\" + std::string(1, '\0') + "\\..";
  PhaseOutcome outcome;
  std::vector<std::string> lines = roll(base, true, &outcome);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "update dir at path " + base + "/update\n");
  EXPECT_THAT(lines[1], StartsWith("update clean error CreateFile " + base + "/update: "));
  EXPECT_EQ(outcome.exitStatus, std::optional<std::int32_t>(-1));
  EXPECT_EQ(read("App\\keep.txt"), "keep");
  EXPECT_EQ(read("App\\a.txt"), "new a");
  EXPECT_TRUE(dir_.exists("App\\update\\a.txt"));
}

}  // namespace
}  // namespace launcher
