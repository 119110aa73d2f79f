#include "platform/named_mutex_win.h"

#include <string>

#include "platform/winerror_win.h"

namespace launcher {

namespace {

// The SID of one sub-authority under `authority` (the last of its six
// bytes; the others are zero for the well-known authorities).
SID wellKnownSid(BYTE authority, DWORD subAuthority) {
  SID sid{};
  sid.Revision = SID_REVISION;
  sid.SubAuthorityCount = 1;
  sid.IdentifierAuthority.Value[5] = authority;
  sid.SubAuthority[0] = subAuthority;
  return sid;
}

constexpr BYTE kCreatorAuthority = 3;  // SECURITY_CREATOR_SID_AUTHORITY
constexpr BYTE kNtAuthority = 5;       // SECURITY_NT_AUTHORITY

}  // namespace

SharedMutexSecurity::SharedMutexSecurity() : dacl_{}, descriptor_{}, attributes_{} {
  static_assert(sizeof(SID) == 12 && sizeof(AllowedAce) == 20 && sizeof(Dacl) == 48,
                "the entries must have their documented sizes");
  const struct {
    SID sid;
    ACCESS_MASK mask;
  } grants[2] = {
      {wellKnownSid(kCreatorAuthority, SECURITY_CREATOR_OWNER_RIGHTS_RID), MUTEX_ALL_ACCESS},
      {wellKnownSid(kNtAuthority, SECURITY_AUTHENTICATED_USER_RID), kMutexLockAccess},
  };
  for (int i = 0; i < 2; ++i) {
    AllowedAce& ace = dacl_.aces[i];
    ace.header.AceType = ACCESS_ALLOWED_ACE_TYPE;
    ace.header.AceFlags = 0;
    ace.header.AceSize = sizeof(AllowedAce);
    ace.mask = grants[i].mask;
    ace.sid = grants[i].sid;
  }
  dacl_.header.AclRevision = ACL_REVISION;
  dacl_.header.AclSize = sizeof(Dacl);
  dacl_.header.AceCount = 2;

  descriptor_.Revision = SECURITY_DESCRIPTOR_REVISION;
  descriptor_.Control = SE_DACL_PRESENT;
  descriptor_.Dacl = &dacl_.header;

  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
}

Result<HeldMutex> lockNamedMutex(std::string_view name, CreateMutexCall create) {
  const std::wstring wide = widen(name);
  SharedMutexSecurity security;
  OwnedHandle mutex(create(security.attributes(), wide.c_str(), 0, kMutexLockAccess));
  if (!mutex) return fsError("CreateMutex", name, GetLastError());
  switch (WaitForSingleObject(mutex.get(), INFINITE)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // its owner ended while holding it: ours now
      return HeldMutex(mutex.release());
    case WAIT_FAILED:
      return fsError("WaitForSingleObject", name, GetLastError());
    default:  // no time limit, so no other outcome is expected
      return fsError("WaitForSingleObject", name, ERROR_INVALID_FUNCTION);
  }
}

}  // namespace launcher
