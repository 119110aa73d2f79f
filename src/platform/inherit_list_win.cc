#include "platform/inherit_list_win.h"

#include "platform/console_rules.h"
#include "platform/winerror_win.h"

namespace launcher {

HANDLE InheritList::add(OwnedHandle handle) {
  if (!handle) return nullptr;
  dropAttributes();
  handles_.push_back(handle.get());
  owned_.push_back(std::move(handle));
  return handles_.back();
}

Result<HANDLE> InheritList::addCopy(HANDLE source, std::string_view what,
                                    const StdHandleCalls& calls) {
  if (KernelHandleTraits::isNone(source)) return HANDLE{nullptr};
  HANDLE copy = nullptr;
  if (!calls.duplicateInheritable(source, &copy)) {
    const DWORD code = GetLastError();
    if (code == ERROR_INVALID_HANDLE) return HANDLE{nullptr};
    return fsError("DuplicateHandle", what, code);
  }
  return add(OwnedHandle(copy));
}

Result<HANDLE> InheritList::addNullInput() {
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof(inheritable);
  inheritable.bInheritHandle = TRUE;
  OwnedHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!input) return fsError("CreateFile", "NUL", GetLastError());
  return add(std::move(input));
}

Result<LPPROC_THREAD_ATTRIBUTE_LIST> InheritList::attributes() {
  auto list = [this] { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); };
  if (complete_) return list();
  dropAttributes();
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  if (size == 0) return fsError("InitializeProcThreadAttributeList", "handle list", GetLastError());
  storage_.assign(size, 0);
  if (!InitializeProcThreadAttributeList(list(), 1, 0, &size)) {
    return fsError("InitializeProcThreadAttributeList", "handle list", GetLastError());
  }
  initialized_ = true;
  listed_ = handleListEntries(handles_);
  if (!UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, listed_.data(),
                                 listed_.size() * sizeof(HANDLE), nullptr, nullptr)) {
    return fsError("UpdateProcThreadAttribute", "handle list", GetLastError());
  }
  complete_ = true;
  return list();
}

void InheritList::close() {
  dropAttributes();
  handles_.clear();
  listed_.clear();
  owned_.clear();
}

void InheritList::dropAttributes() {
  if (initialized_) {
    DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()));
  }
  initialized_ = false;
  complete_ = false;
}

}  // namespace launcher
