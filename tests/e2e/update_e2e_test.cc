// The update roll through the real launcher: the lines of every outcome,
// the exit status and what is left in the application folder, for the
// graphical and the console build alike.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "platform/winerror_win.h"

namespace launcher::e2e {
namespace {

class UpdateE2E : public EachLauncher {};
INSTANTIATE_EACH_LAUNCHER(UpdateE2E);

std::string rollingConfig(bool roll, bool clean) {
  return std::string("baseDir: {APP}\n") + "update:\n" +
         "  rollUpdate: " + (roll ? "true" : "false") + "\n" +
         "  cleanAfterUpdate: " + (clean ? "true" : "false") + "\n" + "tavoApplication:\n" +
         "  javaExecutable: {CHILD}\n";
}

const char* const kRunLine = "run {CHILD} [-jar  {APP}  ]";

Case rollCase(const char* name, bool roll, bool clean) {
  Case c;
  c.name = name;
  c.config = rollingConfig(roll, clean);
  return c;
}

void expectFile(const Observed& o, const std::string& rel, const std::string& content) {
  EXPECT_EQ(readFile(o.appDir + "\\" + rel), std::optional<std::string>(content)) << rel;
}

TEST_P(UpdateE2E, LinesOfEveryOutcome) {
  std::vector<Case> cases;
  {
    Case c = rollCase("roll off with an update folder", false, true);
    c.files = {{"update\\a.txt", "new"}};
    c.stdoutBytes = std::string("read conf {CONF}\n") + kRunLine;
    c.exitCode = 0;
    c.childRuns = true;
    c.extraCheck = [](const Observed& o) {
      expectFile(o, "update\\a.txt", "new");
      EXPECT_FALSE(pathExists(o.appDir + "\\a.txt"));
    };
    cases.push_back(c);
  }
  {
    Case c = rollCase("no update folder", true, true);
    c.stdoutBytes = std::string(
                        "read conf {CONF}\nupdate directory {APP}/update doesn't exist. "
                        "skip update\n") +
                    kRunLine;
    c.exitCode = 0;
    c.childRuns = true;
    cases.push_back(c);
  }
  {
    Case c = rollCase("update folder is a file", true, true);
    c.files = {{"update", "not a folder"}};
    c.stdoutBytes =
        "read conf {CONF}\nupdate dir at path {APP}/update\n"
        "update roll error source is not a directory\n";
    c.exitCode = 0xFFFFFFFFu;
    c.childRuns = false;
    cases.push_back(c);
  }
  {
    Case c = rollCase("copy stops at a folder in the way", true, true);
    c.files = {{"update\\a.txt", "new a"},
               {"update\\b.txt", "new b"},
               {"update\\c.txt", "new c"},
               {"b.txt\\inner", "i"}};
    c.stdoutBytes =
        "read conf {CONF}\nupdate dir at path {APP}/update\n"
        "update roll error open {APP}\\b.txt: is a directory\n";
    c.exitCode = 0xFFFFFFFFu;
    c.childRuns = false;
    c.extraCheck = [](const Observed& o) {
      expectFile(o, "a.txt", "new a");
      EXPECT_FALSE(pathExists(o.appDir + "\\c.txt"));
      expectFile(o, "update\\c.txt", "new c");
    };
    cases.push_back(c);
  }
  {
    Case c = rollCase("copy without removal", true, false);
    c.files = {{"update\\lib\\a.jar", "new a"}, {"lib\\a.jar", "old a, longer"}, {"keep.txt", "k"}};
    c.stdoutBytes = std::string("read conf {CONF}\nupdate dir at path {APP}/update\n") + kRunLine;
    c.exitCode = 0;
    c.childRuns = true;
    c.extraCheck = [](const Observed& o) {
      expectFile(o, "lib\\a.jar", "new a");
      expectFile(o, "keep.txt", "k");
      expectFile(o, "update\\lib\\a.jar", "new a");
    };
    cases.push_back(c);
  }
  {
    Case c = rollCase("copy and removal", true, true);
    c.files = {{"update\\lib\\a.jar", "new a"}, {"update\\app.jar", "app"}};
    c.stdoutBytes = std::string(
                        "read conf {CONF}\nupdate dir at path {APP}/update\n"
                        "update directory deleted {APP}/update\n") +
                    kRunLine;
    c.exitCode = 0;
    c.childRuns = true;
    c.extraCheck = [](const Observed& o) {
      expectFile(o, "lib\\a.jar", "new a");
      expectFile(o, "app.jar", "app");
      EXPECT_FALSE(pathExists(o.appDir + "\\update"));
    };
    cases.push_back(c);
  }
  {
    Case c = rollCase("trailing backslash", true, true);
    c.config =
        "baseDir: {APP}\\\nupdate:\n  rollUpdate: true\n  cleanAfterUpdate: true\n"
        "tavoApplication:\n  javaExecutable: {CHILD}\n";
    c.files = {{"update\\a.txt", "new"}};
    c.stdoutBytes =
        "read conf {CONF}\nupdate dir at path {APP}\\/update\n"
        "update directory deleted {APP}\\/update\nrun {CHILD} [-jar  {APP}\\  ]";
    c.exitCode = 0;
    c.extraCheck = [](const Observed& o) { expectFile(o, "a.txt", "new"); };
    cases.push_back(c);
  }
  runCases(cases);
}

// The folder that runCase will use next: it numbers its folders, so one
// made just before tells the next number.
std::string nextAppDir(const std::string& caseName) {
  std::string probe = freshFolder("probe");
  std::size_t cut = probe.find_last_of('\\');
  int number = std::atoi(probe.c_str() + cut + 1);
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%03d-", number + 1);
  std::string dir = probe.substr(0, cut + 1) + prefix;
  for (char ch : caseName.substr(0, 40)) {
    dir.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
  }
  return dir + "\\app";
}

TEST_P(UpdateE2E, RemovalFailureEndsWithoutLineBreak) {
  Case c = rollCase("removal fails", true, true);
  c.files = {{"update\\a.txt", "new a"}, {"update\\lib\\b.jar", "new b"}};
  // Another process holds an update file open without allowing deletion.
  std::string app = nextAppDir(c.name);
  writeFile(app + "\\update\\lib\\b.jar", "new b");
  HANDLE held = CreateFileW(widen(app + "\\update\\lib\\b.jar").c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  c.stdoutBytes =
      "read conf {CONF}\nupdate dir at path {APP}/update\n"
      "update clean error remove {APP}/update\\lib\\b.jar: {MSG}";
  c.exitCode = 0xFFFFFFFFu;
  c.childRuns = false;
  Observed o = runCase(c);
  CloseHandle(held);
  ASSERT_EQ(o.appDir, app) << "the case ran in another folder than the one prepared";
  checkCase(c, o);
  EXPECT_NE(o.run.stdoutBytes.back(), '\n');
  expectFile(o, "a.txt", "new a");
  expectFile(o, "lib\\b.jar", "new b");
  EXPECT_FALSE(pathExists(o.appDir + "\\update\\a.txt"));
}

}  // namespace
}  // namespace launcher::e2e
