// The output writer and the standard handles, against real handles.
#include "platform/output_win.h"

#include <gtest/gtest.h>

#include "support/scratch_dir_win.h"

namespace launcher {
namespace {

using testing::ScratchDir;

TEST(WriteText, FileGetsTheUtf8BytesUnchanged) {
  ScratchDir scratch;
  const std::string path = scratch / "out.txt";
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  writeText(h, "read conf C:\\D\xc3\xa9j\xc3\xa0\\c.yaml\n");
  writeText(h, "");
  writeText(h, "run j [a  b]");
  CloseHandle(h);
  EXPECT_EQ(ScratchDir::read(path), "read conf C:\\D\xc3\xa9j\xc3\xa0\\c.yaml\nrun j [a  b]");
}

TEST(WriteText, PipeGetsEachLineInOneWrite) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 1 << 16));
  writeText(writeEnd, "first line\n");
  writeText(writeEnd, "second\n");
  CloseHandle(writeEnd);
  std::string got;
  char buffer[256];
  DWORD n = 0;
  while (ReadFile(readEnd, buffer, sizeof(buffer), &n, nullptr) && n > 0) got.append(buffer, n);
  CloseHandle(readEnd);
  EXPECT_EQ(got, "first line\nsecond\n");
}

TEST(WriteText, MissingOrBrokenHandlesChangeNothing) {
  // None of these may fail loudly or crash.
  writeText(nullptr, "line\n");
  writeText(INVALID_HANDLE_VALUE, "line\n");
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  CloseHandle(readEnd);  // broken pipe
  writeText(writeEnd, "line\n");
  CloseHandle(writeEnd);
  EXPECT_TRUE(isNoHandle(nullptr));
  EXPECT_TRUE(isNoHandle(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(isNoHandle(GetCurrentThread()));
}

TEST(StartupHandles, TakenOnceFromTheSystem) {
  const StdHandles& first = startupStdHandles();
  EXPECT_EQ(first.output, GetStdHandle(STD_OUTPUT_HANDLE));
  EXPECT_EQ(first.error, GetStdHandle(STD_ERROR_HANDLE));
  // Changing the process's handles later does not change what was taken.
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  EXPECT_EQ(startupStdHandles().output, saved);
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
}

}  // namespace
}  // namespace launcher
