// Benchmark of the update roll on real files: stages an update of 2,000
// files (1 KiB to 4 MiB, 200 MiB in all), then times the roll-in through
// copyTree against the simplest copy loop with the same per-file flush, and
// the removal against a simple delete loop, in the same run; then rolls the
// update over an installed copy of itself with and without the look for
// files in use that update.deferWhileInUse adds. Prints the times, their
// ratios and the process's peak memory.
//
// Usage: rollbench [folder]   (default: Z:\tmp when it exists, else the
// temporary folder). Everything it makes there is removed at the end.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fs_win.h"
#include "platform/handle_win.h"
#include "platform/winerror_win.h"
#include "update/copy_tree.h"
#include "update/remove_tree.h"

namespace {

using launcher::FindHandle;
using launcher::narrow;
using launcher::OwnedHandle;
using launcher::widen;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 2000;
constexpr int kFolders = 20;
constexpr std::uint64_t kTotal = 200ull << 20;
constexpr std::uint64_t kMin = 1ull << 10;
constexpr std::uint64_t kMax = 4ull << 20;
constexpr int kRounds = 5;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "rollbench: %s (error %lu)\n", what.c_str(), GetLastError());
  std::exit(1);
}

// File sizes: 1,900 small files of 1 to 64 KiB and 100 large ones that
// make up the rest of 200 MiB, each between 1 KiB and 4 MiB.
std::vector<std::uint64_t> fileSizes() {
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  std::vector<std::uint64_t> sizes;
  std::uint64_t small = 0;
  for (int i = 0; i < kFiles - 100; ++i) {
    sizes.push_back(kMin + (next() >> 8) % (63ull << 10));
    small += sizes.back();
  }
  std::uint64_t rest = kTotal - small;
  std::vector<std::uint64_t> weights;
  std::uint64_t weightSum = 0;
  for (int i = 0; i < 100; ++i) {
    weights.push_back(1 + (next() >> 8) % 1000);
    weightSum += weights.back();
  }
  for (int i = 0; i < 100; ++i) {
    sizes.push_back(std::clamp<std::uint64_t>(rest * weights[i] / weightSum, kMin, kMax));
  }
  return sizes;
}

void writeFile(const std::string& path, std::uint64_t size, std::vector<char>& buffer) {
  const OwnedHandle h(CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) fail("cannot create " + path);
  while (size > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(size, buffer.size()));
    DWORD done = 0;
    if (!WriteFile(h.get(), buffer.data(), chunk, &done, nullptr) || done != chunk) {
      fail("write " + path);
    }
    size -= chunk;
  }
}

std::uint64_t stage(const std::string& update) {
  if (!CreateDirectoryW(widen(update).c_str(), nullptr)) fail("cannot make " + update);
  std::vector<char> buffer(1 << 20);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<char>(i * 131 + 7);
  std::vector<std::uint64_t> sizes = fileSizes();
  std::uint64_t total = 0;
  for (int d = 0; d < kFolders; ++d) {
    // Half the folders hold a nested folder of their own.
    std::string folder = update + "\\dir" + std::to_string(d);
    CreateDirectoryW(widen(folder).c_str(), nullptr);
    if (d % 2 == 1) {
      folder += "\\nested";
      CreateDirectoryW(widen(folder).c_str(), nullptr);
    }
    for (int f = d; f < kFiles; f += kFolders) {
      writeFile(folder + "\\file" + std::to_string(f) + ".bin", sizes[f], buffer);
      total += sizes[f];
    }
  }
  return total;
}

