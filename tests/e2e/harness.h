// End-to-end harness: each case gets a fresh application folder, its
// configuration file and extra files, then the real program under test (a
// launcher build, or the configuration check) runs with an exact raw command
// line and the results are compared byte for byte.
//
// Placeholders, expanded in every text of a case (configuration, files,
// command line, environment, expectations):
//   {APP}      the case's application folder (Windows path, no trailing "\")
//   {CONF}     the configuration file's path: {APP}\<confName>
//   {CONF_Q}   {CONF} with every backslash doubled, as in "in file" errors
//   {CHILD}    child.exe, the stand-in for the Java runtime
//   {LAUNCHER} the launcher under test (launcher.exe unless a test selects
//              another, see EachLauncher)
//   {CHECK}    the configuration check, launcher-check.exe
// In expected output, {MSG} matches a system message: one or more
// characters up to the end of the line (Wine's wording differs from
// Windows', so only the form is compared).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/driver.h"

namespace launcher::e2e {

// Paths of the programs under test (Windows form, UTF-8).
std::string launcherExe();
std::string childExe();
std::string checkExe();
// interrupt_driver.exe, which presses Ctrl+C on a console of its own.
std::string interruptDriverExe();

// A build of the launcher: the program for the graphical subsystem and the
// same program for the console subsystem, which must behave identically.
struct LauncherProgram {
  std::string name;  // "gui" or "console", as the tests' names show it
  std::string path;  // Windows form, UTF-8
};
std::vector<LauncherProgram> launcherPrograms();
inline void PrintTo(const LauncherProgram& program, std::ostream* os) { *os << program.name; }
// Makes `path` the launcher that {LAUNCHER} names and that cases start.
void selectLauncher(const std::string& path);

// A test suite whose every test runs once against each launcher program:
//   class LaunchE2E : public EachLauncher {};
//   INSTANTIATE_EACH_LAUNCHER(LaunchE2E);
//   TEST_P(LaunchE2E, Something) { runCases(...); }
class EachLauncher : public ::testing::TestWithParam<LauncherProgram> {
 protected:
  void SetUp() override { selectLauncher(GetParam().path); }
  void TearDown() override { selectLauncher(launcherPrograms().front().path); }
};
std::string launcherProgramName(const ::testing::TestParamInfo<LauncherProgram>& info);
#define INSTANTIATE_EACH_LAUNCHER(suite)                                             \
  INSTANTIATE_TEST_SUITE_P(Launchers, suite,                                         \
                           ::testing::ValuesIn(::launcher::e2e::launcherPrograms()), \
                           ::launcher::e2e::launcherProgramName)

// What child.exe recorded about its start.
struct ChildRecord {
  std::string commandLine;               // GetCommandLineW
  std::vector<std::string> argv;         // CommandLineToArgvW of it
  std::vector<std::string> environment;  // GetEnvironmentStringsW, in order
  std::string cwd;
  std::string stdinState;  // "empty", "data", "none" or "error <code>"
  std::string stdoutKind;  // "null", "disk", "pipe", "char" or "unknown"
  std::string stderrKind;
};

// Parses a record file; nullopt when it is malformed.
std::optional<ChildRecord> parseRecord(const std::string& bytes);

struct Case {
  std::string name;

  // Layout. The configuration text is written to {APP}\<confName> unless it
  // is nullopt. Files are (path under {APP}, content); childCopies are paths
  // under {APP} where child.exe is copied (folders are made as needed).
  std::optional<std::string> config;
  bool configUtf16 = false;  // written as UTF-16LE with byte-order mark
  std::string confName = "launcher.yaml";
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> childCopies;

  // The start. Default program {LAUNCHER}, default command line
  // "<program>" "{CONF}".
  std::optional<std::string> program;
  std::optional<std::string> commandLine;
  std::string cwd = "{APP}";
  bool nullStdHandles = false;
  // The launcher's environment is the driver's, minus unsetEnv (names, any
  // case), with setEnv entries (NAME=value) replacing or appended, then the
  // STANDIN_* variables, then extraEnv appended verbatim (names may repeat).
  std::vector<std::string> unsetEnv;
  std::vector<std::string> setEnv;
  std::vector<std::string> extraEnv;

