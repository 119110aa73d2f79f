// The configuration reader on a thread with a 1 MiB stack, the size of a
// Windows program's main thread by default: deep nesting must not overflow.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "config/readconf.h"
#include "support/result_matchers.h"

namespace launcher {
namespace {

struct Job {
  std::string yaml;
  std::string got;
};

DWORD WINAPI loadOnThread(LPVOID arg) {
  auto* job = static_cast<Job*>(arg);
  auto r = parseConf("deep.yaml", job->yaml);
  job->got = r ? "BaseDir=" + r->BaseDir : testing::errorText(r);
  return 0;
}

std::string loadWithSmallStack(std::string yaml) {
  Job job{std::move(yaml), {}};
  HANDLE t = CreateThread(nullptr, 1 << 20, loadOnThread, &job, STACK_SIZE_PARAM_IS_A_RESERVATION,
                          nullptr);
  if (t == nullptr) return "CreateThread failed";
  WaitForSingleObject(t, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  CloseHandle(t);
  return code == 0 ? job.got : "thread ended with " + std::to_string(code);
}

TEST(ConfigReadConfStack, DeepNestingOnOneMegabyte) {
  const std::string flow =
      "x: " + std::string(10000, '[') + std::string(10000, ']') + "\nbaseDir: flow\n";
  EXPECT_EQ(loadWithSmallStack(flow), "BaseDir=flow");
  std::string block = "x:\n";
  for (int i = 0; i < 9999; ++i) block += "- ";
  block += "a\nbaseDir: block\n";
  EXPECT_EQ(loadWithSmallStack(block), "BaseDir=block");
  std::string merges;
  for (int i = 0; i < 5000; ++i) merges += "<<: {";
  merges += "baseDir: merged";
  for (int i = 0; i < 5000; ++i) merges += "}";
  EXPECT_EQ(loadWithSmallStack(merges), "BaseDir=merged");
}

}  // namespace
}  // namespace launcher
