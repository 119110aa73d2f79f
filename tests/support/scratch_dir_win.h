// A fresh folder under the temporary folder for one test, removed with all
// its content afterwards, and small helpers to fill it and look at it.
#pragma once

#include <windows.h>

#include <string>

#include "platform/handle_win.h"
#include "platform/windows_support_win.h"

namespace launcher::testing {

class ScratchDir {
 public:
  ScratchDir() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base(temp, n);
    static unsigned counter = 0;
    path_ = narrow(base) + "launch-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    CreateDirectoryW(wide(path_).c_str(), nullptr);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() { removeTree(path_); }

  const std::string& path() const { return path_; }
  // `rel` joined to the folder with a backslash.
  std::string operator/(const std::string& rel) const { return path_ + "\\" + rel; }

  // Creates a file (and no folders) with the given content.
  void file(const std::string& rel, const std::string& content = "x") const {
    const OwnedHandle h(CreateFileW(wide(*this / rel).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return;
    DWORD n = 0;
    WriteFile(h.get(), content.data(), static_cast<DWORD>(content.size()), &n, nullptr);
  }
  void dir(const std::string& rel) const { CreateDirectoryW(wide(*this / rel).c_str(), nullptr); }
  // Creates a file with the given content, making its missing folders
  // ("\"-separated `rel`) first.
  void put(const std::string& rel, const std::string& content) const {
    for (std::size_t cut = rel.find('\\'); cut != std::string::npos;
         cut = rel.find('\\', cut + 1)) {
      dir(rel.substr(0, cut));
    }
    file(rel, content);
  }

  bool exists(const std::string& rel) const { return attributes(rel) != INVALID_FILE_ATTRIBUTES; }
  bool isReadOnly(const std::string& rel) const {
    const DWORD attrs = attributes(rel);
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) != 0;
  }
  bool makeReadOnly(const std::string& rel) const {
    return SetFileAttributesW(wide(*this / rel).c_str(), FILE_ATTRIBUTE_READONLY) != 0;
  }

  // The whole content of a file, empty when it cannot be read.
  static std::string read(const std::string& path) {
    std::string content;
    const OwnedHandle h(CreateFileW(wide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return content;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(h.get(), buffer, sizeof(buffer), &n, nullptr) && n > 0) {
      content.append(buffer, n);
    }
    return content;
  }

 private:
  // Paths beyond the classic length limit are made and read too.
  static std::wstring wide(const std::string& path) {
    Result<std::wstring> w = widenPath(path);
    return w ? std::move(*w) : std::wstring();
  }
  DWORD attributes(const std::string& rel) const {
    return GetFileAttributesW(wide(*this / rel).c_str());
  }

  static void removeTree(const std::string& path) {
    removeEntries(path);  // the search is closed before the folder goes
    RemoveDirectoryW(wide(path).c_str());
  }
  static void removeEntries(const std::string& path) {
    WIN32_FIND_DATAW data;
    const FindHandle find(FindFirstFileW(wide(path + "\\*").c_str(), &data));
    if (!find) return;
    do {
      const std::string name = narrow(data.cFileName);
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(child);
      } else {
        SetFileAttributesW(wide(child).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(wide(child).c_str());
      }
    } while (FindNextFileW(find.get(), &data));
  }

  std::string path_;
};

// Changes the current directory for the lifetime of the object.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& path) {
    wchar_t old[MAX_PATH + 1];
    old_.assign(old, GetCurrentDirectoryW(MAX_PATH + 1, old));
    SetCurrentDirectoryW(widen(path).c_str());
  }
  ~CurrentDirectory() { SetCurrentDirectoryW(old_.c_str()); }

 private:
  std::wstring old_;
};

// Sets (or, with nullptr, removes) an environment variable for the lifetime
// of the object, then restores it.
class ScopedVariable {
 public:
  ScopedVariable(const std::string& name, const char* value) : name_(widen(name)) {
    const DWORD n = GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
    if (n > 0) {
      std::wstring old(n, L'\0');
      old.resize(GetEnvironmentVariableW(name_.c_str(), old.data(), n));
      old_ = old;
      hadOld_ = true;
    } else {
      hadOld_ = GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    }
    SetEnvironmentVariableW(name_.c_str(), value ? widen(value).c_str() : nullptr);
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_.c_str(), hadOld_ ? old_.c_str() : nullptr); }

 private:
  std::wstring name_;
  std::wstring old_;
  bool hadOld_ = false;
};

}  // namespace launcher::testing