  // What the stand-in does: exit code (STANDIN_EXIT text), output texts.
  std::string childExit = "0";
  std::optional<std::string> childStdout;
  std::optional<std::string> childStderr;

  // Expectations; unset ones are not checked.
  std::optional<std::string> stdoutBytes;
  // Standard error is always checked: the launcher writes nothing there, so
  // it must hold exactly what the child wrote (nothing when it did not run),
  // unless stderrBytes says what the program under test writes there.
  std::optional<std::string> stderrBytes;
  std::optional<std::uint32_t> exitCode;
  std::optional<bool> childRuns;
  std::optional<std::string> childCommandLine;
  std::optional<std::vector<std::string>> childArgv;
  std::optional<std::string> childCwd;
  std::optional<std::string> childStdin;
  std::optional<std::string> childStdoutKind;
  std::optional<std::string> childStderrKind;
  std::vector<std::string> childEnvHas;    // entries present exactly
  std::vector<std::string> childEnvLacks;  // entries absent exactly
  // The child's environment equals the launcher's with repeated names
  // collapsed, after both are cleared of the entries Wine manages itself.
  bool childEnvIsCollapsedLauncherEnv = false;
  // Why nothing starts ({MSG} allowed): the error that the launcher's own
  // start gives for the case's configuration, environment and current
  // directory. The launcher writes no reason, so the harness plans the same
  // start itself and, when the plan holds, creates the process.
  std::optional<std::string> startFailure;

  // Further checks on the result (e.g. files left in the app folder).
  std::function<void(const struct Observed&)> extraCheck;
};

struct Observed {
  std::string appDir;                    // Windows path, UTF-8
  std::string caseDir;                   // holds {APP} and the child's record
  std::string confPath;                  // {CONF}
  std::vector<std::string> launcherEnv;  // the block handed to the launcher
  RunResult run;
  std::optional<ChildRecord> child;  // nullopt: the child never ran
  std::string expand(const std::string& text) const;
};

// Lays the case out in a fresh folder and runs the launcher. A run in which
// a process was not brought up (see processNotBroughtUp) is made again, in
// a fresh folder, up to three times, each time with a line on standard
// output; the last run is returned.
Observed runCase(const Case& c);
// The same with a time limit other than the default 60 s.
Observed runCaseWithTimeLimit(const Case& c, DWORD timeoutMs);
// Why the run shows that a process never got to run its own code, as when
// Wine fails to bring up a process on a busy machine: no child record, a
// status with which only the loader ends a process (and not the one the
// case expects), and either no output at all or a child that was made in
// the program's job. nullopt for every other run, passed or failed.
std::optional<std::string> processNotBroughtUp(const Case& c, const Observed& o);
// Checks every expectation of the case (GoogleTest assertions).
void checkCase(const Case& c, const Observed& o);
// The run's status, output and whether the child left its record, for the
// log of a failed case.
std::string describeRun(const Observed& o);
// Both, for each case of a table, each under its name; a case that fails
// adds what its run gave.
void runCases(const std::vector<Case>& cases);

// Matches `text` against `pattern`, in which {MSG} stands for one or more
// characters other than a line feed.
bool matchesWithMessages(const std::string& pattern, const std::string& text);

// The entries of `env` with later repeats of a name (without regard to
// case) replacing earlier ones, in the later one's position.
std::vector<std::string> collapseEnvironment(const std::vector<std::string>& env);
// `env` without the entries that Wine removes and appends on every start.
std::vector<std::string> withoutWineEntries(const std::vector<std::string>& env);

// A new empty folder for one case (Windows path, UTF-8); earlier runs'
// folders are removed when the first one is made.
std::string freshFolder(const std::string& name);

// File helpers on Windows paths (UTF-8). writeFile makes missing folders.
void writeFile(const std::string& path, const std::string& bytes);
std::optional<std::string> readFile(const std::string& path);
bool pathExists(const std::string& path);

}  // namespace launcher::e2e
