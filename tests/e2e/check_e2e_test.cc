// The configuration check under Wine: the real launcher-check.exe looks the
// program up and the update folder over as a launch would, and starts and
// changes nothing. Configurations the launcher refuses give its own lines.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "check/check_run.h"
#include "e2e/driver.h"
#include "e2e/harness.h"
#include "platform/winerror_win.h"
#include "start/environment_win.h"

namespace launcher::e2e {
namespace {

// A case that runs the check on its configuration; the child must never run.
Case checkCase(const std::string& name, const std::string& config) {
  Case c;
  c.name = name;
  c.program = "{CHECK}";
  c.config = config;
  c.childRuns = false;
  return c;
}

// The report for a configuration that names only `program` (and maybe the
// base directory {APP}), between the update lines and the last line.
std::string report(const std::string& updateLines, const std::string& program, bool withBase,
                   const std::string& lastLine) {
  return "read conf {CONF}\n" + updateLines + "program: " + program +
         "\n"
         "argument 1: -jar\n"
         "argument 2 (platformBootstrap) is empty\n"
         "argument 3 (baseDir)" +
         (withBase ? ": {APP}\n" : " is empty\n") +
         "argument 4 (platformUpdateUrl) is empty\n"
         "argument 5 (applicationUpdateUrl) is empty\n"
         "command line: " +
         program + " -jar \"\" " + (withBase ? "{APP}" : "\"\"") + " \"\" \"\"\n" + lastLine + "\n";
}

const char* const kNoUpdate = "update: none (rollUpdate is false)\n";

TEST(CheckE2E, ProgramLookup) {
  std::vector<Case> cases;
  auto lookup = [](const std::string& name, const std::string& program, const std::string& lastLine,
                   std::uint32_t status) {
    Case c = checkCase(name, "tavoApplication:\n  javaExecutable: " + program + "\n");
    c.stdoutBytes = report(kNoUpdate, program, false, lastLine);
    c.exitCode = status;
    return c;
  };
  const std::string inCurrentDir =
      "no program would be started: program javaw refused: javaw.exe is in the current "
      "directory, and the search path does not lead to it";
  {
    Case c = lookup("found along the search path", "javaw",
                    "program file: {APP}\\bin dir\\javaw.exe", 0);
    c.childCopies = {"bin dir\\javaw.exe"};
    c.setEnv = {"PATH={APP}\\nothing here;{APP}\\bin dir"};
    cases.push_back(c);
  }
  {
    Case c = lookup("a path tries the extension list", "{APP}\\jre-1.8\\bin\\javaw",
                    "program file: {APP}\\jre-1.8\\bin\\javaw.exe", 0);
    c.childCopies = {"jre-1.8\\bin\\javaw.exe"};
    cases.push_back(c);
    c = lookup("PATHEXT decides the extensions tried", "{APP}\\jre-1.8\\bin\\javaw",
               "no program would be started: program {APP}\\jre-1.8\\bin\\javaw not found", 1);
    c.childCopies = {"jre-1.8\\bin\\javaw.exe"};
    c.setEnv = {"PATHEXT=.bat"};
    cases.push_back(c);
  }
  cases.push_back(lookup("not found", "{APP}\\nothere.exe",
                         "no program would be started: program {APP}\\nothere.exe not found", 1));
  {
    Case c = lookup("only in the current directory is refused", "javaw", inCurrentDir, 1);
    c.childCopies = {"javaw.exe", "bin\\javaw.exe"};
    c.setEnv = {"PATH={APP}\\bin"};
    cases.push_back(c);
    c.name = "NoDefaultCurrentDirectoryInExePath skips the current directory";
    c.setEnv = {"PATH={APP}\\bin", "NoDefaultCurrentDirectoryInExePath="};
    c.stdoutBytes = report(kNoUpdate, "javaw", false, "program file: {APP}\\bin\\javaw.exe");
    c.exitCode = 0;
    cases.push_back(c);
  }
  {
    Case c = lookup("along a relative search path entry is refused", "javaw",
                    "no program would be started: program javaw refused: the search path leads "
                    "to bin\\javaw.exe, which is not an absolute path",
                    1);
    c.childCopies = {"bin\\javaw.exe"};
    c.setEnv = {"PATH=bin", "NoDefaultCurrentDirectoryInExePath="};
    cases.push_back(c);
  }
  {
    Case c = checkCase("empty javaExecutable", "baseDir: {APP}\n");
    c.stdoutBytes = "read conf {CONF}\n" + std::string(kNoUpdate) +
                    "program is empty\n"
                    "argument 1: -jar\n"
                    "argument 2 (platformBootstrap) is empty\n"
                    "argument 3 (baseDir): {APP}\n"
                    "argument 4 (platformUpdateUrl) is empty\n"
                    "argument 5 (applicationUpdateUrl) is empty\n"
                    "command line: \"\" -jar \"\" {APP} \"\" \"\"\n"
                    "no program would be started: no program to start: javaExecutable is empty\n";
    c.exitCode = 1;
    cases.push_back(c);
  }
  runCases(cases);
}

// The update folder is looked at, never copied or removed.
TEST(CheckE2E, UpdateFolder) {
  const std::string config =
      "baseDir: {APP}\nupdate:\n  rollUpdate: true\n  cleanAfterUpdate: true\n"
      "tavoApplication:\n  javaExecutable: {CHILD}\n";
  const std::string plan =
      "update: from {APP}/update over {APP}, then the folder removed\nupdate folder: ";
  const std::string found = "program file: {CHILD}";
  std::vector<Case> cases;
  {
    Case c = checkCase("present", config);
    c.files = {{"update\\a.txt", "new"}, {"a.txt", "old"}};
    c.stdoutBytes = report(plan + "exists, would be rolled in\n", "{CHILD}", true, found);
    c.exitCode = 0;
    c.extraCheck = [](const Observed& o) {
      EXPECT_EQ(readFile(o.appDir + "\\a.txt"), std::optional<std::string>("old"));
      EXPECT_EQ(readFile(o.appDir + "\\update\\a.txt"), std::optional<std::string>("new"));
    };
    cases.push_back(c);
  }
  {
    Case c = checkCase("absent", config);
    c.stdoutBytes =
        report(plan + "doesn't exist, the update would be skipped\n", "{CHILD}", true, found);
    c.exitCode = 0;
    cases.push_back(c);
  }
  {
    Case c = checkCase("a file in its place", config);
    c.files = {{"update", "not a folder"}};
    c.stdoutBytes = report(plan + "is a file, the roll would fail: source is not a directory\n",
                           "{CHILD}", true, found);
    c.exitCode = 0;
    c.extraCheck = [](const Observed& o) {
      EXPECT_EQ(readFile(o.appDir + "\\update"), std::optional<std::string>("not a folder"));
    };
    cases.push_back(c);
  }
  runCases(cases);
}

// On a configuration the launcher refuses, the check writes the launcher's
// very lines, and fails with 1 where the launcher ends with -1.
TEST(CheckE2E, RefusedConfigurationGivesTheLaunchersLines) {
  struct Row {
    const char* name;
    std::optional<std::string> config;
    bool utf16 = false;
  } rows[] = {
      {"missing file", std::nullopt},
      {"token problem", "tavoApplication:\n  javaExecutable: x\nbaseDir: \"C:\\java\"\n"},
      {"value errors", "update: 1\ntavoApplication: {jvmOpts: x}\n"},
      {"UTF-16 file", "baseDir: \"\\U\"\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Case launch;
    launch.name = std::string(row.name) + " (launcher)";
    launch.config = row.config;
    launch.configUtf16 = row.utf16;
    launch.confName = "my conf.yaml";
    const Observed launched = runCase(launch);
    ASSERT_EQ(launched.run.exitCode, 0xFFFFFFFFu) << launched.run.stdoutBytes;
    ASSERT_TRUE(launched.run.stdoutBytes.starts_with("read conf "));

    // The check on the same file, from the same folder.
    RunRequest request;
    request.program = widen(checkExe());
    request.commandLine = widen("\"" + checkExe() + "\" \"" + launched.confPath + "\"");
    request.currentDirectory = widen(launched.appDir);
    const RunResult checked = runProgram(request);
    ASSERT_TRUE(checked.started) << checked.startError;
    EXPECT_EQ(checked.stdoutBytes, launched.run.stdoutBytes);
    EXPECT_EQ(checked.stderrBytes, "");
    EXPECT_EQ(checked.exitCode, 1u);
  }
}

// The warnings about files and texts, --strict, and the log file. Only the
// lines that begin "warning: " or "log file: " are compared, with the status.
TEST(CheckE2E, Warnings) {
  const std::string bootstrapped =
      "baseDir: {APP}\n"
      "update: {rollUpdate: true}\n"
      "tavoApplication:\n"
      "  javaExecutable: {CHECK}\n"
      "  platformBootstrap: {APP}\\lib\\boot.jar\n";
  const std::string emptyUpdate =
      "warning: update folder holds neither files nor folders: {APP}/update\n";
  struct Row {
    const char* name;
    std::string config;
    std::vector<std::string> folders;  // made under {APP}, parents first
    std::vector<std::string> files;    // written under {APP}
    bool strict;
    std::string notes;  // the lines compared
    std::uint32_t status;
  } rows[] = {
      {"all there", bootstrapped, {}, {"lib\\boot.jar", "update\\lib\\boot.jar"}, true, "", 0},
      {"no update folder", bootstrapped, {}, {"lib\\boot.jar"}, true, "", 0},
      {"an update of an empty folder",
       bootstrapped,
       {"update", "update\\empty"},
       {"lib\\boot.jar"},
       true,
       "",
       0},
      {"an empty update folder",
       bootstrapped,
       {"update"},
       {"lib\\boot.jar"},
       false,
       emptyUpdate,
       0},
      {"an empty update folder, strict",
       bootstrapped,
       {"update"},
       {"lib\\boot.jar"},
       true,
       emptyUpdate,
       1},
      {"no bootstrap archive",
       bootstrapped,
       {},
       {},
       false,
       "warning: platformBootstrap doesn't exist: {APP}\\lib\\boot.jar\n",
       0},
      {"no base folder",
       "baseDir: {APP}\\gone\ntavoApplication:\n  javaExecutable: {CHECK}\n"
       "  platformBootstrap: lib\\boot.jar\n",
       {},
       {"lib\\boot.jar"},
       false,
       "warning: baseDir doesn't exist: {APP}\\gone\n",
       0},
      {"a key mistyped and a path in double quotes",
       "baseDir: {APP}\ntavoApplication:\n  javaExecutable: {CHECK}\n"
       "  jvmOpt: [-Xmx1g]\n  applicationArguments: [\"C:\\temp\\new\"]\n",
       {},
       {},
       true,
       "warning: line 4: unknown key \"jvmOpt\" in tavoApplication is skipped; did you mean "
       "\"jvmOpts\"?\n"
       "warning: tavoApplication.applicationArguments 1 holds control characters (\\t \\n): in "
       "double quotes a backslash starts an escape; write Windows paths plain or in single "
       "quotes\n",
       1},
      {"the log file expanded",
       "baseDir: {APP}\ntavoApplication:\n  javaExecutable: {CHECK}\n"
       "launcher:\n  logFile: '%WINDIR%\\Acme\\%CHECK_TEST_UNSET%.log'\n",
       {},
       {},
       true,
       "log file: {WINDIR}\\Acme\\%CHECK_TEST_UNSET%.log\n",
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string app = freshFolder(std::string("warnings ") + row.name);
    auto expand = [&](std::string text) {
      for (const auto& [from, to] : {std::pair<std::string, std::string>{"{APP}", app},
                                     {"{CHECK}", checkExe()},
                                     {"{WINDIR}", environmentVariable("WINDIR").value_or("?")}}) {
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
          text.replace(at, from.size(), to);
        }
      }
      return text;
    };
    for (const std::string& folder : row.folders) {
      ASSERT_TRUE(CreateDirectoryW(widen(app + "\\" + folder).c_str(), nullptr)) << folder;
    }
    for (const std::string& file : row.files) writeFile(app + "\\" + file, "data");
    const std::string conf = app + "\\check.yaml";
    writeFile(conf, expand(row.config));

    RunRequest request;
    request.program = widen(checkExe());
    request.commandLine =
        widen("\"" + checkExe() + "\" " + (row.strict ? "--strict " : "") + "\"" + conf + "\"");
    request.currentDirectory = widen(app);
    const RunResult checked = runProgram(request);
    ASSERT_TRUE(checked.started) << checked.startError;
    std::string warnings;
    for (std::size_t at = 0; at < checked.stdoutBytes.size();) {
      const std::size_t end = checked.stdoutBytes.find('\n', at);
      const std::string line = checked.stdoutBytes.substr(at, end - at + 1);
      if (line.starts_with("warning: ") || line.starts_with("log file: ")) warnings += line;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    EXPECT_EQ(warnings, expand(row.notes)) << checked.stdoutBytes;
    EXPECT_EQ(checked.exitCode, row.status) << checked.stdoutBytes;
    EXPECT_EQ(checked.stderrBytes, "");
  }
}

TEST(CheckE2E, UsageWithoutExactlyOneArgument) {
  // The usage names the program as the command line does.
  const std::string check = checkExe();
  const std::string fileName = check.substr(check.find_last_of('\\') + 1);
  struct Row {
    std::string line;
    std::string name;
  } rows[] = {
      {"renamed.exe", "renamed.exe"},
      {"\"{CHECK}\" \"{CONF}\" more", fileName},
  };
  std::vector<Case> cases;
  for (const Row& row : rows) {
    Case c = checkCase("usage: " + row.line, "baseDir: x\n");
    c.commandLine = row.line;
    c.stdoutBytes = "";
    c.stderrBytes = usageText(row.name);
    c.exitCode = 2;
    cases.push_back(c);
  }
  runCases(cases);
}

}  // namespace
}  // namespace launcher::e2e
