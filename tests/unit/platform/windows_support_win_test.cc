#include "platform/windows_support_win.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error_codes.h"
#include "support/result_matchers.h"
#include "support/scratch_dir_win.h"

namespace launcher {
namespace {

using testing::ErrorIs;
using testing::IsOk;
using testing::ScratchDir;

TEST(WidenPath, ConvertsAndUsesTheExtendedFormOnlyForLongDrivePaths) {
  struct Case {
    std::string in;
    std::wstring want;
  };
  const std::string long248 = "C:\\" + std::string(245, 'a');
  const std::string longUnc = "\\\\server\\share\\" + std::string(300, 'u');
  const Case cases[] = {
      {"", L""},
      {"C:\\App\\lib\\a.jar", L"C:\\App\\lib\\a.jar"},
      {"C:/App/./x", L"C:/App/./x"},  // short paths go as they are
      {"D:\\caf\xc3\xa9\\\xe2\x82\xac\\\xf0\x9f\x98\x80", L"D:\\caf\u00e9\\\u20ac\\\U0001F600"},
      {"C:\\" + std::string(244, 'a'), L"C:\\" + std::wstring(244, L'a')},
      {long248, L"\\\\?\\C:\\" + std::wstring(245, L'a')},
      {"C:/App/./" + std::string(250, 'b') + "/../c", L"\\\\?\\C:\\App\\c"},
      {longUnc, L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'u')},
      {"\\\\?\\C:\\" + std::string(300, 'x'), L"\\\\?\\C:\\" + std::wstring(300, L'x')},
  };
  for (const Case& c : cases) {
    Result<std::wstring> wide = widenPath(c.in);
    ASSERT_THAT(wide, IsOk()) << c.in;
    EXPECT_TRUE(*wide == c.want) << c.in;
  }
}

// Relative, rooted and drive-relative paths are completed against the
// current folder first: the extended-length form is chosen by the length of
// the completed path.
TEST(WidenPath, CompletesPathsAgainstTheCurrentFolderBeforeTheLengthCounts) {
  ScratchDir scratch;
  const std::string folder(240, 'd');
  scratch.dir(folder);
  scratch.file(folder + "\\f.txt", "f");
  const testing::CurrentDirectory cd(scratch.path());
  const std::string here = scratch.path();
  ASSERT_LT(here.size() + 20, std::size_t{248}) << here;
  const std::string drive = here.substr(0, 2);
  const std::string rest(300, 'r');
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      // Short once completed: as written.
      {"lib\\a.jar", "lib\\a.jar"},
      {".\\x\\..\\y", ".\\x\\..\\y"},
      {"\\App", "\\App"},
      {drive + "App", drive + "App"},
      {std::string(200, 's'), std::string(200, 's')},
      // Long once completed, though short as written.
      {folder + "\\f.txt", "\\\\?\\" + here + "\\" + folder + "\\f.txt"},
      {"x\\..\\" + folder + "\\.\\f.txt", "\\\\?\\" + here + "\\" + folder + "\\f.txt"},
      {rest, "\\\\?\\" + here + "\\" + rest},
      {"\\" + rest, "\\\\?\\" + drive + "\\" + rest},
      {"/" + rest, "\\\\?\\" + drive + "\\" + rest},
      {drive + rest, "\\\\?\\" + here + "\\" + rest},
  };
  for (const Case& c : cases) {
    Result<std::wstring> wide = widenPath(c.in);
    ASSERT_THAT(wide, IsOk()) << c.in;
    EXPECT_EQ(narrow(*wide), c.want) << c.in;
  }
  // The completed form names the same file.
  Result<std::wstring> file = widenPath(folder + "\\f.txt");
  ASSERT_THAT(file, IsOk());
  EXPECT_NE(GetFileAttributesW(file->c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SystemFullPath, CompletesAgainstTheCurrentFolder) {
  ScratchDir scratch;
  const testing::CurrentDirectory cd(scratch.path());
  Result<std::wstring> full = systemFullPath(L"a\\..\\b", "a\\..\\b");
  ASSERT_THAT(full, IsOk());
  EXPECT_EQ(narrow(*full), scratch / "b");
  // The empty path names nothing.
  EXPECT_THAT(systemFullPath(L"", ""), ErrorIs(::testing::StartsWith("GetFullPathName : ")));
}

TEST(WidenPath, RefusesANulCharacterAsAnInvalidName) {
  const std::string nul(1, '\0');
  for (const std::string& path : {nul, "C:\\App" + nul, "C:\\App\\" + nul + "\\..", nul + "C:\\App",
                                  "C:\\" + std::string(300, 'x') + nul}) {
    Result<std::wstring> wide = widenPath(path);
    EXPECT_THAT(wide, ErrorIs(systemMessage(kErrorInvalidName), kErrorInvalidName));
    Result<std::wstring> forOp = widenPathFor("remove", path);
    EXPECT_THAT(forOp, ErrorIs(fsError("remove", path, kErrorInvalidName).text, kErrorInvalidName));
    ASSERT_FALSE(forOp.ok());
    EXPECT_FALSE(isNotExist(forOp.error()));
  }
  EXPECT_THAT(widenPathFor("open", "C:\\App"), IsOk());
}

class FileIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.dir("d");
    dir_.dir("d\\sub");
    dir_.file("d\\f.txt", "f");
    dir_.file("d\\g.txt", "g");
  }
  ScratchDir dir_;
};

