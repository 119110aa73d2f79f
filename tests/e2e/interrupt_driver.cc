// interrupt_driver: presses Ctrl+C on a console while a launcher runs there.
//
//   interrupt_driver READY_FILE PROGRAM CONF
//
// Makes a console of its own, on which its own handler takes Ctrl+C, and
// starts PROGRAM with the command line "PROGRAM" "CONF" on it, the null
// device as standard input and the driver's own standard output and error.
// Once READY_FILE exists (the application has put its handler in place), it
// sends Ctrl+C to every process on the console, waits for PROGRAM and ends
// with PROGRAM's exit code. What goes wrong on the driver's side is written
// to its standard error, and the driver then ends with status 0xD0 and up.
#include <windows.h>

#include <string>
#include <vector>

#include "entry/startup_win.h"
#include "platform/handle_win.h"
#include "platform/inherit_list_win.h"
#include "platform/winerror_win.h"
#include "support/create_process_win.h"

namespace {

constexpr DWORD kTimeLimitMs = 30000;

HANDLE standardError = nullptr;

UINT fail(UINT status, const std::string& what) {
  std::string line =
      "interrupt_driver: " + what + " (error " + std::to_string(GetLastError()) + ")\n";
  DWORD n = 0;
  if (standardError != nullptr && standardError != INVALID_HANDLE_VALUE) {
    WriteFile(standardError, line.data(), static_cast<DWORD>(line.size()), &n, nullptr);
  }
  return status;
}

BOOL WINAPI keepDriver(DWORD event) { return event == CTRL_C_EVENT ? TRUE : FALSE; }

UINT run() {
  const std::vector<std::string> args = launcher::processArguments();
  if (args.size() != 4) return fail(0xD0, "usage: interrupt_driver READY_FILE PROGRAM CONF");
  const std::wstring ready = launcher::widen(args[1]);
  const std::wstring program = launcher::widen(args[2]);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  standardError = GetStdHandle(STD_ERROR_HANDLE);

  // A console of the driver's own, so that the event reaches only the
  // processes started here.
  FreeConsole();
  if (!AllocConsole()) return fail(0xD1, "AllocConsole failed");
  if (!SetConsoleCtrlHandler(keepDriver, TRUE)) return fail(0xD2, "SetConsoleCtrlHandler failed");

  launcher::InheritList inherited;
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  launcher::Result<HANDLE> in = inherited.addNullInput();
  launcher::Result<HANDLE> out = inherited.addCopy(output, "standard output");
  launcher::Result<HANDLE> err = inherited.addCopy(standardError, "standard error");
  if (!in || !out || !err) return fail(0xD3, "cannot make the standard handles");
  si.StartupInfo.hStdInput = *in;
  si.StartupInfo.hStdOutput = *out;
  si.StartupInfo.hStdError = *err;
  launcher::Result<LPPROC_THREAD_ATTRIBUTE_LIST> attributes = inherited.attributes();
  if (!attributes) return fail(0xD3, attributes.error().text);
  si.lpAttributeList = *attributes;

  std::wstring line = L"\"" + program + L"\" \"" + launcher::widen(args[3]) + L"\"";
  PROCESS_INFORMATION pi{};
  if (!launcher::testing::createProcessRetryingWineStart(program.c_str(), line.data(), TRUE,
                                                         EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                                         nullptr, &si.StartupInfo, &pi)) {
    return fail(0xD4, "CreateProcessW failed");
  }
  CloseHandle(pi.hThread);
  const launcher::OwnedHandle process(pi.hProcess);
  inherited.close();

  const ULONGLONG deadline = GetTickCount64() + kTimeLimitMs;
  while (GetFileAttributesW(ready.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (WaitForSingleObject(process.get(), 20) == WAIT_OBJECT_0) {
      return fail(0xD5, "the program ended before the application was ready");
    }
    if (GetTickCount64() > deadline) {
      TerminateProcess(process.get(), 0xDEAD);
      return fail(0xD6, "the application never got ready");
    }
  }
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    TerminateProcess(process.get(), 0xDEAD);
    return fail(0xD7, "GenerateConsoleCtrlEvent failed");
  }
  if (WaitForSingleObject(process.get(), kTimeLimitMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 0xDEAD);
    return fail(0xD8, "the program did not end after the interrupt");
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) return fail(0xD9, "GetExitCodeProcess failed");
  return code;
}

}  // namespace

int main() { ExitProcess(run()); }
