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

TEST(WinPath, LastElement) {
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"C:\\app\\launcher.exe", "launcher.exe"},
      {"C:/app/launcher.exe", "launcher.exe"},
      {"launcher.exe", "launcher.exe"},
      {"C:\\app\\", ""},
      {"\\\\s\\sh\\x", "x"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowsLastElement(c.in), c.want) << "input: " << c.in;
  }
}

TEST(ExtendedLengthPath, LongDriveAndUncPathsGetThePrefix) {
  const std::string a245(245, 'a');
  const std::string u300(300, 'u');
  const PathCase cases[] = {
      {"C:\\App\\lib\\a.jar", "C:\\App\\lib\\a.jar"},
      // The threshold: 247 bytes stay, 248 get the prefix.
      {"C:\\" + std::string(244, 'a'), "C:\\" + std::string(244, 'a')},
      {"C:\\" + a245, "\\\\?\\C:\\" + a245},
      // Mixed separators and dot elements are resolved, since Windows does
      // not clean paths in the extended-length form.
      {"C:/App/./" + std::string(250, 'b') + "/../c", "\\\\?\\C:\\App\\c"},
      // UNC paths, either slash form, go through the UNC prefix.
      {"\\\\server\\share\\" + u300, "\\\\?\\UNC\\server\\share\\" + u300},
      {"//server/share/x/../" + u300, "\\\\?\\UNC\\server\\share\\" + u300},
      {"\\\\s\\" + u300, "\\\\?\\UNC\\s\\" + u300},  // the share itself
      {"\\\\server\\share\\" + std::string(232, 'u'),
       "\\\\server\\share\\" + std::string(232, 'u')},
      // Paths the system has not completed are not changed here.
      {std::string(300, 'r'), std::string(300, 'r')},
      {"\\" + u300, "\\" + u300},
      {"C:" + u300, "C:" + u300},
      {"\\\\server" + u300, "\\\\server" + u300},
      // Device and extended forms are taken as written, never prefixed
      // again: "\\?\C:\x" must not read as the share "\\?\C:".
      {"\\\\?\\C:\\" + u300, "\\\\?\\C:\\" + u300},
      {"\\\\?\\C:\\x\\..\\" + u300, "\\\\?\\C:\\x\\..\\" + u300},
      {"\\\\?\\UNC\\server\\share\\" + u300, "\\\\?\\UNC\\server\\share\\" + u300},
      {"\\\\.\\C:\\" + u300, "\\\\.\\C:\\" + u300},
      {"//?/C:/" + u300, "//?/C:/" + u300},
      {"//./pipe/" + u300, "//./pipe/" + u300},
      {"\\??\\C:\\" + u300, "\\??\\C:\\" + u300},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extendedLengthPath(c.in), c.want) << "input: " << c.in;
    // A result never gains a second prefix.
    EXPECT_EQ(extendedLengthPath(c.want), c.want) << "input: " << c.in;
  }
}

TEST(WindowsPathKinds, DeviceFormsAndPathsTheSystemCompletes) {
  struct Case {
    std::string in;
    bool device;
    bool incomplete;
  };
  const Case cases[] = {
      {"\\\\?\\C:\\x", true, false},
      {"\\\\.\\COM1", true, false},
      {"//?/C:/x", true, false},
      {"\\/./x", true, false},
      {"\\\\?", true, false},
      {"\\\\.", true, false},
      {"\\??\\C:\\x", true, false},
      {"\\\\?x\\share", false, false},
      {"\\\\..\\share", false, false},
      {"\\\\server\\share", false, false},
      {"C:\\x", false, false},
      {"c:/", false, false},
      {"C:x", false, true},
      {"C:", false, true},
      {"\\App", false, true},
      {"/App", false, true},
      {"lib\\a.jar", false, true},
      {".", false, true},
      {"..\\x", false, true},
      {"\\\\server", false, true},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isDeviceOrExtendedPath(c.in), c.device) << "input: " << c.in;
    EXPECT_EQ(isIncompleteWindowsPath(c.in), c.incomplete) << "input: " << c.in;
  }
}

}  // namespace
}  // namespace launcher
