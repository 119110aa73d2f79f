// The lock that keeps launches which meet over one update folder from
// rolling it in at the same time: one launch tests, copies and removes the
// folder while the others wait, then test it again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"

namespace launcher {

// A roll lock while it is held: it is released when this goes away (or on
// reset). Move-only; a default-made one holds nothing.
class HeldRollLock {
 public:
  HeldRollLock() = default;
  explicit HeldRollLock(std::function<void()> release) : release_(std::move(release)) {}
  HeldRollLock(HeldRollLock&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
  HeldRollLock& operator=(HeldRollLock&& other) noexcept {
    if (this != &other) {
      reset();
      release_ = std::exchange(other.release_, nullptr);
    }
    return *this;
  }
  HeldRollLock(const HeldRollLock&) = delete;
  HeldRollLock& operator=(const HeldRollLock&) = delete;
  ~HeldRollLock() { reset(); }

  void reset() {
    if (release_) std::exchange(release_, nullptr)();
  }

 private:
  std::function<void()> release_;
};

// The locks of update folders, one per folder, shared by every launch that
// can meet this one. The Windows implementation is roll_lock_win.h; tests
// supply fakes.
class RollLock {
 public:
  virtual ~RollLock() = default;

  // Waits, without a time limit, until no other launch holds the lock of
  // the update folder `updateDir` (the text the roll uses), then holds it.
  // A lock whose holder ended without releasing it counts as free. Fails
  // when the lock cannot be made or waited for.
  virtual Result<HeldRollLock> acquire(std::string_view updateDir) = 0;
};

// The FNV-1a hash (64 bits) of the bytes of `text`.
std::uint64_t fnv1a64(std::string_view text);

// What identifies an update folder whose full path is `fullPath` (as the
// system completes it): the extended-length prefix dropped ("\\?\C:\x" is
// "C:\x", "\\?\UNC\server\share" is "\\server\share"), cleaned by Windows
// rules and ASCII letters in lower case. Different spellings of one path
// give one key; links, short names and substituted drives are not looked
// through.
std::string rollLockKey(std::string_view fullPath);

// The name of the named object that locks the update folder `fullPath` for
// the launches of one session: "Local\launcher-update-roll-" and the 16
// lower-case hexadecimal digits of the FNV-1a hash of its key. A name fits
// any path; two folders whose keys share a hash only wait for each other.
std::string rollLockName(std::string_view fullPath);

// `prefix` followed by the 16 hexadecimal digits of the hash of the key of
// `fullPath`: the name of a lock on any one path (rollLockName is one).
std::string pathLockName(std::string_view prefix, std::string_view fullPath);

}  // namespace launcher
