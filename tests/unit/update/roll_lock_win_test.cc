// The Windows roll lock: the mutex name that spellings of one update folder
// share, waiting for another holder, an abandoned lock, a name that cannot
// be opened as a mutex, and a roll that holds nothing once it returns.
#include "update/roll_lock_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/appconf.h"
#include "platform/ascii.h"
#include "platform/error_codes.h"
#include "platform/handle_win.h"
#include "platform/named_mutex_win.h"
#include "platform/winerror_win.h"
#include "support/result_matchers.h"
#include "support/scratch_test_win.h"
#include "update/update_roll.h"

namespace launcher {
namespace {

using testing::CurrentDirectory;
using testing::ErrorIs;
using ::testing::StartsWith;

// A bound for waits that only a fault makes long.
constexpr auto kPatience = std::chrono::seconds(30);

class RollLockFiles : public testing::ScratchTest {
 protected:
  std::string nameOf(const std::string& updateDir) {
    Result<std::string> name = rollMutexName(updateDir);
    EXPECT_TRUE(name.ok()) << testing::errorText(name);
    return name ? *name : std::string();
  }

  // Whether a mutex of that name exists, that is, some handle holds it.
  static bool mutexExists(const std::string& name) {
    return static_cast<bool>(OwnedHandle(OpenMutexW(SYNCHRONIZE, FALSE, widen(name).c_str())));
  }
};

TEST_F(RollLockFiles, SpellingsOfOneFolderShareTheName) {
  dir_.dir("App");
  const std::string app = dir_ / "App";
  const std::string name = nameOf(app + "/update");
  EXPECT_EQ(name, rollLockName(app + "\\update"));
  {
    const CurrentDirectory cd(app);
    EXPECT_EQ(nameOf("update"), name);
    EXPECT_EQ(nameOf("./update"), name);
  }
  {
    const CurrentDirectory cd(dir_.path());
    EXPECT_EQ(nameOf("App/update"), name);
  }
  for (const std::string& spelling :
       {app + "\\/update", app + "\\lib\\..\\update", asciiUpperCopy(app) + "/UPDATE",
        app + "/update/", testing::forwardSlashes(app) + "/update"}) {
    EXPECT_EQ(nameOf(spelling), name) << spelling;
  }
  EXPECT_NE(nameOf(app + "/update2"), name);
  EXPECT_NE(nameOf(dir_ / "Other/update"), name);

  EXPECT_THAT(rollMutexName(std::string("App\0x/update", 12)),
              ErrorIs(StartsWith("GetFullPathName App"), kErrorInvalidName));
}

// Mutexes belong to threads, so a second launch is played by a second
// thread.
TEST_F(RollLockFiles, ASecondHolderWaitsUntilTheFirstReleases) {
  const std::string updateDir = dir_ / "App/update";
  Result<HeldRollLock> first = windowsRollLock().acquire(updateDir);
  ASSERT_THAT(first, testing::IsOk());

  // Another folder's lock is free meanwhile.
  std::future<bool> other = std::async(
      std::launch::async, [&] { return windowsRollLock().acquire(dir_ / "Other/update").ok(); });
  const bool otherDone = other.wait_for(kPatience) == std::future_status::ready;
  if (!otherDone) first->reset();  // let it end before failing
  ASSERT_TRUE(otherDone) << "another folder's lock waited for this one";
  EXPECT_TRUE(other.get());

  std::atomic<bool> acquired{false};
  std::future<bool> second = std::async(std::launch::async, [&] {
    Result<HeldRollLock> held = windowsRollLock().acquire(updateDir);
    acquired = true;
    return held.ok();
  });
  // Whatever the timing, the second holder cannot have it yet.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_FALSE(acquired);
  first->reset();
  ASSERT_EQ(second.wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(second.get());
  EXPECT_TRUE(acquired);
}

TEST_F(RollLockFiles, LockOfAHolderThatEndedCountsAsFree) {
  const std::string updateDir = dir_ / "App/update";
  const std::string name = nameOf(updateDir);
  // A thread takes the mutex and ends without releasing it; its handle
  // stays open, so the mutex lives on, abandoned.
  HANDLE left = std::async(std::launch::async, [&] {
                  Result<HeldMutex> held = lockNamedMutex(name);
                  return held ? held->release() : nullptr;
                }).get();
  ASSERT_NE(left, nullptr);
  const OwnedHandle leftOwner(left);

  std::future<bool> next =
      std::async(std::launch::async, [&] { return windowsRollLock().acquire(updateDir).ok(); });
  ASSERT_EQ(next.wait_for(kPatience), std::future_status::ready) << "an abandoned lock waited";
  EXPECT_TRUE(next.get());
}

TEST_F(RollLockFiles, NameHeldByAnotherKindOfObjectLeavesTheRollUnguarded) {
  put("App\\update\\a.txt", "new a");
  const std::string app = dir_ / "App";
  const std::string name = nameOf(app + "/update");
  const OwnedHandle squatter(CreateEventW(nullptr, TRUE, FALSE, widen(name).c_str()));
  ASSERT_TRUE(squatter);

  EXPECT_THAT(windowsRollLock().acquire(app + "/update"),
              ErrorIs(StartsWith("CreateMutex " + name + ": "), kErrorInvalidHandle));

  AppConf conf;
  conf.BaseDir = app;
  conf.Update.RollUpdate = true;
  conf.Update.CleanAfterUpdate = true;
  std::vector<std::string> lines;
  const PhaseOutcome outcome = runUpdateRoll(
      conf, [&](std::string_view l) { lines.emplace_back(l); }, fs_, windowsRollLock());
  EXPECT_EQ(lines, (std::vector<std::string>{"update dir at path " + app + "/update\n",
                                             "update directory deleted " + app + "/update\n"}));
  EXPECT_FALSE(outcome.ends());
  EXPECT_EQ(read("App\\a.txt"), "new a");
  EXPECT_FALSE(dir_.exists("App\\update"));
}

// What Windows answers a launch that opens a mutex made by another user or
// by a launch with other elevation, with the shared security: the lock
// rights and no more.
HANDLE WINAPI othersMutex(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, DWORD flags,
                          DWORD access) {
  if ((access & ~kMutexLockAccess) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return CreateMutexExW(attributes, name, flags, access);
}

HANDLE WINAPI deniedMutex(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD, DWORD) {
  SetLastError(ERROR_ACCESS_DENIED);
  return nullptr;
}

TEST_F(RollLockFiles, ALockMadeByAnotherUserIsWaitedFor) {
  const std::string updateDir = dir_ / "App/update";
  Result<HeldRollLock> theirs = windowsRollLock().acquire(updateDir);
  ASSERT_THAT(theirs, testing::IsOk());
  const std::unique_ptr<RollLock> mine = makeWindowsRollLock(othersMutex);
  std::atomic<bool> acquired{false};
  std::future<bool> second = std::async(std::launch::async, [&] {
    Result<HeldRollLock> held = mine->acquire(updateDir);
    acquired = true;
    return held.ok();
  });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_FALSE(acquired) << "the other user's lock was not waited for";
  theirs->reset();
  ASSERT_EQ(second.wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(second.get());
}

TEST_F(RollLockFiles, ALockThatCannotBeHadLeavesTheRollUnguarded) {
  put("App\\update\\a.txt", "new a");
  const std::string app = dir_ / "App";
  const std::unique_ptr<RollLock> denied = makeWindowsRollLock(deniedMutex);
  EXPECT_THAT(
      denied->acquire(app + "/update"),
      ErrorIs(StartsWith("CreateMutex " + nameOf(app + "/update") + ": "), kErrorAccessDenied));
  AppConf conf;
  conf.BaseDir = app;
  conf.Update.RollUpdate = true;
  std::vector<std::string> lines;
  const PhaseOutcome outcome = runUpdateRoll(
      conf, [&](std::string_view l) { lines.emplace_back(l); }, fs_, *denied);
  EXPECT_EQ(lines, std::vector<std::string>{"update dir at path " + app + "/update\n"});
  EXPECT_FALSE(outcome.ends());
  EXPECT_EQ(read("App\\a.txt"), "new a");
}

// Once the roll returns, on success and on failure, the launcher holds no
// handle of the lock: the mutex is gone with the last one.
TEST_F(RollLockFiles, RollHoldsNothingOnceItReturns) {
  const std::string app = dir_ / "App";
  const std::string name = nameOf(app + "/update");
  AppConf conf;
  conf.BaseDir = app;
  conf.Update.RollUpdate = true;
  conf.Update.CleanAfterUpdate = true;
  const LineWriter quiet = [](std::string_view) {};

  put("App\\update\\lib\\a.jar", "new a");
  EXPECT_FALSE(runUpdateRoll(conf, quiet, fs_, windowsRollLock()).ends());
  EXPECT_EQ(read("App\\lib\\a.jar"), "new a");
  EXPECT_FALSE(mutexExists(name));

  // A roll that fails lets go of the lock as well.
  put("App\\update\\b.txt", "new b");
  put("App\\b.txt\\in", "a folder in the way");
  EXPECT_TRUE(runUpdateRoll(conf, quiet, fs_, windowsRollLock()).ends());
  EXPECT_FALSE(mutexExists(name));

  // The check can tell: the mutex of a held lock exists.
  {
    Result<HeldRollLock> held = windowsRollLock().acquire(app + "/update");
    ASSERT_THAT(held, testing::IsOk());
    EXPECT_TRUE(mutexExists(name));
  }
}

TEST_F(RollLockFiles, NothingWaitsWithoutAnUpdateFolder) {
  const std::string app = dir_ / "App";
  dir_.dir("App");
  // Another launch holds the lock of the folder; a roll that asked for it
  // would wait until the holder lets go.
  std::promise<bool> holding;
  std::atomic<bool> done{false};
  std::thread holder([&] {
    Result<HeldRollLock> held = windowsRollLock().acquire(app + "/update");
    holding.set_value(held.ok());
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  if (!holding.get_future().get()) {
    done = true;
    holder.join();
    FAIL() << "the lock could not be taken";
  }

  AppConf conf;
  conf.BaseDir = app;
  conf.Update.RollUpdate = true;
  std::future<std::vector<std::string>> rolled = std::async(std::launch::async, [&] {
    std::vector<std::string> lines;
    (void)runUpdateRoll(
        conf, [&](std::string_view l) { lines.emplace_back(l); }, fs_, windowsRollLock());
    return lines;
  });
  const bool waited = rolled.wait_for(kPatience) != std::future_status::ready;
  done = true;
  holder.join();
  EXPECT_FALSE(waited) << "a roll without an update folder waited for the lock";
  EXPECT_EQ(rolled.get(), std::vector<std::string>{"update directory " + app +
                                                   "/update doesn't exist. skip update\n"});
}

}  // namespace
}  // namespace launcher
