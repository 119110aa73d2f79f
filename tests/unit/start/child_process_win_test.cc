// Why a child process could not be created or waited for. The successful
// starts are in start_application_win_test.cc.
#include "start/child_process_win.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/result_matchers.h"
#include "support/scratch_dir_win.h"

namespace launcher {
namespace {

using testing::ErrorIs;
using testing::ScratchDir;
using ::testing::StartsWith;

TEST(CreateChild, FailuresNameTheCallAndCarryTheSystemError) {
  ScratchDir scratch;
  const std::string missing = scratch / "missing.exe";
  const std::string withNul = missing + std::string(1, '\0') + "x";
  // A handle value that names nothing in this process.
  const HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7ff0));
  struct Case {
    const char* name;
    std::string program;
    StdHandles handles;
    ::testing::Matcher<const Result<OwnedHandle>&> why;
  } cases[] = {
      {"program missing",
       missing,
       {nullptr, nullptr},
       ErrorIs(StartsWith("CreateProcess " + missing + ": "), kErrorFileNotFound)},
      {"program path holding a NUL",
       withNul,
       {nullptr, nullptr},
       ErrorIs(StartsWith("CreateProcess " + withNul + ": "), kErrorInvalidName)},
      {"output no handle",
       missing,
       {bogus, nullptr},
       ErrorIs(StartsWith("DuplicateHandle standard output: "), kErrorInvalidHandle)},
      {"error no handle",
       missing,
       {nullptr, bogus},
       ErrorIs(StartsWith("DuplicateHandle standard error: "), kErrorInvalidHandle)},
  };
  for (const Case& c : cases) {
    const StartPlan plan{c.program, "missing.exe", environmentBlock({"A=1"})};
    EXPECT_THAT(createChild(plan, c.handles), c.why) << c.name;
  }
}

TEST(WaitForExit, NoProcessIsAnError) {
  EXPECT_THAT(waitForExit(nullptr),
              ErrorIs(StartsWith("WaitForSingleObject child process: "), kErrorInvalidHandle));
}

}  // namespace
}  // namespace launcher
