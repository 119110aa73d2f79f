/*
 * Checks readWholeFile against real files on Windows. Before each test the fixture makes a folder
 * under the temp directory, and afterwards it removes it; write() replaces the one file, f.yaml,
 * in that folder. The tests read this file, or a path that cannot be read, and compare the bytes
 * or the error's text and code.
 */
#include "platform/file_read.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/winerror_win.h"

namespace launcher {
namespace {

class FileReadWin : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, tmp), 0u);
    // The process id keeps test processes running at the same time apart. A folder of that name
    // left behind makes CreateDirectoryW, and so the test, fail.
    dir_ = narrow(tmp) + "file_read_test_" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(widen(dir_).c_str(), nullptr));
  }
  void TearDown() override {
    // RemoveDirectoryW takes only an empty folder, so the file goes first. Some tests never write
    // it, so a failure here is ignored.
    DeleteFileW(widen(dir_ + "\\f.yaml").c_str());
    RemoveDirectoryW(widen(dir_).c_str());
  }
  void write(const std::string& bytes) {
    HANDLE h = CreateFileW(widen(dir_ + "\\f.yaml").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr));
    CloseHandle(h);
  }
  std::string dir_;
};

TEST_F(FileReadWin, ReadsAllBytes) {
  std::string bytes(200000, '\0');
  // 7 is odd, so the pattern runs through all 256 byte values, NUL, CR and LF among them.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  write(bytes);
  auto r = readWholeFile(dir_ + "\\f.yaml");
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(*r, bytes);
  write("");
  r = readWholeFile(dir_ + "\\f.yaml");
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(*r, "");
}

TEST_F(FileReadWin, ReadsWhileOthersHoldTheFileOpenForWriting) {
  write("baseDir: a\n");
  // While this write handle is open, another open succeeds only if it shares writing too.
  HANDLE h = CreateFileW(widen(dir_ + "\\f.yaml").c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  auto r = readWholeFile(dir_ + "\\f.yaml");
  // Closed before the assertions, so that a failing one cannot leave the file open for TearDown.
  CloseHandle(h);
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(*r, "baseDir: a\n");
}

TEST_F(FileReadWin, MissingFileGivesOpenErrorWithPathAsGiven) {
  for (const std::string& path :
       {dir_ + "\\missing.yaml", std::string("missing-dir\\x.yaml"), std::string("missing.yaml")}) {
    auto r = readWholeFile(path);
    ASSERT_FALSE(r.ok());
    const std::string& text = r.error().text;
    EXPECT_EQ(text.rfind("open " + path + ": ", 0), 0u) << text;
    EXPECT_TRUE(isNotExist(r.error())) << text;
    EXPECT_EQ(text, fsError("open", path, r.error().code).text);
  }
}

TEST_F(FileReadWin, FolderCannotBeRead) {
  auto r = readWholeFile(dir_);
  ASSERT_FALSE(r.ok());
  const std::string& text = r.error().text;
  // Either step may be the one that fails on a folder, but the error must not pass for a missing
  // file.
  bool openFailed = text.rfind("open " + dir_ + ": ", 0) == 0;
  bool readFailed = text.rfind("read " + dir_ + ": ", 0) == 0;
  EXPECT_TRUE(openFailed || readFailed) << text;
  EXPECT_FALSE(isNotExist(r.error())) << text;
}

}  // namespace
}  // namespace launcher
