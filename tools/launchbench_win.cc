// launchbench: what the launcher adds to starting the Java runtime.
//
// Measures, over many runs, the time from process creation to process end
// of driver -> launcher.exe -> child.exe (the child exits at once) against
// driver -> child.exe directly, and prints both medians and their ratio,
// the launcher's peak working set, and the size of launcher.exe with the
// DLLs it imports (from its PE import table). The working set is read from
// the launcher's process handle while it waits for a child that stays a
// moment, and once more after it ended (Wine reports nothing then).
//
//   launchbench [--runs N] [--launcher PATH] [--child PATH]
//
// Defaults: 30 runs; bin\launcher.exe and bin\child.exe beside the folder
// that holds launchbench.exe (the build tree's layout).
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "platform/winerror_win.h"

using launcher::narrow;
using launcher::e2e::quoteArgument;
using launcher::e2e::RunRequest;
using launcher::e2e::RunResult;

namespace {

std::wstring ownFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/"));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string readWhole(const std::wstring& path) {
  std::ifstream f(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Import {
  std::string dll;
  size_t functions = 0;
};

// The DLLs named in a PE32+ image's import directory, with the number of
// functions taken from each. Empty when the file is no such image.
std::vector<Import> peImports(const std::string& image) {
  std::vector<Import> out;
  auto fits = [&](size_t off, size_t len) {
    return off <= image.size() && len <= image.size() - off;
  };
  if (!fits(0, sizeof(IMAGE_DOS_HEADER))) return out;
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || !fits(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS64))) {
    return out;
  }
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image.data() + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE ||
      nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    return out;
  }
  size_t sectionsAt = dos->e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                      nt->FileHeader.SizeOfOptionalHeader;
  size_t count = nt->FileHeader.NumberOfSections;
  if (!fits(sectionsAt, count * sizeof(IMAGE_SECTION_HEADER))) return out;
  auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(image.data() + sectionsAt);
  auto offsetOf = [&](DWORD rva) -> size_t {
    for (size_t i = 0; i < count; ++i) {
      DWORD start = sections[i].VirtualAddress;
      DWORD size = std::max(sections[i].Misc.VirtualSize, sections[i].SizeOfRawData);
      if (rva >= start && rva < start + size) return rva - start + sections[i].PointerToRawData;
    }
    return image.size();
  };
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return out;
  for (size_t at = offsetOf(dir.VirtualAddress); fits(at, sizeof(IMAGE_IMPORT_DESCRIPTOR));
       at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    auto* desc = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.data() + at);
    if (desc->Name == 0) break;
    Import imp;
    size_t name = offsetOf(desc->Name);
    while (name < image.size() && image[name] != '\0') imp.dll.push_back(image[name++]);
    DWORD thunks = desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk;
    for (size_t t = offsetOf(thunks); fits(t, 8); t += 8) {
      ULONGLONG v;
      memcpy(&v, image.data() + t, 8);
      if (v == 0) break;
      ++imp.functions;
    }
    out.push_back(imp);
  }
  return out;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  int runs = 30;
  std::wstring bin = ownFolder() + L"\\..\\bin\\";
  std::wstring launcherExe = bin + L"launcher.exe";
  std::wstring childExe = bin + L"child.exe";
  for (int i = 1; argv != nullptr && i + 1 < argc; i += 2) {
    std::wstring opt = argv[i];
    if (opt == L"--runs")
      runs = std::max(1, _wtoi(argv[i + 1]));
    else if (opt == L"--launcher")
      launcherExe = argv[i + 1];
    else if (opt == L"--child")
      childExe = argv[i + 1];
  }

  wchar_t full[MAX_PATH * 4];
  if (GetFullPathNameW(childExe.c_str(), MAX_PATH * 4, full, nullptr)) childExe = full;
  if (GetFullPathNameW(launcherExe.c_str(), MAX_PATH * 4, full, nullptr)) launcherExe = full;

  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  std::wstring dir = std::wstring(temp) + L"launchbench-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring conf = dir + L"\\launcher.yaml";
  {
    std::ofstream f(conf.c_str(), std::ios::binary);
    f << "tavoApplication:\n  javaExecutable: '" << narrow(childExe) << "'\n";
  }

  RunRequest viaLauncher;
  viaLauncher.program = launcherExe;
  viaLauncher.commandLine = quoteArgument(launcherExe) + L" " + quoteArgument(conf);
  viaLauncher.environment = launcher::e2e::currentEnvironment();
  viaLauncher.environment->push_back(L"STANDIN_EXIT=0");  // exit at once, print nothing
  RunRequest direct = viaLauncher;
  direct.program = childExe;
  direct.commandLine = quoteArgument(childExe) + LR"( -jar "" "" "" "")";

  std::vector<double> launcherMs, directMs;
  const int warmup = 3;
  for (int i = 0; i < runs + warmup; ++i) {
    RunResult a = launcher::e2e::runProgram(viaLauncher);
    RunResult b = launcher::e2e::runProgram(direct);
    if (!a.started || !b.started || a.exitCode != 0 || b.exitCode != 0) {
      std::fprintf(stderr, "launchbench: run failed (%s%s, exit codes %lu and %lu)\n",
                   a.startError.c_str(), b.startError.c_str(),
                   static_cast<unsigned long>(a.exitCode), static_cast<unsigned long>(b.exitCode));
      return 1;
    }
    if (i < warmup) continue;
    launcherMs.push_back(a.elapsedMs);
    directMs.push_back(b.elapsedMs);
  }

  // Memory, in separate runs: the child stays a moment so that the
  // launcher's counters can be read while it waits (Wine reports none for a
  // process that has ended).
  std::vector<double> launcherPeak, childPeak;
  for (RunRequest* request : {&viaLauncher, &direct}) {
    request->environment->push_back(L"STANDIN_SLEEP_MS=300");
    request->sampleMemoryMs = 10;
  }
  for (int i = 0; i < 5; ++i) {
    launcherPeak.push_back(
        static_cast<double>(launcher::e2e::runProgram(viaLauncher).peakWorkingSet));
    childPeak.push_back(static_cast<double>(launcher::e2e::runProgram(direct).peakWorkingSet));
  }
  DeleteFileW(conf.c_str());
  RemoveDirectoryW(dir.c_str());

  double l = median(launcherMs), d = median(directMs);
  std::printf("runs: %d each (after %d warm-up runs)\n", runs, warmup);
  std::printf("median driver -> launcher -> child: %8.2f ms\n", l);
  std::printf("median driver -> child directly:    %8.2f ms\n", d);
  std::printf("ratio launcher/direct:              %8.2f\n", l / d);
  std::printf("median extra per launch:            %8.2f ms\n", l - d);
  std::printf(
      "launcher peak working set (5 runs): median %.0f KiB, max %.0f KiB"
      " (child alone: median %.0f KiB)\n",
      median(launcherPeak) / 1024,
      *std::max_element(launcherPeak.begin(), launcherPeak.end()) / 1024, median(childPeak) / 1024);
  std::string image = readWhole(launcherExe);
  std::printf("launcher.exe: %zu bytes\n", image.size());
  std::vector<Import> imports = peImports(image);
  if (imports.empty()) std::printf("imports: none found (not a PE32+ image?)\n");
  for (const Import& imp : imports) {
    std::printf("  imports %-24s %3zu functions\n", imp.dll.c_str(), imp.functions);
  }
  return 0;
}
