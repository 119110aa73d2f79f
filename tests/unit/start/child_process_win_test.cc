// Why a child process could not be created or waited for. The successful
// starts are in start_application_win_test.cc.
#include "start/child_process_win.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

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
      // A value that is no handle is a stream the launcher does not have:
      // the start goes on to CreateProcess.
      {"output no handle",
       missing,
       {bogus, nullptr},
       ErrorIs(StartsWith("CreateProcess " + missing + ": "), kErrorFileNotFound)},
      {"error no handle",
       missing,
       {nullptr, bogus},
       ErrorIs(StartsWith("CreateProcess " + missing + ": "), kErrorFileNotFound)},
  };
  for (const Case& c : cases) {
    const StartPlan plan{c.program, "missing.exe", environmentBlock({"A=1"})};
    EXPECT_THAT(createChild(plan, c.handles), c.why) << c.name;
  }
}

// Standard handles read and copied through calls that a test controls: the
// system's copy for real handles, and a chosen failure for the value
// `failing`.
struct FakeStdHandles {
  static inline HANDLE output = nullptr;
  static inline HANDLE error = nullptr;
  static inline HANDLE failing = nullptr;
  static inline DWORD failure = 0;
  static inline std::vector<HANDLE> copied;

  static HANDLE get(DWORD which) { return which == STD_OUTPUT_HANDLE ? output : error; }
  static bool duplicate(HANDLE source, HANDLE* copy) {
    copied.push_back(source);
    if (source == failing) {
      SetLastError(failure);
      return false;
    }
    return systemStdHandleCalls().duplicateInheritable(source, copy);
  }
  static constexpr StdHandleCalls calls{get, duplicate};
};

TEST(CreateChild, OnlyAValueThatIsNoHandleCountsAsNoStream) {
  ScratchDir scratch;
  const std::string missing = scratch / "missing.exe";
  const StartPlan plan{missing, "missing.exe", environmentBlock({"A=1"})};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  // What a program started from the taskbar finds as its standard output:
  // a monitor handle, no kernel handle.
  const HANDLE monitor = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x10001));
  FakeStdHandles::output = monitor;
  FakeStdHandles::error = writeEnd;
  FakeStdHandles::failing = monitor;
  struct Case {
    const char* name;
    DWORD failure;
    ::testing::Matcher<const Result<OwnedHandle>&> why;
  } cases[] = {
      {"not a handle", ERROR_INVALID_HANDLE,
       ErrorIs(StartsWith("CreateProcess " + missing + ": "), kErrorFileNotFound)},
      {"access denied", ERROR_ACCESS_DENIED,
       ErrorIs(StartsWith("DuplicateHandle standard output: "), kErrorAccessDenied)},
      {"out of resources", ERROR_NO_SYSTEM_RESOURCES,
       ErrorIs(StartsWith("DuplicateHandle standard output: "), ERROR_NO_SYSTEM_RESOURCES)},
  };
  for (const Case& c : cases) {
    FakeStdHandles::failure = c.failure;
    FakeStdHandles::copied.clear();
    const StdHandles handles = readStdHandles(FakeStdHandles::calls);
    EXPECT_EQ(handles.output, monitor);
    EXPECT_EQ(handles.error, writeEnd);
    EXPECT_THAT(createChild(plan, handles, FakeStdHandles::calls), c.why) << c.name;
    // The output was tried first; the error was copied only when the start
    // went on.
    EXPECT_EQ(FakeStdHandles::copied.front(), monitor) << c.name;
    EXPECT_EQ(FakeStdHandles::copied.size(), c.failure == ERROR_INVALID_HANDLE ? 2u : 1u) << c.name;
  }
  CloseHandle(readEnd);
  CloseHandle(writeEnd);
}

TEST(WaitForExit, NoProcessIsAnError) {
  EXPECT_THAT(waitForExit(nullptr),
              ErrorIs(StartsWith("WaitForSingleObject child process: "), kErrorInvalidHandle));
}

}  // namespace
}  // namespace launcher
