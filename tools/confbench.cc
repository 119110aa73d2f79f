// Prints what loading the configuration costs, as ratios measured in this
// run: loading a typical file (readConf) against reading its bytes the same
// way (readWholeFile), the median of many runs each, the steps taking turns; the allocations of one
// load; and the peak of heap memory while loading a generated file of about
// 50 MB, per byte of the file.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "config/readconf.h"
#include "config/yaml/compose.h"
#include "config/yaml/parser.h"
#include "platform/file_read.h"

namespace {

// Heap use, counted by the replaced operator new below. Each block carries
// its size in front, so that the bytes live at a time are known.
std::size_t gAllocations = 0;
std::size_t gLiveBytes = 0;
std::size_t gPeakBytes = 0;
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* countedAlloc(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  ++gAllocations;
  gLiveBytes += size;
  gPeakBytes = std::max(gPeakBytes, gLiveBytes);
  return static_cast<char*>(block) + kHeader;
}

void countedFree(void* p) {
  if (!p) return;
  void* block = static_cast<char*>(p) - kHeader;
  gLiveBytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = countedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return countedAlloc(size);
}
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { countedFree(p); }

namespace {

// The typical configuration: 30 lines with every member set.
const char kConfig[] = R"(# Launcher settings of the application.
baseDir: C:\Program Files\Example App
update:
  rollUpdate: true
  cleanAfterUpdate: yes
tavoApplication:
  javaExecutable: C:\Program Files\Example App\jre\bin\javaw.exe
  jvmOpts:
    - -Xms256m
    - -Xmx2g
    - -XX:+UseG1GC
    - "-Dfile.encoding=UTF-8"
    - -Djava.net.preferIPv4Stack=true
    - '-Dapp.home=C:\Program Files\Example App'
  platformBootstrap: lib\bootstrap.jar
  platformUpdateUrl: https://updates.example.com/platform/stable
  applicationUpdateUrl: https://updates.example.com/app/stable
  applicationArguments: [--profile, default, --lang, en]
defaults: &defaults
  rollUpdate: false
  cleanAfterUpdate: false
# Notes for operators:
#   rollUpdate copies the staged update before the start.
#   cleanAfterUpdate removes the update folder afterwards.
extra:
  build: 2026.12.20
  channel: stable
  mirrors:
    - https://mirror1.example.com
    - https://mirror2.example.com
)";

// Runs each step once per round, the steps one after another, so that
// whatever else the machine does falls on all of them alike; gives each
// step's median time in microseconds.
std::vector<double> interleavedMedians(int rounds,
                                       const std::vector<std::function<void()>>& steps) {
  std::vector<std::vector<double>> times(steps.size());
  for (auto& t : times) t.reserve(rounds);
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t s = 0; s < steps.size(); ++s) {
      auto a = std::chrono::steady_clock::now();
      steps[s]();
      auto b = std::chrono::steady_clock::now();
      times[s].push_back(std::chrono::duration<double, std::micro>(b - a).count());
    }
  }
  std::vector<double> medians;
  for (auto& t : times) {
    std::nth_element(t.begin(), t.begin() + rounds / 2, t.end());
    medians.push_back(t[rounds / 2]);
  }
  return medians;
}

