// The lookup's file queries against real files.
#include "start/program_files_win.h"

#include <gtest/gtest.h>

#include "support/scratch_dir_win.h"

namespace launcher {
namespace {

using testing::CurrentDirectory;
using testing::ScratchDir;

class RealProgramFiles : public ::testing::Test {
 protected:
  RealProgramFiles() {
    scratch.dir("bin");
    scratch.dir("other");
  }
  ScratchDir scratch;
  WindowsProgramFiles files;
};

TEST_F(RealProgramFiles, FileKinds) {
  scratch.file("bin\\a.exe");
  EXPECT_EQ(files.kind(scratch / "bin\\a.exe"), PathKind::File);
  EXPECT_EQ(files.kind(scratch / "bin"), PathKind::Directory);
  EXPECT_EQ(files.kind(scratch / "bin\\missing.exe"), PathKind::Missing);
  EXPECT_EQ(files.kind(scratch / "bin\\a.exe\\below"), PathKind::Missing);
  EXPECT_EQ(files.kind(""), PathKind::Missing);
  EXPECT_EQ(files.kind(std::string("a\0b", 3)), PathKind::Missing);
}

TEST_F(RealProgramFiles, SameFile) {
  scratch.file("bin\\a.exe");
  scratch.file("other\\a.exe");
  CurrentDirectory cd(scratch / "bin");
  EXPECT_TRUE(files.sameFile(scratch / "bin\\a.exe", "a.exe"));
  EXPECT_TRUE(files.sameFile(scratch / "bin\\a.exe", scratch / "other\\..\\bin\\a.exe"));
  EXPECT_FALSE(files.sameFile(scratch / "bin\\a.exe", scratch / "other\\a.exe"));
  EXPECT_FALSE(files.sameFile(scratch / "bin\\a.exe", scratch / "bin\\missing.exe"));
  EXPECT_FALSE(files.sameFile(scratch / "bin\\missing.exe", scratch / "bin\\missing.exe"));
}

}  // namespace
}  // namespace launcher
