#include "launcher/failure_dialog_win.h"

#include <windows.h>

#include <string>

#include "platform/winerror_win.h"

namespace launcher {
namespace {

using GetProcessWindowStationFn = HWINSTA(WINAPI*)();
using GetUserObjectInformationFn = BOOL(WINAPI*)(HANDLE, int, PVOID, DWORD, LPDWORD);
using MessageBoxFn = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);

// The function `name` of `module` as type F; null when it is missing.
template <typename F>
F procedure(HMODULE module, const char* name) {
  // Through the generic function type, which every function pointer may be
  // converted to and back.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

void showFailureDialog(std::string_view title, std::string_view text) {
  const HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (user32 == nullptr) return;
  const auto getStation = procedure<GetProcessWindowStationFn>(user32, "GetProcessWindowStation");
  const auto getInformation =
      procedure<GetUserObjectInformationFn>(user32, "GetUserObjectInformationW");
  const auto messageBox = procedure<MessageBoxFn>(user32, "MessageBoxW");
  if (getStation == nullptr || getInformation == nullptr || messageBox == nullptr) return;

  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  const HWINSTA station = getStation();
  if (station == nullptr || !getInformation(station, UOI_FLAGS, &flags, sizeof(flags), &needed) ||
      (flags.dwFlags & WSF_VISIBLE) == 0) {
    return;
  }
  const std::wstring wideTitle = widen(title);
  const std::wstring wideText = widen(text);
  messageBox(nullptr, wideText.c_str(), wideTitle.c_str(), MB_ICONERROR | MB_OK);
}

}  // namespace launcher
