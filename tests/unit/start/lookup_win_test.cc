// The program lookup against real files: path forms, the search path and
// the current-directory refusal.
#include "start/lookup.h"

#include <gtest/gtest.h>

#include "platform/fs_win.h"
#include "support/scratch_dir_win.h"

namespace launcher {
namespace {

using Outcome = LookupResult::Outcome;
using testing::CurrentDirectory;
using testing::ScratchDir;

class RealLookup : public ::testing::Test {
 protected:
  RealLookup() {
    scratch.dir("bin");
    scratch.dir("other");
    scratch.dir("cwd");
  }
  LookupResult look(const std::string& program, LookupEnvironment env = {}) {
    return lookupProgram(program, env, files);
  }
  ScratchDir scratch;
  ProgramFiles files{windowsFileSystem()};
};

// The lookup's view of the Windows file system.
TEST_F(RealLookup, FileQueries) {
  scratch.file("bin\\a.exe");
  EXPECT_TRUE(files.isFile(scratch / "bin\\a.exe"));
  EXPECT_FALSE(files.isFile(scratch / "bin"));
  EXPECT_FALSE(files.isFile(scratch / "bin\\missing.exe"));
  EXPECT_FALSE(files.isFile(scratch / "bin\\a.exe\\below"));
  EXPECT_FALSE(files.isFile(""));
  EXPECT_FALSE(files.isFile(std::string("a\0b", 3)));
}

TEST_F(RealLookup, SameFile) {
  scratch.file("bin\\a.exe");
  scratch.file("other\\a.exe");
  CurrentDirectory cd(scratch / "bin");
  EXPECT_TRUE(files.sameFile(scratch / "bin\\a.exe", "a.exe"));
  EXPECT_TRUE(files.sameFile(scratch / "bin\\a.exe", scratch / "other\\..\\bin\\a.exe"));
  EXPECT_FALSE(files.sameFile(scratch / "bin\\a.exe", scratch / "other\\a.exe"));
  EXPECT_FALSE(files.sameFile(scratch / "bin\\a.exe", scratch / "bin\\missing.exe"));
  EXPECT_FALSE(files.sameFile(scratch / "bin\\missing.exe", scratch / "bin\\missing.exe"));
}

TEST_F(RealLookup, PathForms) {
  scratch.file("bin\\javaw.com");
  scratch.file("bin\\javaw.exe");
  scratch.file("bin\\javaw");
  scratch.file("bin\\only.exe");
  scratch.dir("bin\\dir.com");
  scratch.file("bin\\dir.exe");
  // With its extension the file itself; without, .com before .exe and never
  // the text itself.
  EXPECT_EQ(look(scratch / "bin\\javaw.exe").path, scratch / "bin\\javaw.exe");
  EXPECT_EQ(look(scratch / "bin\\javaw").path, scratch / "bin\\javaw.com");
  EXPECT_EQ(look(scratch / "bin\\only").path, scratch / "bin\\only.exe");
  // A directory of a candidate's name is passed over.
  EXPECT_EQ(look(scratch / "bin\\dir").path, scratch / "bin\\dir.exe");
  // PATHEXT decides the list; a lone ';' leaves only the exact name.
  EXPECT_EQ(look(scratch / "bin\\javaw", {"EXE;.Bat", std::nullopt, false}).path,
            scratch / "bin\\javaw.exe");
  EXPECT_EQ(look(scratch / "bin\\javaw", {";", std::nullopt, false}).path, scratch / "bin\\javaw");
  EXPECT_EQ(look(scratch / "bin\\nothing").outcome, Outcome::NotFound);

  // A relative path is resolved against the current directory and accepted.
  CurrentDirectory cd(scratch.path());
  const LookupResult relative = look(".\\bin\\only.exe");
  EXPECT_EQ(relative.outcome, Outcome::Found);
  EXPECT_EQ(relative.path, ".\\bin\\only.exe");
}

TEST_F(RealLookup, BareNameOnTheSearchPath) {
  scratch.file("other\\javaw.exe");
  scratch.file("bin\\javaw.exe");
  const std::string path = scratch / "missing" + ";" + scratch / "bin" + ";" + scratch / "other";
  CurrentDirectory cd(scratch / "cwd");
  const LookupResult r = look("javaw", {std::nullopt, path, false});
  EXPECT_EQ(r.outcome, Outcome::Found);
  EXPECT_EQ(r.path, scratch / "bin\\javaw.exe");
}

TEST_F(RealLookup, CurrentDirectoryRefusal) {
  scratch.file("cwd\\tool.exe");
  scratch.file("bin\\tool.exe");
  scratch.file("cwd\\here.exe");
  CurrentDirectory cd(scratch / "cwd");
  const std::string path = scratch / "bin";
  // Found in the current directory and, as another file, on the path.
  EXPECT_EQ(look("tool", {std::nullopt, path, false}).outcome, Outcome::RefusedCurrentDirectory);
  EXPECT_EQ(look("here", {std::nullopt, path, false}).outcome, Outcome::RefusedCurrentDirectory);
  // The current directory is also on the search path: the same file.
  const LookupResult same = look("here", {std::nullopt, scratch / "cwd", false});
  EXPECT_EQ(same.outcome, Outcome::Found);
  EXPECT_EQ(same.path, scratch / "cwd\\here.exe");
  // Without the current-directory stage, the path's program is taken.
  const LookupResult skipped = look("tool", {std::nullopt, path, true});
  EXPECT_EQ(skipped.outcome, Outcome::Found);
  EXPECT_EQ(skipped.path, scratch / "bin\\tool.exe");
  EXPECT_EQ(look("here", {std::nullopt, path, true}).outcome, Outcome::NotFound);
}

}  // namespace
}  // namespace launcher
