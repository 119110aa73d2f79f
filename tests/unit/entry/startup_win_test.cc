// What the launcher sets up and reads before its sequence runs.
#include "entry/startup_win.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

TEST(ErrorMode, QuietBitsAreAddedToTheInheritedMode) {
  const UINT original = GetErrorMode();
  SetErrorMode(SEM_NOALIGNMENTFAULTEXCEPT);
  addQuietErrorMode();
  const UINT mode = GetErrorMode();
  SetErrorMode(original);
  EXPECT_EQ(mode, SEM_NOALIGNMENTFAULTEXCEPT | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                      SEM_NOOPENFILEERRORBOX);
}

TEST(ExecutablePath, NamesTheRunningProgram) {
  const std::string path = executablePath();
  ASSERT_GE(path.size(), 4u);
  EXPECT_EQ(path.substr(path.size() - 4), ".exe");
  EXPECT_TRUE(path.find('\\') != std::string::npos);
}

}  // namespace
}  // namespace launcher
