#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/handle_win.h"
#include "platform/winerror_win.h"
#include "start/child_env.h"
#include "start/environment_win.h"
#include "start/java_args.h"
#include "start/lookup.h"
#include "start/program_files_win.h"
#include "start/quote_command_line.h"
#include "start/start_application_win.h"

namespace launcher {
namespace {

// A PROC_THREAD_ATTRIBUTE_LIST naming the handles a child may inherit.
class InheritList {
 public:
  InheritList() = default;
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() {
    if (ready_) DeleteProcThreadAttributeList(list());
  }

  // `handles` must stay alive and unchanged until the list is gone.
  bool init(std::vector<HANDLE>& handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0) return false;
    storage_.resize(size);
    if (!InitializeProcThreadAttributeList(list(), 1, 0, &size)) return false;
    ready_ = true;
    return UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                     handles.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
  }
  LPPROC_THREAD_ATTRIBUTE_LIST list() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
  }

 private:
  std::vector<unsigned char> storage_;
  bool ready_ = false;
};

bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// The null device, opened for reading, as an inheritable handle.
OwnedHandle openNullInput() {
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof(sa);
  sa.bInheritHandle = TRUE;
  return OwnedHandle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// An inheritable copy of `h` with the same access. Empty when `h` stands for
// no stream, nullopt when the copy fails.
std::optional<HANDLE> inheritableCopy(HANDLE h) {
  if (isNoHandle(h)) return HANDLE{nullptr};
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return std::nullopt;
  }
  return copy;
}

// Starts the child and returns its process handle, or nothing when any
// step before or of the start fails. Every handle made for the start is
// closed again before this returns.
OwnedHandle createChild(const std::string& resolved, const std::string& commandLine,
                        std::u16string& environment, const StdHandles& handles) {
  OwnedHandle input = openNullInput();
  if (!input) return {};
  const std::optional<HANDLE> output = inheritableCopy(handles.output);
  OwnedHandle outputCopy(output.value_or(nullptr));
  if (!output) return {};
  const std::optional<HANDLE> error = inheritableCopy(handles.error);
  OwnedHandle errorCopy(error.value_or(nullptr));
  if (!error) return {};

  std::vector<HANDLE> inherited{input.get()};
  if (outputCopy) inherited.push_back(outputCopy.get());
  if (errorCopy) inherited.push_back(errorCopy.get());
  InheritList inheritList;
  if (!inheritList.init(inherited)) return {};

  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof(info);
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = input.get();
  info.StartupInfo.hStdOutput = outputCopy.get();
  info.StartupInfo.hStdError = errorCopy.get();
  info.lpAttributeList = inheritList.list();

  const std::wstring application = widen(resolved);
  std::wstring line = widen(commandLine);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, environment.data(),
                      nullptr, &info.StartupInfo, &process)) {
    return {};
  }
  CloseHandle(process.hThread);
  return OwnedHandle(process.hProcess);
}

}  // namespace

PhaseOutcome startApplication(const AppConf& conf, const LineWriter& out,
                              const StdHandles& handles) {
  const std::string& program = conf.TavoApplication.JavaExecutable;
  const std::vector<std::string> args = javaArguments(conf);
  out(announcementLine(program, args));

  // Windows takes NUL-terminated texts: one with a NUL inside would reach it
  // cut short, so such a start is not attempted at all.
  if (holdsNul(program) || std::any_of(args.begin(), args.end(), holdsNul)) {
    return PhaseOutcome::goOn();
  }
  const LookupResult found = lookupProgram(program, lookupEnvironment(), WindowsProgramFiles());
  if (!found.accepted() || holdsNul(found.path)) return PhaseOutcome::goOn();

  const std::string commandLine = quoteCommandLine(program, args);
  std::u16string environment = environmentBlock(childEnvironment(
      environmentEntries(), environmentVariable("SYSTEMROOT").value_or(std::string()),
      foldEnvironmentName));

  OwnedHandle child = createChild(found.path, commandLine, environment, handles);
  if (!child) return PhaseOutcome::goOn();
  if (WaitForSingleObject(child.get(), INFINITE) != WAIT_OBJECT_0) return PhaseOutcome::goOn();
  DWORD code = 0;
  if (!GetExitCodeProcess(child.get(), &code) || code == 0) return PhaseOutcome::goOn();
  return PhaseOutcome::endWith(static_cast<std::int32_t>(code));
}

}  // namespace launcher
