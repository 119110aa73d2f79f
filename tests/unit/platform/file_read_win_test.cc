#include "platform/file_read.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/error_codes.h"
#include "platform/handle_win.h"
#include "platform/winerror_win.h"
#include "support/result_matchers.h"
#include "support/scratch_dir_win.h"

namespace launcher {
namespace {

using ::testing::AnyOf;
using testing::ErrorIs;
using testing::IsOk;
using testing::ScratchDir;
using ::testing::StartsWith;

class FileReadWin : public ::testing::Test {
 protected:
  std::string path() const { return dir_ / "f.yaml"; }
  ScratchDir dir_;
};

TEST_F(FileReadWin, ReadsAllBytes) {
  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  dir_.file("f.yaml", bytes);
  Result<std::string> r = readWholeFile(path());
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, bytes);
  dir_.file("f.yaml", "");
  r = readWholeFile(path());
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, "");
}

TEST_F(FileReadWin, ReadsWhileOthersHoldTheFileOpenForWriting) {
  dir_.file("f.yaml", "baseDir: a\n");
  const OwnedHandle h(CreateFileW(widen(path()).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(h);
  Result<std::string> r = readWholeFile(path());
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, "baseDir: a\n");
}

TEST_F(FileReadWin, MissingFileGivesOpenErrorWithPathAsGiven) {
  for (const std::string& path :
       {dir_ / "missing.yaml", std::string("missing-dir\\x.yaml"), std::string("missing.yaml")}) {
    Result<std::string> r = readWholeFile(path);
    ASSERT_THAT(r, ErrorIs(StartsWith("open " + path + ": "))) << path;
    EXPECT_TRUE(isNotExist(r.error())) << r.error().text;
    EXPECT_EQ(r.error().text, fsError("open", path, r.error().code).text);
  }
}

TEST_F(FileReadWin, FolderCannotBeRead) {
  Result<std::string> r = readWholeFile(dir_.path());
  ASSERT_THAT(r, ErrorIs(AnyOf(StartsWith("open " + dir_.path() + ": "),
                               StartsWith("read " + dir_.path() + ": "))));
  EXPECT_FALSE(isNotExist(r.error())) << r.error().text;
}

// Windows would open the file named up to the NUL character instead.
TEST_F(FileReadWin, PathHoldingANulCharacterIsRefused) {
  dir_.file("f.yaml", "baseDir: a\n");
  const std::string cut = path() + std::string(1, '\0') + ".other";
  EXPECT_THAT(readWholeFile(cut),
              ErrorIs(fsError("open", cut, kErrorInvalidName).text, kErrorInvalidName));
}

TEST_F(FileReadWin, ReadsBeyondTheClassicPathLimit) {
  std::string rel = "d";
  while ((dir_ / rel).size() < 300) rel += "\\" + std::string(40, 'd');
  dir_.put(rel + "\\f.yaml", "deep: 1\n");
  Result<std::string> r = readWholeFile(dir_ / rel + "\\f.yaml");
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, "deep: 1\n");
}

}  // namespace
}  // namespace launcher
