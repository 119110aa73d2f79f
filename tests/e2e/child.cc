// Stand-in for the Java runtime in end-to-end runs. It records what it was
// started with (raw command line, the argument vector that
// CommandLineToArgvW splits from it, environment block in order, current
// directory, whether standard input reads as empty, which standard output
// and error handles it has) into the file named by STANDIN_RECORD, prints
// STANDIN_STDOUT / STANDIN_STDERR (each STANDIN_REPEAT times, default
// once), sleeps STANDIN_SLEEP_MS milliseconds, and exits with STANDIN_EXIT
// (decimal, optionally negative, or 0x hex; all 32 bits).
//
// With STANDIN_ON_INTERRUPT it handles Ctrl+C and Ctrl+Break itself: each one
// appends "ctrl-c" or "ctrl-break" and a line feed to the file named by
// STANDIN_INTERRUPT_LOG (when set); then "go on" goes on, and "exit CODE"
// exits with CODE. Once its handler is in place (before the sleep), it
// creates the file named by STANDIN_READY, when set.
//
// With STANDIN_RENAME "<from>|<to>" it renames <from> to <to>, when <from>
// exists, just before it exits (as an application stages an update).
//
// Without any STANDIN_* variable it only prints its argument vector, one
// "argv[i] = <text>" line each, for showing what a launcher handed over.
//
// Record format: a sequence of items "<key> <byte count>\n<bytes>\n", the
// bytes in UTF-8; keys are cmdline, arg (one per element), env (one per
// block entry), cwd, stdin, stdout, stderr.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/winerror_win.h"

namespace {

using launcher::narrow;

std::optional<std::wstring> envVar(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring();
  }
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(n);
  return value;
}

bool anyStandInVariable() {
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return false;
  bool found = false;
  for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
    if (_wcsnicmp(p, L"STANDIN_", 8) == 0) found = true;
  }
  FreeEnvironmentStringsW(block);
  return found;
}

std::vector<std::wstring> argumentVector() {
  std::vector<std::wstring> out;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return out;
  for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
  LocalFree(argv);
  return out;
}

void writeAll(HANDLE h, const std::string& bytes) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr) || n == 0) return;
    done += n;
  }
}

void addItem(std::string& rec, const char* key, const std::string& value) {
  rec.append(key).append(" ").append(std::to_string(value.size())).append("\n");
  rec.append(value).append("\n");
}

std::string handleKind(DWORD which) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return "null";
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK:
      return "disk";
    case FILE_TYPE_PIPE:
      return "pipe";
    case FILE_TYPE_CHAR:
      return "char";
    default:
      return "unknown";
  }
}

// "empty" when the first read reports end of data at once, "data" when it
// returns bytes, "none" without a standard input handle, "error <code>".
std::string stdinState() {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return "none";
  char buf[64];
  DWORD n = 0;
  if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
    DWORD err = GetLastError();
    if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return "empty";
    return "error " + std::to_string(err);
  }
  return n == 0 ? "empty" : "data";
}

std::string currentDirectory() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring dir(n, L'\0');
  n = GetCurrentDirectoryW(n, dir.data());
  dir.resize(n);
  return narrow(dir);
}

void writeRecord(const std::wstring& path) {
  std::string rec;
  addItem(rec, "cmdline", narrow(GetCommandLineW()));
  for (const std::wstring& a : argumentVector()) addItem(rec, "arg", narrow(a));
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) addItem(rec, "env", narrow(p));
    FreeEnvironmentStringsW(block);
  }
  addItem(rec, "cwd", currentDirectory());
  addItem(rec, "stdin", stdinState());
  addItem(rec, "stdout", handleKind(STD_OUTPUT_HANDLE));
  addItem(rec, "stderr", handleKind(STD_ERROR_HANDLE));
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  writeAll(f, rec);
  CloseHandle(f);
}

UINT parseExitCode(const std::wstring& text) {
  const wchar_t* s = text.c_str();
  if (s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) {
    return static_cast<UINT>(std::wcstoull(s + 2, nullptr, 16));
  }
  return static_cast<UINT>(std::wcstoll(s, nullptr, 10));
}

// What the interrupt handler does, read once before it is installed.
std::optional<std::wstring> interruptLog;
std::optional<UINT> interruptExit;  // nullopt: go on

BOOL WINAPI onInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (interruptLog) {
    HANDLE f = CreateFileW(interruptLog->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      writeAll(f, event == CTRL_C_EVENT ? "ctrl-c\n" : "ctrl-break\n");
      CloseHandle(f);
    }
  }
  if (interruptExit) ExitProcess(*interruptExit);
  return TRUE;
}

void handleInterrupts(const std::wstring& what) {
  interruptLog = envVar(L"STANDIN_INTERRUPT_LOG");
  if (what.rfind(L"exit ", 0) == 0) interruptExit = parseExitCode(what.substr(5));
  SetConsoleCtrlHandler(onInterrupt, TRUE);
}

void createFile(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
}

}  // namespace

int main() {
  if (!anyStandInVariable()) {
    std::vector<std::wstring> args = argumentVector();
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
      out += "argv[" + std::to_string(i) + "] = " + narrow(args[i]) + "\n";
    }
    writeAll(GetStdHandle(STD_OUTPUT_HANDLE), out);
    ExitProcess(0);
  }
  if (auto path = envVar(L"STANDIN_RECORD"); path && !path->empty()) writeRecord(*path);
  size_t repeat = 1;
  if (auto text = envVar(L"STANDIN_REPEAT")) repeat = std::wcstoul(text->c_str(), nullptr, 10);
  auto repeated = [repeat](const std::wstring& text) {
    std::string once = narrow(text), out;
    out.reserve(once.size() * repeat);
    for (size_t i = 0; i < repeat; ++i) out += once;
    return out;
  };
  if (auto text = envVar(L"STANDIN_STDOUT"))
    writeAll(GetStdHandle(STD_OUTPUT_HANDLE), repeated(*text));
  if (auto text = envVar(L"STANDIN_STDERR"))
    writeAll(GetStdHandle(STD_ERROR_HANDLE), repeated(*text));
  if (auto what = envVar(L"STANDIN_ON_INTERRUPT")) handleInterrupts(*what);
  if (auto ready = envVar(L"STANDIN_READY"); ready && !ready->empty()) createFile(*ready);
  if (auto text = envVar(L"STANDIN_SLEEP_MS")) Sleep(std::wcstoul(text->c_str(), nullptr, 10));
  if (auto what = envVar(L"STANDIN_RENAME")) {
    const std::size_t bar = what->find(L'|');
    if (bar != std::wstring::npos) {
      MoveFileW(what->substr(0, bar).c_str(), what->substr(bar + 1).c_str());
    }
  }
  UINT code = 0;
  if (auto text = envVar(L"STANDIN_EXIT"); text && !text->empty()) code = parseExitCode(*text);
  ExitProcess(code);
}
