// e2e_driver: starts a program the way the end-to-end tests do and shows
// what came back, including the full 32-bit exit code (a Unix shell only
// sees the low 8 bits of a Wine program's status).
//
//   e2e_driver [--cwd DIR] [--null-std] [--timeout SECONDS] [--env NAME=VALUE]...
//              [--env-add ENTRY]... [--line RAW | --line-file FILE] PROGRAM [ARG...]
//
// --env sets a variable (replacing one of the same name, without regard to
// case); --env-add appends an entry verbatim, so a block can hold a name twice.
// Without --line/--line-file the command line is PROGRAM and the ARGs, each
// quoted so that it splits back into itself. --line-file reads the exact raw
// command line (UTF-8) from a file. The program's standard output and error
// are copied to the driver's, then "exit code <decimal> (0x<hex>)" goes to
// standard error; the driver ends with the same exit code.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "platform/winerror_win.h"

using launcher::e2e::quoteArgument;
using launcher::e2e::RunRequest;
using launcher::e2e::RunResult;

namespace {

void writeAll(DWORD which, const std::string& bytes) {
  HANDLE h = GetStdHandle(which);
  DWORD n = 0;
  if (h != nullptr && h != INVALID_HANDLE_VALUE && !bytes.empty()) {
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  }
}

int usage(const std::string& why) {
  writeAll(STD_ERROR_HANDLE, "e2e_driver: " + why +
                                 "\nusage: e2e_driver [--cwd DIR] [--null-std] [--timeout SECONDS]"
                                 " [--env NAME=VALUE]... [--env-add ENTRY]...\n"
                                 "       [--line RAW | --line-file FILE] PROGRAM [ARG...]\n");
  return 2;
}

// Replaces or appends NAME=VALUE, names compared without regard to case.
void setEntry(std::vector<std::wstring>& env, const std::wstring& entry) {
  std::wstring name = entry.substr(0, entry.find(L'=', 1));
  for (std::wstring& e : env) {
    if (e.size() > name.size() && e[name.size()] == L'=' &&
        _wcsnicmp(e.c_str(), name.c_str(), name.size()) == 0) {
      e = entry;
      return;
    }
  }
  env.push_back(entry);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return usage("cannot read the command line");
  RunRequest request;
  std::vector<std::wstring> env = launcher::e2e::currentEnvironment();
  bool envChanged = false;
  bool haveLine = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::wstring a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == L"--null-std") {
      request.nullStdHandles = true;
    } else if (a == L"--cwd" && hasValue) {
      request.currentDirectory = argv[++i];
    } else if (a == L"--timeout" && hasValue) {
      request.timeoutMs = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10) * 1000);
    } else if (a == L"--env" && hasValue) {
      setEntry(env, argv[++i]);
      envChanged = true;
    } else if (a == L"--env-add" && hasValue) {
      env.emplace_back(argv[++i]);
      envChanged = true;
    } else if (a == L"--line" && hasValue) {
      request.commandLine = argv[++i];
      haveLine = true;
    } else if (a == L"--line-file" && hasValue) {
      std::ifstream f(argv[++i], std::ios::binary);
      if (!f) return usage("cannot read the line file");
      std::ostringstream s;
      s << f.rdbuf();
      request.commandLine = launcher::widen(s.str());
      haveLine = true;
    } else if (a.rfind(L"--", 0) == 0) {
      return usage("unknown option or missing value: " + launcher::narrow(a));
    } else {
      break;
    }
  }
  if (i >= argc) return usage("no program given");
  request.program = argv[i];
  if (!haveLine) {
    request.commandLine = quoteArgument(argv[i]);
    for (int j = i + 1; j < argc; ++j) request.commandLine += L" " + quoteArgument(argv[j]);
  }
  if (envChanged) request.environment = env;
  LocalFree(argv);

  RunResult r = launcher::e2e::runProgram(request);
  if (!r.started) {
    writeAll(STD_ERROR_HANDLE, "e2e_driver: " + r.startError + "\n");
    return 3;
  }
  writeAll(STD_OUTPUT_HANDLE, r.stdoutBytes);
  writeAll(STD_ERROR_HANDLE, r.stderrBytes);
  char status[96];
  std::snprintf(status, sizeof status, "exit code %lu (0x%08lX)%s\n",
                static_cast<unsigned long>(r.exitCode), static_cast<unsigned long>(r.exitCode),
                r.timedOut ? ", killed after the time limit" : "");
  writeAll(STD_ERROR_HANDLE, status);
  ExitProcess(r.exitCode);
}
