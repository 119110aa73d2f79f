// Prints how long loading a typical configuration takes, against copying
// the same bytes, both measured in this run (median of many runs each).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "config/readconf.h"
#include "config/yaml/compose.h"
#include "config/yaml/parser.h"

namespace {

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

template <class F>
double medianMicros(int runs, F&& f) {
  std::vector<double> t;
  t.reserve(runs);
  for (int i = 0; i < runs; ++i) {
    auto a = std::chrono::steady_clock::now();
    f();
    auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double, std::micro>(b - a).count());
  }
  std::nth_element(t.begin(), t.begin() + runs / 2, t.end());
  return t[runs / 2];
}

}  // namespace

int main() {
  const std::string text = kConfig;
  const int runs = 2001;
  std::size_t sink = 0;
  auto check = launcher::parseConf("bench.yaml", text);
  if (!check) {
    std::printf("configuration does not load: %s\n", check.error().text.c_str());
    return 1;
  }
  double copy = medianMicros(runs, [&] {
    std::string bytes(text.data(), text.size());
    sink += bytes.size() + static_cast<unsigned char>(bytes[bytes.size() / 2]);
  });
  double events = medianMicros(runs, [&] {
    launcher::yaml::Parser p(text);
    for (;;) {
      auto e = p.next();
      if (!e || e->type == launcher::yaml::EventType::StreamEnd) break;
      ++sink;
    }
  });
  double compose = medianMicros(runs, [&] {
    launcher::yaml::Parser p(text);
    auto t = launcher::yaml::composeFirstDocument([&p] { return p.next(); });
    sink += t ? t->nodes.size() : 0;
  });
  double parse = medianMicros(runs, [&] {
    auto r = launcher::parseConf("bench.yaml", text);
    sink += r ? r->TavoApplication.JvmOpts.size() : 0;
  });
  std::printf("configuration: %zu bytes, %d lines, median of %d runs\n", text.size(),
              int(std::count(text.begin(), text.end(), '\n')), runs);
  std::printf("copy bytes (baseline): %8.2f us\n", copy);
  std::printf("parser events only:     %8.2f us  (%.0fx the baseline)\n", events,
              copy > 0 ? events / copy : 0.0);
  std::printf("node tree:             %8.2f us  (%.0fx the baseline)\n", compose,
              copy > 0 ? compose / copy : 0.0);
  std::printf("parseConf:             %8.2f us  (%.0fx the baseline)\n", parse,
              copy > 0 ? parse / copy : 0.0);
  // A configuration of several megabytes: a list of 200000 options.
  std::string big = "tavoApplication:\n  jvmOpts:\n";
  for (int i = 0; i < 200000; ++i)
    big += "    - -Dexample.property" + std::to_string(i) + "=value\n";
  const int bigRuns = 5;
  double bigCopy = medianMicros(bigRuns, [&] {
    std::string bytes(big.data(), big.size());
    sink += static_cast<unsigned char>(bytes[bytes.size() / 2]);
  });
  double bigParse = medianMicros(bigRuns, [&] {
    auto r = launcher::parseConf("big.yaml", big);
    sink += r ? r->TavoApplication.JvmOpts.size() : 0;
  });
  std::printf("large configuration: %zu bytes, median of %d runs\n", big.size(), bigRuns);
  std::printf("copy bytes (baseline): %10.0f us\n", bigCopy);
  std::printf("parseConf:             %10.0f us  (%.0fx the baseline)\n", bigParse,
              bigCopy > 0 ? bigParse / bigCopy : 0.0);
  return sink == 0 ? 2 : 0;
}