// A file in the temporary folder, removed again at the end of the run.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/confbench-XXXXXX";
    int fd = ::mkstemp(path_.data());
    if (fd < 0) return;
    ::close(fd);
    std::ofstream(path_, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  ~TempFile() { ::unlink(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// About `bytes` bytes of configuration: a list of Java options.
std::string largeConfig(std::size_t bytes) {
  std::string text = "tavoApplication:\n  javaExecutable: C:\\Java\\bin\\javaw.exe\n  jvmOpts:\n";
  text.reserve(bytes + 64);
  for (int i = 0; text.size() < bytes; ++i) {
    text += "    - -Dexample.property" + std::to_string(i) + "=value\n";
  }
  return text;
}

double ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

// The typical configuration: the steps of a load against reading its
// bytes, and the allocations of one load. False when it does not load.
bool reportTypical(std::size_t& sink) {
  const std::string text = kConfig;
  TempFile file(text);
  auto check = launcher::readConf(file.path());
  if (!check) {
    std::printf("configuration does not load: %s\n", check.error().text.c_str());
    return false;
  }
  const int runs = 5001;
  const std::vector<std::function<void()>> steps = {
      [&] {
        auto bytes = launcher::readWholeFile(file.path());
        sink += bytes ? bytes->size() : 0;
      },
      [&] {
        launcher::yaml::Parser p(text);
        launcher::yaml::Event e;
        while (p.next(e) && e.type != launcher::yaml::EventType::StreamEnd) ++sink;
      },
      [&] {
        launcher::yaml::Parser p(text);
        auto t = launcher::yaml::composeFirstDocument(p);
        sink += t ? t->nodes.size() : 0;
      },
      [&] {
        auto r = launcher::parseConf("bench.yaml", text);
        sink += r ? r->TavoApplication.JvmOpts.size() : 0;
      },
      [&] {
        auto r = launcher::readConf(file.path());
        sink += r ? r->TavoApplication.JvmOpts.size() : 0;
      },
  };
  const std::vector<double> medians = interleavedMedians(runs, steps);
  const double read = medians[0], events = medians[1], compose = medians[2], parse = medians[3],
               load = medians[4];

  std::size_t before = gAllocations;
  sink += launcher::readWholeFile(file.path())->size();
  const std::size_t readAllocations = gAllocations - before;
  before = gAllocations;
  sink += launcher::readConf(file.path())->TavoApplication.JvmOpts.size();
  const std::size_t loadAllocations = gAllocations - before;

  std::printf("typical configuration: %zu bytes, %d lines, median of %d interleaved runs\n",
              text.size(), int(std::count(text.begin(), text.end(), '\n')), runs);
  std::printf("  read the bytes (readWholeFile): %8.2f us\n", read);
  std::printf("  parser events, from memory:     %8.2f us  %5.2fx the read\n", events,
              ratio(events, read));
  std::printf("  node tree, from memory:         %8.2f us  %5.2fx the read\n", compose,
              ratio(compose, read));
  std::printf("  parseConf, from memory:         %8.2f us  %5.2fx the read\n", parse,
              ratio(parse, read));
  std::printf("  load (readConf):                %8.2f us  %5.2fx the read\n", load,
              ratio(load, read));
  std::printf("  allocations per load:           %8zu     (reading alone: %zu)\n", loadAllocations,
              readAllocations);
  return true;
}

// A generated file of about 50 MB: the peak of heap memory while loading it,
// per byte of the file. False when it does not load.
bool reportLarge(std::size_t& sink) {
  const double bigBytes = double(largeConfig(50u << 20).size());
  TempFile large(largeConfig(50u << 20));
  std::size_t baseLive = gLiveBytes;
  gPeakBytes = gLiveBytes;
  auto a = std::chrono::steady_clock::now();
  auto big = launcher::readConf(large.path());
  auto b = std::chrono::steady_clock::now();
  if (!big) {
    std::printf("large configuration does not load: %s\n", big.error().text.c_str());
    return false;
  }
  const std::size_t peak = gPeakBytes - baseLive;
  const std::size_t kept = gLiveBytes - baseLive;
  const std::size_t items = big->TavoApplication.JvmOpts.size();
  big = launcher::AppConf();
  auto c = std::chrono::steady_clock::now();
  sink += launcher::readWholeFile(large.path())->size();
  auto d = std::chrono::steady_clock::now();
  std::printf("large configuration: %.0f MB, %zu options, one run\n", bigBytes / (1 << 20), items);
  std::printf("  read the bytes: %8.0f ms\n",
              std::chrono::duration<double, std::milli>(d - c).count());
  std::printf("  load:           %8.0f ms\n",
              std::chrono::duration<double, std::milli>(b - a).count());
  std::printf("  peak heap while loading: %6.2f bytes per input byte (the record kept: %.2f)\n",
              double(peak) / bigBytes, double(kept) / bigBytes);
  return true;
}

}  // namespace

int main() {
  std::size_t sink = 0;
  if (!reportTypical(sink) || !reportLarge(sink)) return 1;
  return sink == 0 ? 2 : 0;
}
