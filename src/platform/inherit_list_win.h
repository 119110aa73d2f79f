// The handles that a child process inherits, and the attribute list that
// limits its inheritance to exactly them.
#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/handle_win.h"
#include "platform/output_win.h"

namespace launcher {

// Owns the inheritable handles made for one child's start and the
// PROC_THREAD_ATTRIBUTE_LIST that names them. Hand attributes() to
// CreateProcessW (with EXTENDED_STARTUPINFO_PRESENT and inheritance on),
// then close() the list once the child has started: the child holds its own
// handles by then. Whatever is still open goes when the list goes.
class InheritList {
 public:
  InheritList() = default;
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() { close(); }

  // Takes over `handle`, which must have been made inheritable, and returns
  // it. A handle that stands for none adds nothing.
  HANDLE add(OwnedHandle handle);

  // Adds an inheritable copy of `source` with the same access, made through
  // `calls`, and returns the copy. A source that stands for no stream (null
  // or INVALID_HANDLE_VALUE) is not copied, and one that the system says is
  // no handle at all (the invalid-handle error) is a stream this process
  // does not have either: the result is then a null handle and nothing is
  // added. Any other failure is "DuplicateHandle <what>: <message>".
  Result<HANDLE> addCopy(HANDLE source, std::string_view what,
                         const StdHandleCalls& calls = systemStdHandleCalls());

  // Opens the null device for reading, as an inheritable handle that reads
  // as empty, and adds it. Fails with "CreateFile NUL: <message>".
  Result<HANDLE> addNullInput();

  // The attribute list naming every handle added so far (at least one that
  // is no console pseudo-handle: those are inherited through the console,
  // and Windows 7 refuses them in the list), made afresh after each
  // addition. Fails with "<call> handle list: <message>".
  Result<LPPROC_THREAD_ATTRIBUTE_LIST> attributes();

  // The handles added, in order.
  const std::vector<HANDLE>& handles() const { return handles_; }

  // Closes every handle added and drops the attribute list.
  void close();

 private:
  void dropAttributes();

  std::vector<OwnedHandle> owned_;
  std::vector<HANDLE> handles_;
  std::vector<HANDLE> listed_;  // what the attribute list points at
  std::vector<unsigned char> storage_;
  bool initialized_ = false;  // storage_ holds an initialized list
  bool complete_ = false;     // ... that names every handle of handles_
};

}  // namespace launcher
