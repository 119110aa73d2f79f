// The tree copy on real files.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/error_codes.h"
#include "platform/winerror_win.h"
#include "support/result_matchers.h"
#include "support/scratch_test_win.h"
#include "update/copy_tree.h"
#include "update/remove_tree.h"

namespace launcher {
namespace {

using testing::ErrorIs;
using testing::forwardSlashes;
using testing::IsOk;
using testing::ScratchDir;

class CopyTreeFiles : public testing::ScratchTest {};

TEST_F(CopyTreeFiles, NamesAreCopiedInByteOrder) {
  // Each name stands as a folder at the destination, so the copy stops at
  // the first one it reaches: Alpha, then _x, then beta.
  for (const char* name : {"beta", "Alpha", "_x"}) {
    put(std::string("src\\") + name, name);
    dir_.dir("dst");
    dir_.dir(std::string("dst\\") + name);
  }
  std::string src = dir_ / "src";
  std::string dst = dir_ / "dst";
  for (const char* expected : {"Alpha", "_x", "beta"}) {
    EXPECT_THAT(copyTree(fs_, src, dst),
                ErrorIs("open " + dst + "\\" + expected + ": is a directory"));
    ASSERT_TRUE(RemoveDirectoryW(widen(dst + "\\" + expected).c_str()));
  }
  EXPECT_THAT(copyTree(fs_, src, dst), IsOk());
  EXPECT_EQ(read("dst\\_x"), "_x");
}

TEST_F(CopyTreeFiles, FolderOverFileAndMissingParents) {
  put("src\\x\\in.txt", "in");
  put("dst\\x", "a file");
  const std::string inTheWay = dir_ / "dst\\x";
  EXPECT_THAT(copyTree(fs_, dir_ / "src", dir_ / "dst"),
              ErrorIs(fsError("mkdir", inTheWay, kErrorPathNotFound).text, kErrorPathNotFound));
  EXPECT_EQ(read("dst\\x"), "a file");

  put("blocker", "file");
  EXPECT_THAT(
      copyTree(fs_, dir_ / "src", dir_ / "blocker\\a\\b"),
      ErrorIs(fsError("mkdir", dir_ / "blocker", kErrorPathNotFound).text, kErrorPathNotFound));
  ASSERT_THAT(copyTree(fs_, dir_ / "src", dir_ / "made\\with\\parents"), IsOk());
  EXPECT_EQ(read("made\\with\\parents\\x\\in.txt"), "in");
}

TEST_F(CopyTreeFiles, SourceThatIsNotAFolder) {
  put("file", "f");
  EXPECT_THAT(copyTree(fs_, dir_ / "file", dir_ / "dst"), ErrorIs("source is not a directory"));
  EXPECT_FALSE(dir_.exists("dst"));
  // Given with forward slashes and a doubled separator, the error carries
  // the cleaned path.
  EXPECT_THAT(copyTree(fs_, forwardSlashes(dir_.path()) + "//missing/", dir_ / "dst"),
              ErrorIs(fsError("CreateFile", dir_ / "missing", kErrorFileNotFound).text,
                      kErrorFileNotFound));
  EXPECT_FALSE(dir_.exists("dst"));
}

TEST_F(CopyTreeFiles, TreesBeyondTheClassicPathLimit) {
  std::string rel = "src";
  while ((dir_ / rel).size() < 400) rel += "\\" + std::string(40, 'd');
  put(rel + "\\leaf.txt", "deep");
  std::string dstRel = "dst" + rel.substr(3);
  ASSERT_THAT(copyTree(fs_, dir_ / "src", dir_ / "dst"), IsOk());
  EXPECT_EQ(read(dstRel + "\\leaf.txt"), "deep");
  ASSERT_THAT(removeTree(fs_, dir_ / "src"), IsOk());
  EXPECT_FALSE(dir_.exists("src"));
}

TEST_F(CopyTreeFiles, CopyOntoItselfIsRefusedBeforeAnyFileIsTouched) {
  put("src\\a.txt", "precious");
  put("src\\sub\\b.txt", "also precious");
  std::string src = dir_ / "src";
  EXPECT_THAT(copyTree(fs_, src, src + "\\.\\"),
              ErrorIs("copy " + src + " " + src + ": destination is the source folder"));
  EXPECT_THAT(
      copyTree(fs_, src, src + "\\sub\\inner"),
      ErrorIs("copy " + src + " " + src + "\\sub\\inner: destination is inside the source folder"));
  EXPECT_EQ(read("src\\a.txt"), "precious");
  EXPECT_EQ(read("src\\sub\\b.txt"), "also precious");
  EXPECT_FALSE(dir_.exists("src\\sub\\inner"));
}

}  // namespace
}  // namespace launcher
