#include "platform/winpath.h"

#include <gtest/gtest.h>

#include <string>

namespace launcher {
namespace {

struct PathCase {
  std::string in;
  std::string want;
};

TEST(CleanWindowsPath, Table) {
  const PathCase cases[] = {
      {"", "."},
      {".", "."},
      {"./", "."},
      {"a/.", "a"},
      {"C:/App//update/", "C:\\App\\update"},
      {"C:\\App\\update", "C:\\App\\update"},
      {"C:\\App/./lib/../bin\\", "C:\\App\\bin"},
      {"C:\\", "C:\\"},
      {"C:/", "C:\\"},
      {"C://", "C:\\"},
      {"C:\\..", "C:\\"},
      {"C:\\..\\..\\x", "C:\\x"},
      {"\\..\\x", "\\x"},
      {"/", "\\"},
      {"C:", "C:."},
      {"C:x\\..", "C:."},
      {"C:..\\x", "C:..\\x"},
      {"c:a/b", "c:a\\b"},
      {"..", ".."},
      {"../..", "..\\.."},
      {"../a/../..", "..\\.."},
      {"a/../..", ".."},
      {"a/b/../../c", "c"},
      {"a//b///c", "a\\b\\c"},
      {"//server/share", "\\\\server\\share"},
      {"//server/share/", "\\\\server\\share\\"},
      {"//server/share/App/../x", "\\\\server\\share\\x"},
      {"\\\\server\\share\\..\\..", "\\\\server\\share\\"},
      {"\\/server/share\\a", "\\\\server\\share\\a"},
      {"//server", "\\server"},
      {"///a", "\\a"},
      {"x/../c:d", ".\\c:d"},
      {"D:\\caf\xc3\xa9/\xe2\x82\xac", "D:\\caf\xc3\xa9\\\xe2\x82\xac"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cleanWindowsPath(c.in), c.want) << "input: " << c.in;
  }
}

TEST(CleanSlashPath, Table) {
  const PathCase cases[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"//", "/"},
      {"a//b/./c/", "a/b/c"},
      {"/..", "/"},
      {"/../a", "/a"},
      {"..", ".."},
      {"../../a", "../../a"},
      {"a/../../b", "../b"},
      {"a/b/..", "a"},
      {"C:\\App\\..\\x", "C:\\App\\..\\x"},  // backslash is ordinary
      {"C:\\App\\/update", "C:\\App\\/update"},
      {"a\\./b", "a\\./b"},  // "a\." is one element
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cleanSlashPath(c.in), c.want) << "input: " << c.in;
  }
}

TEST(IsAbsoluteWindowsPath, Table) {
  const std::pair<std::string, bool> cases[] = {
      {"C:\\x", true},    {"c:/x", true},           {"C:\\", true},
      {"C:", false},      {"C:x", false},           {"\\x", false},
      {"/x", false},      {"x\\y", false},          {"", false},
      {"1:\\x", false},   {"\\\\srv\\share", true}, {"//srv/share/x", true},
      {"\\\\srv", false}, {"\\\\srv\\", false},     {"\\\\?\\C:\\x", true},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(isAbsoluteWindowsPath(in), want) << "input: " << in;
  }
}

TEST(WindowsParent, Table) {
  const PathCase cases[] = {
      {"C:\\App\\update", "C:\\App"},
      {"C:\\App", "C:\\"},
      {"C:\\", "C:\\"},
      {"C:.", "C:."},
      {"C:x", "C:."},
      {"x", "."},
      {"x\\y", "x"},
      {".", "."},
      {"..", ".."},
      {"..\\..", "..\\.."},
      {"\\x", "\\"},
      {"\\", "\\"},
      {"\\\\s\\sh\\x", "\\\\s\\sh\\"},
      {"\\\\s\\sh", "\\\\s\\sh"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowsParent(c.in), c.want) << "input: " << c.in;
  }
}

TEST(ExtendedLengthPath, OnlyLongDriveLetterPaths) {
  std::string shortPath = "C:\\App\\lib\\a.jar";
  EXPECT_EQ(extendedLengthPath(shortPath), shortPath);

  std::string at247 = "C:\\" + std::string(244, 'a');
  ASSERT_EQ(at247.size(), 247u);
  EXPECT_EQ(extendedLengthPath(at247), at247);

  std::string at248 = "C:\\" + std::string(245, 'a');
  EXPECT_EQ(extendedLengthPath(at248), "\\\\?\\" + at248);

  // Mixed separators and dot elements are resolved, since Windows does not
  // clean paths in the extended-length form.
  std::string mixed = "C:/App/./" + std::string(250, 'b') + "/../c";
  EXPECT_EQ(extendedLengthPath(mixed), "\\\\?\\C:\\App\\c");

  std::string relative(300, 'r');
  EXPECT_EQ(extendedLengthPath(relative), relative);
  std::string unc = "\\\\server\\share\\" + std::string(300, 'u');
  EXPECT_EQ(extendedLengthPath(unc), unc);
  std::string already = "\\\\?\\C:\\" + std::string(300, 'p');
  EXPECT_EQ(extendedLengthPath(already), already);
}

}  // namespace
}  // namespace launcher