TEST_F(FileIdentityTest, SpellingsOfOnePathShareTheIdentity) {
  for (bool follow : {true, false}) {
    Result<FileIdentity> file = queryFileIdentity(dir_ / "d\\f.txt", follow);
    Result<FileIdentity> again = queryFileIdentity(dir_ / "d\\sub\\..\\f.txt", follow);
    Result<FileIdentity> other = queryFileIdentity(dir_ / "d\\g.txt", follow);
    Result<FileIdentity> folder = queryFileIdentity(dir_ / "d", follow);
    Result<FileIdentity> folderAgain = queryFileIdentity(dir_ / "d\\sub\\..", follow);
    ASSERT_THAT(file, IsOk());
    ASSERT_THAT(again, IsOk());
    ASSERT_THAT(other, IsOk());
    ASSERT_THAT(folder, IsOk());
    ASSERT_THAT(folderAgain, IsOk());
    EXPECT_EQ(*file, *again);
    EXPECT_NE(*file, *other);
    EXPECT_EQ(file->volume, other->volume);
    EXPECT_EQ(*folder, *folderAgain);
    EXPECT_NE(*folder, *file);
  }
}

TEST_F(FileIdentityTest, FailuresAreCreateFileErrorsForThePathAsGiven) {
  const std::string missing = dir_ / "d\\missing.txt";
  Result<FileIdentity> gone = queryFileIdentity(missing, true);
  EXPECT_THAT(gone,
              ErrorIs(fsError("CreateFile", missing, kErrorFileNotFound).text, kErrorFileNotFound));
  const std::string noParent = dir_ / "nope\\x";
  Result<FileIdentity> parentGone = queryFileIdentity(noParent, false);
  EXPECT_THAT(parentGone, ErrorIs(fsError("CreateFile", noParent, kErrorPathNotFound).text,
                                  kErrorPathNotFound));
  const std::string cut = dir_ / "d\\f.txt" + std::string(1, '\0') + "x";
  EXPECT_THAT(queryFileIdentity(cut, true),
              ErrorIs(fsError("CreateFile", cut, kErrorInvalidName).text, kErrorInvalidName));
}

TEST_F(FileIdentityTest, HandleInformationOfAFolder) {
  Result<BY_HANDLE_FILE_INFORMATION> info = queryHandleInformation(dir_ / "d", true);
  ASSERT_THAT(info, IsOk());
  EXPECT_NE(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  Result<BY_HANDLE_FILE_INFORMATION> file = queryHandleInformation(dir_ / "d\\f.txt", false);
  ASSERT_THAT(file, IsOk());
  EXPECT_EQ(file->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(file->nFileSizeLow, 1u);
}

}  // namespace
}  // namespace launcher
