// Removal of the update folder over an in-memory file system.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/error_codes.h"
#include "support/fake_fs.h"
#include "support/result_matchers.h"
#include "update/remove_tree.h"

namespace launcher {
namespace {

using namespace launcher::testing;

constexpr const char* kSharingText =
    "The process cannot access the file because it is being used by another process.";

TEST(RemoveTree, RemovesEverythingBeneathTheFolder) {
  FakeFs fs;
  fs.addFile("C:\\App\\update\\app.jar", "A");
  fs.addFile("C:\\App\\update\\lib\\a.jar", "a");
  fs.addFile("C:\\App\\update\\lib\\ro.jar", "r", /*readOnly=*/true);
  fs.addDir("C:\\App\\update\\lib\\empty");
  fs.addDir("C:\\App\\update\\rodir", /*readOnly=*/true);
  fs.addDir("C:\\App\\update\\rofull", /*readOnly=*/true);
  fs.addFile("C:\\App\\update\\rofull\\x", "x");
  fs.addFile("C:\\App\\keep.txt", "k");
  ASSERT_THAT(removeTree(fs, "C:\\App/update"), IsOk());
  EXPECT_EQ(fs.tree("C:\\App"), (Tree{{"keep.txt", "file:k"}}));
}

TEST(RemoveTree, AlreadyGoneCountsAsRemoved) {
  FakeFs fs;
  EXPECT_THAT(removeTree(fs, "C:\\App/update"), IsOk());
  fs.addFile("C:\\App\\update\\a", "a");
  fs.addFile("C:\\App\\update\\b", "b");
  FaultFs faulty(fs);
  // An entry that vanishes under the removal, and a folder that does.
  faulty.failOn(Op::deleteFile, "C:\\App/update\\b", kErrorFileNotFound);
  ASSERT_THAT(removeTree(faulty, "C:\\App/update"), IsOk());
  EXPECT_FALSE(fs.exists("C:\\App\\update\\a"));
}

TEST(RemoveTree, LinksGoButNotWhatTheyPointTo) {
  FakeFs fs;
  fs.addFile("C:\\target\\t.txt", "T");
  fs.addFile("C:\\target\\dir\\in.txt", "I");
  fs.addLink("C:\\U\\filelink", "C:\\target\\t.txt", false);
  fs.addLink("C:\\U\\dirlink", "C:\\target\\dir", true);
  fs.addLink("C:\\U\\junction", "C:\\target", true, kReparseTagMountPoint);
  fs.addLink("C:\\U\\sub\\deeper", "C:\\target\\dir", true);
  ASSERT_THAT(removeTree(fs, "C:\\U"), IsOk());
  EXPECT_FALSE(fs.exists("C:\\U"));
  EXPECT_EQ(fs.tree("C:\\target"),
            (Tree{{"dir", "dir"}, {"dir\\in.txt", "file:I"}, {"t.txt", "file:T"}}));
}

TEST(RemoveTree, UpdateFolderThatIsALinkRemovesOnlyTheLink) {
  FakeFs fs;
  fs.addFile("C:\\staged\\a", "a");
  fs.addLink("C:\\App\\update", "C:\\staged", true, kReparseTagMountPoint);
  ASSERT_THAT(removeTree(fs, "C:\\App/update"), IsOk());
  EXPECT_FALSE(fs.exists("C:\\App\\update"));
  EXPECT_EQ(fs.fileData("C:\\staged\\a"), "a");
}

TEST(RemoveTree, EveryEntryIsTriedAndTheFirstFailureKept) {
  FakeFs fs;
  // The fake lists in descending byte order: z, m\..., c, a.
  fs.addFile("C:\\App\\update\\a", "a");
  fs.addFile("C:\\App\\update\\c", "c");
  fs.addFile("C:\\App\\update\\m\\held", "h");
  fs.addFile("C:\\App\\update\\m\\other", "o");
  fs.addFile("C:\\App\\update\\z", "z");
  fs.holdOpen("C:\\App\\update\\m\\held");
  fs.holdOpen("C:\\App\\update\\c");
  EXPECT_THAT(removeTree(fs, "C:\\App/update"),
              ErrorIs(std::string("remove C:\\App/update\\m\\held: ") + kSharingText));
  EXPECT_EQ(fs.tree("C:\\App\\update"),
            (Tree{{"c", "file:c"}, {"m", "dir"}, {"m\\held", "file:h"}}));
}

TEST(RemoveTree, FolderListedAgainWhenItsRemovalFails) {
  FakeFs fs;
  fs.addFile("C:\\U\\a", "a");
  FaultFs faulty(fs);
  faulty.startLog();
  // Something arrives after the listing: the first removal is refused.
  faulty.failOn(Op::removeDir, "C:\\U", kErrorDirNotEmpty);
  ASSERT_THAT(removeTree(faulty, "C:\\U"), IsOk());
  EXPECT_FALSE(fs.exists("C:\\U"));
  std::vector<std::string> folderSteps;
  for (const std::string& call : faulty.log()) {
    if (call.rfind("list", 0) == 0 || call.rfind("removeDir", 0) == 0) folderSteps.push_back(call);
  }
  EXPECT_EQ(folderSteps, (std::vector<std::string>{"list C:\\U", "removeDir C:\\U", "list C:\\U",
                                                   "removeDir C:\\U"}));
}

TEST(RemoveTree, LastAttemptErrorIsTheResult) {
  FakeFs fs;
  fs.addDir("C:\\U");
  FaultFs faulty(fs);
  faulty.failOn(Op::removeDir, "C:\\U", kErrorSharingViolation);
  EXPECT_THAT(removeTree(faulty, "C:\\U"), ErrorIs(std::string("remove C:\\U: ") + kSharingText));
  EXPECT_TRUE(fs.exists("C:\\U"));
}

TEST(RemoveTree, FailureTexts) {
  struct Case {
    const char* name;
    Op op;
    const char* path;
    std::uint32_t code;
    const char* word;
    const char* want;
  };
  const Case cases[] = {
      {"listing cannot start", Op::list, "C:\\App/update\\lib", kErrorAccessDenied, "readdir",
       "readdir C:\\App/update\\lib: Access is denied."},
      {"listing breaks off", Op::list, "C:\\App/update\\lib", kErrorNotReady, "FindNextFile",
       "FindNextFile C:\\App/update\\lib: The device is not ready."},
      {"folder cannot be opened", Op::list, "C:\\App/update", kErrorAccessDenied, "open",
       "open C:\\App/update: Access is denied."},
      {"entry query", Op::lstat, "C:\\App/update\\lib\\ro.jar", kErrorAccessDenied, "",
       "CreateFile C:\\App/update\\lib\\ro.jar: Access is denied."},
      {"top query", Op::lstat, "C:\\App/update", kErrorAccessDenied, "",
       "CreateFile C:\\App/update: Access is denied."},
      {"read-only not cleared", Op::setReadOnly, "C:\\App/update\\lib\\ro.jar", kErrorAccessDenied,
       "", "remove C:\\App/update\\lib\\ro.jar: Access is denied."},
  };
  for (const Case& c : cases) {
    FakeFs fs;
    fs.addFile("C:\\App\\update\\lib\\ro.jar", "r", /*readOnly=*/true);
    fs.addFile("C:\\App\\update\\z.txt", "z");
    FaultFs faulty(fs);
    faulty.failOn(c.op, c.path, c.code, 0, c.word);
    EXPECT_THAT(removeTree(faulty, "C:\\App/update"), ErrorIs(c.want)) << c.name;
    if (std::string(c.name) != "top query" && std::string(c.name) != "folder cannot be opened") {
      EXPECT_FALSE(fs.exists("C:\\App\\update\\z.txt")) << c.name << ": other entries still go";
    }
  }
}

TEST(RemoveTree, DeepTreeNeedsNoDeepStack) {
  FakeFs fs;
  std::string path = "C:\\U";
  for (int i = 0; i < 1000; ++i) path += "\\d";
  fs.addFile(path + "\\leaf", "L");
  ASSERT_THAT(removeTree(fs, "C:\\U"), IsOk());
  EXPECT_FALSE(fs.exists("C:\\U"));
}

}  // namespace
}  // namespace launcher
