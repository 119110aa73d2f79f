#include "start/child_process_win.h"

#include <string>

#include "platform/inherit_list_win.h"
#include "platform/windows_support_win.h"
#include "platform/winerror_win.h"

namespace launcher {

Result<OwnedHandle> createChild(const StartPlan& plan, const StdHandles& handles,
                                const StdHandleCalls& calls) {
  const Result<std::wstring> application = widenPathFor("CreateProcess", plan.program);
  if (!application) return application.error();
  InheritList inherited;
  Result<HANDLE> input = inherited.addNullInput();
  if (!input) return input.takeError();
  Result<HANDLE> output = inherited.addCopy(handles.output, "standard output", calls);
  if (!output) return output.takeError();
  Result<HANDLE> error = inherited.addCopy(handles.error, "standard error", calls);
  if (!error) return error.takeError();
  Result<LPPROC_THREAD_ATTRIBUTE_LIST> attributes = inherited.attributes();
  if (!attributes) return attributes.takeError();

  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof(info);
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = *input;
  info.StartupInfo.hStdOutput = *output;
  info.StartupInfo.hStdError = *error;
  info.lpAttributeList = *attributes;

  std::wstring commandLine = widen(plan.commandLine);
  std::u16string environment = plan.environment;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application->c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, environment.data(),
                      nullptr, &info.StartupInfo, &process)) {
    return fsError("CreateProcess", plan.program, GetLastError());
  }
  CloseHandle(process.hThread);
  return OwnedHandle(process.hProcess);
}

Result<std::uint32_t> waitForExit(HANDLE process) {
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) {
    return fsError("WaitForSingleObject", "child process", GetLastError());
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) {
    return fsError("GetExitCodeProcess", "child process", GetLastError());
  }
  return static_cast<std::uint32_t>(code);
}

}  // namespace launcher
