// The security and the access of lock mutexes. Waiting, abandoned mutexes
// and names held by other objects are in update/roll_lock_win_test.cc.
#include "platform/named_mutex_win.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/winerror_win.h"
#include "support/result_matchers.h"

namespace launcher {
namespace {

using testing::ErrorIs;
using testing::IsOk;
using ::testing::StartsWith;

// The access list of a descriptor in the system's text form, or why not.
std::string daclText(PSECURITY_DESCRIPTOR descriptor) {
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    return "not convertible: " + std::to_string(GetLastError());
  }
  std::string out = narrow(text);
  LocalFree(text);
  return out;
}

// Owner rights in full; waiting and releasing for Authenticated Users.
constexpr const char* kSharedDacl = "D:(A;;0x1f0001;;;OW)(A;;0x100001;;;AU)";

TEST(SharedMutexSecurity, GrantsTheLockRightsToAuthenticatedUsers) {
  SharedMutexSecurity security;
  SECURITY_ATTRIBUTES* attributes = security.attributes();
  EXPECT_EQ(attributes->nLength, sizeof(SECURITY_ATTRIBUTES));
  EXPECT_FALSE(attributes->bInheritHandle);
  ASSERT_TRUE(IsValidSecurityDescriptor(attributes->lpSecurityDescriptor));
  EXPECT_EQ(daclText(attributes->lpSecurityDescriptor), kSharedDacl);
  EXPECT_EQ(kMutexLockAccess, static_cast<DWORD>(0x100001));
}

// What the fake call was asked for, handed on to the system's call.
struct RecordedCreate {
  static inline DWORD access = 0;
  static inline DWORD flags = ~DWORD{0};
  static inline std::string dacl;
  static inline DWORD failure = 0;  // when not 0, fail with it

  static HANDLE WINAPI create(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, DWORD f, DWORD a) {
    access = a;
    flags = f;
    dacl = attributes ? daclText(attributes->lpSecurityDescriptor) : "none";
    if (failure != 0) {
      SetLastError(failure);
      return nullptr;
    }
    return CreateMutexExW(attributes, name, f, a);
  }
};

std::string uniqueName(const char* what) {
  return std::string("Local\\launcher-test-") + what + "-" + std::to_string(GetCurrentProcessId());
}

TEST(LockNamedMutex, AsksOnlyForTheLockRightsWithTheSharedSecurity) {
  RecordedCreate::failure = 0;
  const std::string name = uniqueName("rights");
  {
    Result<HeldMutex> held = lockNamedMutex(name, RecordedCreate::create);
    ASSERT_THAT(held, IsOk());
    EXPECT_EQ(RecordedCreate::access, kMutexLockAccess);
    EXPECT_EQ(RecordedCreate::flags, 0u);  // owned by waiting, not at creation
    EXPECT_EQ(RecordedCreate::dacl, kSharedDacl);

    // The handle has those rights and no more: it cannot read the security.
    PSECURITY_DESCRIPTOR made = nullptr;
    EXPECT_EQ(GetSecurityInfo(held->get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &made),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The mutex made carries the shared security, which its owner may read.
    const OwnedHandle reader(OpenMutexW(READ_CONTROL, FALSE, widen(name).c_str()));
    ASSERT_TRUE(reader);
    ASSERT_EQ(GetSecurityInfo(reader.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &made),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(daclText(made), kSharedDacl);
    LocalFree(made);
  }
  RecordedCreate::failure = ERROR_ACCESS_DENIED;
  EXPECT_THAT(lockNamedMutex(name, RecordedCreate::create),
              ErrorIs(StartsWith("CreateMutex " + name + ": "), kErrorAccessDenied));
  RecordedCreate::failure = 0;
}

}  // namespace
}  // namespace launcher