// The simplest copy: the same tree, the same 32 KiB buffer, the same flush
// before each close.
void simpleCopy(const std::string& src, const std::string& dst) {
  CreateDirectoryW(widen(dst).c_str(), nullptr);
  WIN32_FIND_DATAW data;
  const FindHandle find(FindFirstFileW(widen(src + "\\*").c_str(), &data));
  if (!find) fail("cannot list " + src);
  static char buffer[32 * 1024];
  do {
    std::string name = narrow(data.cFileName);
    if (name == "." || name == "..") continue;
    std::string from = src + "\\" + name;
    std::string to = dst + "\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      simpleCopy(from, to);
      continue;
    }
    const OwnedHandle in(CreateFileW(widen(from).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    const OwnedHandle out(CreateFileW(widen(to).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in || !out) fail("cannot copy " + from);
    DWORD n = 0;
    while (ReadFile(in.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) {
      DWORD done = 0;
      if (!WriteFile(out.get(), buffer, n, &done, nullptr)) fail("write " + to);
    }
    FlushFileBuffers(out.get());
    // `out` closes before `in`, as in the tree copy.
  } while (FindNextFileW(find.get(), &data));
}

void simpleDelete(const std::string& dir);

void simpleDeleteEntries(const std::string& dir) {
  WIN32_FIND_DATAW data;
  const FindHandle find(FindFirstFileW(widen(dir + "\\*").c_str(), &data));
  if (!find) return;
  do {
    std::string name = narrow(data.cFileName);
    if (name == "." || name == "..") continue;
    std::string path = dir + "\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      simpleDelete(path);
    } else {
      DeleteFileW(widen(path).c_str());
    }
  } while (FindNextFileW(find.get(), &data));
}

void simpleDelete(const std::string& dir) {
  simpleDeleteEntries(dir);  // the search is closed before the folder goes
  RemoveDirectoryW(widen(dir).c_str());
}

template <class F>
double seconds(F&& f) {
  auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times `ours` and `loop` back to back, `ours` first when `oursFirst`: the
// rounds alternate the order so that neither always meets a warmer cache.
template <class Ours, class Loop>
void timePair(bool oursFirst, Ours&& ours, Loop&& loop, std::vector<double>& oursTimes,
              std::vector<double>& loopTimes) {
  if (oursFirst) {
    oursTimes.push_back(seconds(ours));
    loopTimes.push_back(seconds(loop));
  } else {
    loopTimes.push_back(seconds(loop));
    oursTimes.push_back(seconds(ours));
  }
}

void succeed(const char* what, const launcher::Status& s) {
  if (!s) fail(std::string(what) + ": " + s.error().text);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void printMemory(const char* when) {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) {
    std::printf("memory %-22s peak working set %7.1f MiB, pagefile usage %7.1f MiB\n", when,
                pmc.PeakWorkingSetSize / 1048576.0, pmc.PagefileUsage / 1048576.0);
  }
}

std::string defaultFolder() {
  DWORD attrs = GetFileAttributesW(L"Z:\\tmp");
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return "Z:\\tmp";
  wchar_t temp[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  std::string t = narrow(std::wstring_view(temp, n));
  while (!t.empty() && t.back() == '\\') t.pop_back();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root = (argc > 1 ? std::string(argv[1]) : defaultFolder()) + "\\rollbench-" +
                     std::to_string(GetCurrentProcessId());
  if (!CreateDirectoryW(widen(root).c_str(), nullptr)) fail("cannot make " + root);
  launcher::FileSystem& fs = launcher::windowsFileSystem();

  std::string update = root + "\\update";
  std::uint64_t total = stage(update);
  std::printf("staged %d files, %.1f MiB, in %s\n", kFiles, total / 1048576.0, update.c_str());
  printMemory("after staging");

  std::vector<double> copyTimes, baseCopyTimes, removeTimes, baseRemoveTimes;
  for (int round = 0; round < kRounds; ++round) {
    std::string viaCopyTree = root + "\\base-a" + std::to_string(round);
    std::string viaLoop = root + "\\base-b" + std::to_string(round);
    timePair(
        round % 2 == 1, [&] { succeed("copyTree", launcher::copyTree(fs, update, viaCopyTree)); },
        [&] { simpleCopy(update, viaLoop); }, copyTimes, baseCopyTimes);
    timePair(
        round % 2 == 0, [&] { succeed("removeTree", launcher::removeTree(fs, viaCopyTree)); },
        [&] { simpleDelete(viaLoop); }, removeTimes, baseRemoveTimes);
    std::printf(
        "round %d: copy %.3f s (loop %.3f s, ratio %.3f), removal %.3f s (loop %.3f s, ratio "
        "%.3f)\n",
        round + 1, copyTimes.back(), baseCopyTimes.back(), copyTimes.back() / baseCopyTimes.back(),
        removeTimes.back(), baseRemoveTimes.back(), removeTimes.back() / baseRemoveTimes.back());
  }
  printMemory("after the rounds");

  // The look for files in use, over an installation that holds every file
  // of the update: each destination is opened once more before the roll.
  std::string installed = root + "\\installed";
  succeed("copyTree", launcher::copyTree(fs, update, installed));
  launcher::CopyOptions looking;
  looking.deferWhileInUse = true;
  std::vector<double> lookTimes, plainTimes;
  for (int round = 0; round < kRounds; ++round) {
    timePair(
        round % 2 == 0,
        [&] { succeed("copyTree", launcher::copyTree(fs, update, installed, looking).status); },
        [&] { succeed("copyTree", launcher::copyTree(fs, update, installed)); }, lookTimes,
        plainTimes);
    std::printf("round %d: roll with the in-use look %.3f s (without %.3f s, ratio %.3f)\n",
                round + 1, lookTimes.back(), plainTimes.back(),
                lookTimes.back() / plainTimes.back());
  }
  std::vector<double> lookRatios;
  for (int i = 0; i < kRounds; ++i) lookRatios.push_back(lookTimes[i] / plainTimes[i]);

  // Each round pairs the two runs back to back, so the median of the
  // per-round ratios cancels the drift of the disk between rounds.
  std::vector<double> copyRatios, removeRatios;
  for (int i = 0; i < kRounds; ++i) {
    copyRatios.push_back(copyTimes[i] / baseCopyTimes[i]);
    removeRatios.push_back(removeTimes[i] / baseRemoveTimes[i]);
  }
  double c = median(copyTimes), bc = median(baseCopyTimes);
  double r = median(removeTimes), br = median(baseRemoveTimes);
  std::printf(
      "roll-in: copyTree %.3f s, simple loop %.3f s (medians); median ratio %.3f (target <= 1.1)\n",
      c, bc, median(copyRatios));
  std::printf(
      "removal: removeTree %.3f s, simple loop %.3f s (medians); median ratio %.3f (target <= "
      "1.1)\n",
      r, br, median(removeRatios));
  std::printf("throughput of the roll-in: %.1f MiB/s\n", total / 1048576.0 / c);
  std::printf(
      "in-use look (deferWhileInUse): roll %.3f s, without it %.3f s (medians); median ratio "
      "%.3f (target <= 1.15)\n",
      median(lookTimes), median(plainTimes), median(lookRatios));

  simpleDelete(root);
  return 0;
}
