// The update roll through the real launcher: the lines of every outcome,
// the exit status and what is left in the application folder, for the
// graphical and the console build alike.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_cases.h"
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
    expectStarts(c);
    c.extraCheck = [](const Observed& o) {
      expectFile(o, "update\\a.txt", "new");
      EXPECT_FALSE(pathExists(o.appDir + "\\a.txt"));
    };
    cases.push_back(c);
  }
  {
    Case c = rollCase("no update folder", true, true);
    expectStarts(c, "update directory {APP}/update doesn't exist. skip update\n");
    cases.push_back(c);
  }
  {
    Case c = rollCase("update folder is a file", true, true);
    c.files = {{"update", "not a folder"}};
    expectRollError(c, "source is not a directory");
    cases.push_back(c);
  }
  {
    Case c = rollCase("copy stops at a folder in the way", true, true);
    c.files = {{"update\\a.txt", "new a"},
               {"update\\b.txt", "new b"},
               {"update\\c.txt", "new c"},
               {"b.txt\\inner", "i"}};
    expectRollError(c, "open {APP}\\b.txt: is a directory");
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
    expectStarts(c, "update dir at path {APP}/update\n");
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
    expectStarts(c, kRollAndRemovalLines);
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

// `program` (by default the launcher of `first`) started again in the same
// folder on the same configuration, with the same environment: a later
// launch of the same installation.
RunResult launchAgain(const Observed& first, const std::string& program = launcherExe()) {
  RunRequest request;
  request.program = widen(program);
  request.commandLine = widen("\"" + program + "\" \"" + first.confPath + "\"");
  request.currentDirectory = widen(first.appDir);
  request.environment.emplace();
  for (const std::string& e : first.launcherEnv) request.environment->push_back(widen(e));
  return runProgram(request);
}

// What a file holds, read through a handle that another process opened
// before the launch: the bytes from the start.
std::string readThrough(HANDLE held) {
  SetFilePointer(held, 0, nullptr, FILE_BEGIN);
  char buffer[256];
  DWORD n = 0;
  if (!ReadFile(held, buffer, sizeof buffer, &n, nullptr)) return "<read failed>";
  return std::string(buffer, n);
}

// A file of the base directory that the update carries, held open by this
// (Windows-side) process in each sharing mode, with and without
// update.deferWhileInUse. The held file is never rewritten under its
// reader; once the holder is gone the next launch rolls everything in. The
// base directory is a folder of its own, laid out and held before the
// case's folder is made.
TEST_P(UpdateE2E, FileHeldByAnotherProcess) {
  struct Mode {
    const char* name;
    DWORD share;
  };
  const Mode modes[] = {
      {"read", FILE_SHARE_READ},
      {"read write", FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"read write delete", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}};
  for (const Mode& mode : modes) {
    for (bool defer : {false, true}) {
      Case c;
      c.name = std::string("held for ") + mode.name + (defer ? " deferred" : " not deferred");
      const std::string base = freshFolder(c.name + " base");
      c.config = "baseDir: " + base + "\nupdate:\n  rollUpdate: true\n  cleanAfterUpdate: true\n" +
                 (defer ? "  deferWhileInUse: true\n" : "") +
                 "tavoApplication:\n  javaExecutable: {CHILD}\n";
      writeFile(base + "\\lib\\app.jar", "JAR VERSION ONE");
      writeFile(base + "\\update\\a.txt", "new a");
      writeFile(base + "\\update\\lib\\app.jar", "JAR VERSION TWO");
      writeFile(base + "\\update\\z.txt", "new z");
      HANDLE held = CreateFileW(widen(base + "\\lib\\app.jar").c_str(), GENERIC_READ, mode.share,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.name;
      const std::string top = "read conf {CONF}\nupdate dir at path " + base + "/update\n";
      const std::string run = "run {CHILD} [-jar  " + base + "  ]";
      if (defer) {
        c.stdoutBytes = top + "update deferred until a later start: file in use " + base +
                        "\\lib\\app.jar: {MSG}\n" + run;
        c.exitCode = 0;
        c.childRuns = true;
      } else {
        c.stdoutBytes = top + "update roll error open " + base + "\\lib\\app.jar: {MSG}\n";
        c.exitCode = 0xFFFFFFFFu;
        c.childRuns = false;
      }
      Observed o = runCase(c);
      const std::string seen = readThrough(held);
      CloseHandle(held);
      {
        SCOPED_TRACE(c.name);
        checkCase(c, o);
      }
      EXPECT_EQ(seen, "JAR VERSION ONE") << c.name;
      EXPECT_EQ(readFile(base + "\\lib\\app.jar"), "JAR VERSION ONE") << c.name;
      if (defer) {
        EXPECT_FALSE(pathExists(base + "\\a.txt")) << c.name << ": nothing changed";
      } else {
        EXPECT_EQ(readFile(base + "\\a.txt"), "new a") << c.name;
        EXPECT_FALSE(pathExists(base + "\\z.txt")) << c.name;
      }
      EXPECT_EQ(readFile(base + "\\update\\lib\\app.jar"), "JAR VERSION TWO") << c.name;

      RunResult later = launchAgain(o);
      EXPECT_EQ(later.exitCode, 0u) << c.name;
      EXPECT_EQ(later.stdoutBytes,
                o.expand(top + "update directory deleted " + base + "/update\n" + run))
          << c.name;
      EXPECT_EQ(readFile(base + "\\lib\\app.jar"), "JAR VERSION TWO") << c.name;
      EXPECT_EQ(readFile(base + "\\a.txt"), "new a") << c.name;
      EXPECT_EQ(readFile(base + "\\z.txt"), "new z") << c.name;
      EXPECT_FALSE(pathExists(base + "\\update")) << c.name;
    }
  }
}

std::string fileBytes(const std::string& path) { return readFile(path).value_or("<missing>"); }

// The launcher's own executable in the update: the launch that runs from it
// rolls the new one in and starts the application; the running file was
// moved aside and goes at the next roll.
TEST_P(UpdateE2E, UpdateCarriesTheRunningLauncher) {
  const std::string name = GetParam().path.substr(GetParam().path.find_last_of('\\') + 1);
  const std::string installed = fileBytes(GetParam().path);
  ASSERT_NE(installed, "<missing>");
  // A launcher that differs from the installed one and runs the same: data
  // appended after the image.
  const std::string newer = installed + "a newer build";
  Case c = rollCase("update carries the running launcher", true, true);
  c.program = "{APP}\\" + name;
  c.files = {{name, installed}, {"update\\" + name, newer}, {"update\\lib\\a.jar", "new a"}};
  expectStarts(c, kRollAndRemovalLines);
  c.extraCheck = [&](const Observed& o) {
    EXPECT_TRUE(fileBytes(o.appDir + "\\" + name) == newer) << "the new launcher is in place";
    EXPECT_TRUE(fileBytes(o.appDir + "\\" + name + ".moved-aside-1") == installed);
    EXPECT_FALSE(pathExists(o.appDir + "\\" + name + ".replacing"));
    expectFile(o, "lib\\a.jar", "new a");

    // The next launch, from the new file, with another update staged.
    writeFile(o.appDir + "\\update\\lib\\a.jar", "newer a");
    RunResult later = launchAgain(o, o.appDir + "\\" + name);
    EXPECT_EQ(later.exitCode, 0u);
    EXPECT_EQ(later.stdoutBytes, o.expand(*c.stdoutBytes));
    expectFile(o, "lib\\a.jar", "newer a");
    EXPECT_FALSE(pathExists(o.appDir + "\\" + name + ".moved-aside-1"))
        << "the moved-aside launcher is removed at the next roll";
  };
  runCases({c});
}

// The Unix path of a Windows path on Wine's drive Z:.
std::string unixPath(const std::string& windowsPath) {
  std::string p = windowsPath.substr(2);
  for (char& ch : p) {
    if (ch == '\\') ch = '/';
  }
  return p;
}

// Makes a Linux symbolic link `link` to `target` (Windows paths on Z:) with
// the system's ln, which Wine starts as a Unix program. A link that an
// earlier run left at `link` (Wine cannot remove a link to a folder that
// is not empty, so the folders of earlier runs keep theirs) is replaced,
// not followed: ln would otherwise make the new link inside the folder
// that the old one names.
void linuxLink(const std::string& target, const std::string& link) {
  std::filesystem::create_directories(std::filesystem::path(widen(link)).parent_path());
  std::wstring line = widen("/bin/ln -sfn " + unixPath(target) + " " + unixPath(link));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << "cannot start ln: error " << GetLastError();
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // ln may end before Wine's view of the folder catches up.
  for (int i = 0; i < 50 && !pathExists(link); ++i) Sleep(20);
  ASSERT_TRUE(pathExists(link)) << "ln made no link at " << link;
}

// Every file beneath `dir` with its content, and every folder.
std::map<std::string, std::string> treeOf(const std::string& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(widen(dir), ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = narrow(it->path().wstring());
    out[path.substr(dir.size())] = it->is_directory(ec) ? "dir" : fileBytes(path);
  }
  return out;
}

// Linux-side links to a non-empty folder outside the base directory, in the
// update folder and as the update folder itself, with cleanAfterUpdate:
// whatever the launch ends with, nothing outside the base directory
// changes. (Wine lists a link to a file as a plain file and deletes a link's
// target with the link; those cases are tested through the file-system
// seam.)
TEST_P(UpdateE2E, LinuxSideLinksAreNeverEntered) {
  struct Where {
    const char* name;
    const char* link;  // under {APP}
  };
  const Where places[] = {
      {"link in the update folder", "update\\outside"},
      {"link deeper in the update folder", "update\\lib\\deeper"},
      {"update folder itself a link", "update"},
  };
  for (const Where& where : places) {
    // The base directory and the outside folder are folders of their own,
    // which the case's layout does not touch.
    Case c;
    c.name = where.name;
    const std::string base = freshFolder(c.name + " base");
    const std::string outside = freshFolder(c.name + " outside");
    c.config = "baseDir: " + base +
               "\nupdate:\n  rollUpdate: true\n  cleanAfterUpdate: true\n"
               "tavoApplication:\n  javaExecutable: {CHILD}\n";
    writeFile(outside + "\\keep.txt", "outside file");
    writeFile(outside + "\\sub\\deep.txt", "outside deep file");
    if (std::string(where.link) != "update") writeFile(base + "\\update\\lib\\a.jar", "new a");
    linuxLink(outside, base + "\\" + where.link);
    const auto before = treeOf(outside);
    ASSERT_EQ(before.size(), 3u);
    Observed o = runCase(c);
    EXPECT_EQ(treeOf(outside), before) << where.name << ": " << o.run.stdoutBytes;
    RunResult later = launchAgain(o);
    EXPECT_EQ(treeOf(outside), before) << where.name << " (later): " << later.stdoutBytes;
    if (std::string(where.link) != "update") {
      EXPECT_EQ(readFile(base + "\\lib\\a.jar"), "new a") << where.name;
    }
  }
}

}  // namespace
}  // namespace launcher::e2e
