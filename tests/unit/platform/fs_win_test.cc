// The Windows file system behind the FileSystem interface, on real files.
#include "platform/fs_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error_codes.h"
#include "platform/winerror_win.h"
#include "support/result_matchers.h"
#include "support/scratch_test_win.h"

namespace launcher {
namespace {

using testing::ErrorIs;
using testing::IsOk;

class RealFileSystem : public testing::ScratchTest {};

// The outcome of a call, without its value.
template <class T>
Status outcome(const Result<T>& r) {
  return r.ok() ? Status() : Status(r.error());
}

// Windows would read a path only up to a NUL character, so the operation
// would reach another file or folder than the one named: every operation
// refuses such a path as an invalid name, with its own operation word.
TEST_F(RealFileSystem, PathsHoldingANulCharacterAreRefused) {
  put("App\\keep.txt", "keep");
  put("App\\sub\\x.txt", "x");
  const std::string nul(1, '\0');
  const std::string keep = dir_ / "App\\keep.txt" + nul + "x";
  const std::string sub = dir_ / "App\\sub" + nul + "x";
  struct Case {
    const char* word;
    std::string path;
    Status (*call)(FileSystem&, const std::string&);
  };
  using P = const std::string&;
  const Case cases[] = {
      {"CreateFile", keep, [](FileSystem& fs, P p) { return outcome(fs.stat(p)); }},
      {"CreateFile", keep, [](FileSystem& fs, P p) { return outcome(fs.lstat(p)); }},
      {"CreateFile", sub, [](FileSystem& fs, P p) { return outcome(fs.identity(p)); }},
      {"open", sub, [](FileSystem& fs, P p) { return outcome(fs.list(p)); }},
      {"mkdir", sub, [](FileSystem& fs, P p) { return fs.makeDirs(p); }},
      {"open", keep, [](FileSystem& fs, P p) { return outcome(fs.openRead(p)); }},
      {"open", keep, [](FileSystem& fs, P p) { return outcome(fs.createAlways(p)); }},
      {"chmod", keep, [](FileSystem& fs, P p) { return fs.setReadOnly(p, true); }},
      {"remove", keep, [](FileSystem& fs, P p) { return fs.deleteFile(p); }},
      {"remove", sub, [](FileSystem& fs, P p) { return fs.removeDir(p); }},
  };
  for (const Case& c : cases) {
    Status s = c.call(fs_, c.path);
    EXPECT_THAT(s, ErrorIs(fsError(c.word, c.path, kErrorInvalidName).text, kErrorInvalidName))
        << c.word;
    if (!s.ok()) {
      EXPECT_FALSE(isNotExist(s.error())) << c.word;
    }
  }
  EXPECT_EQ(read("App\\keep.txt"), "keep");
  EXPECT_FALSE(dir_.isReadOnly("App\\keep.txt"));
  EXPECT_EQ(read("App\\sub\\x.txt"), "x");
}

TEST_F(RealFileSystem, MetadataAndListing) {
  put("d\\f.txt", "f");
  dir_.dir("d\\sub");
  Result<PathInfo> folder = fs_.stat(dir_ / "d");
  ASSERT_THAT(folder, IsOk());
  EXPECT_TRUE(folder->isDir());
  Result<PathInfo> file = fs_.lstat(dir_ / "d\\f.txt");
  ASSERT_THAT(file, IsOk());
  EXPECT_EQ(file->kind, EntryKind::file);
  Result<std::vector<DirEntry>> entries = fs_.list(dir_ / "d");
  ASSERT_THAT(entries, IsOk());
  ASSERT_EQ(entries->size(), 2u);
  for (const DirEntry& e : *entries) {
    EXPECT_EQ(e.kind, e.name == "sub" ? EntryKind::folder : EntryKind::file) << e.name;
  }
  Result<FileIdentity> a = fs_.identity(dir_ / "d");
  Result<FileIdentity> b = fs_.identity(dir_ / "d\\sub\\..");
  ASSERT_THAT(a, IsOk());
  ASSERT_THAT(b, IsOk());
  EXPECT_EQ(*a, *b);
  Result<std::vector<DirEntry>> missing = fs_.list(dir_ / "nope");
  EXPECT_THAT(missing, ErrorIs(::testing::StartsWith("open " + (dir_ / "nope") + ": ")));
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(isNotExist(missing.error()));
  EXPECT_THAT(fs_.list(dir_ / "d\\f.txt"),
              ErrorIs(::testing::StartsWith("readdir " + (dir_ / "d\\f.txt") + ": ")));
}

// Errors of operations on an open file name the path it was opened with,
// whichever other files are open; a closed file is no longer known.
TEST_F(RealFileSystem, OpenFilesKeepTheirPaths) {
  put("a.txt", "a");
  Result<FileHandle> in = fs_.openRead(dir_ / "a.txt");
  ASSERT_THAT(in, IsOk());
  Result<FileHandle> out = fs_.createAlways(dir_ / "b.txt");
  ASSERT_THAT(out, IsOk());
  EXPECT_THAT(fs_.write(*in, "x", 1),
              ErrorIs(::testing::StartsWith("write " + (dir_ / "a.txt") + ": ")));
  EXPECT_THAT(fs_.close(*in), IsOk());
  EXPECT_THAT(fs_.close(*in), ErrorIs("close: not an open file"));
  EXPECT_THAT(fs_.write(*out, "b", 1), IsOk());
  EXPECT_THAT(fs_.close(*out), IsOk());
  EXPECT_EQ(read("b.txt"), "b");
}

}  // namespace
}  // namespace launcher
