// A batch program as javaExecutable under Wine: cmd.exe runs it, and each
// argument must reach the program the batch file hands its arguments to as
// it stands, never as a command of its own. Wine's cmd.exe is a
// reimplementation, so this is a smoke test; the quoting rules themselves
// are tested natively (quote_command_line_test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace launcher::e2e {
namespace {

class BatchE2E : public EachLauncher {};
INSTANTIATE_EACH_LAUNCHER(BatchE2E);

// Hands every argument on to the recording stand-in for Java.
const char* const kBatchFile = "@\"{CHILD}\" %*\r\n";

// Fails the case when any command other than the child ran: each hostile
// argument below would create pwned.txt in the current folder.
void nothingElseRan(const Observed& o) {
  EXPECT_FALSE(pathExists(o.appDir + "\\pwned.txt")) << "a second command ran";
}

std::string yamlList(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    std::string quoted;
    for (const char c : item) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    text += "    - '" + quoted + "'\n";
  }
  return text;
}

// A case that runs {APP}\<name>, the batch file, with `args` as the
// application arguments and `updateUrl` as the platform update address.
Case batchCase(const std::string& name, const std::vector<std::string>& args,
               const std::string& updateUrl = "") {
  Case c;
  c.name = "batch program " + name;
  c.files = {{"java.cmd", kBatchFile}, {"java.BAT", kBatchFile}};
  c.config = "tavoApplication:\n  javaExecutable: '{APP}\\" + name + "'\n  platformUpdateUrl: '" +
             updateUrl + "'\n  applicationArguments:\n" + yamlList(args);
  c.exitCode = 0;
  c.childRuns = true;
  c.extraCheck = nothingElseRan;
  return c;
}

TEST_P(BatchE2E, ArgumentsArriveAsTheyStand) {
  const std::vector<std::string> args = {
      "&",
      "|",
      "<",
      ">",
      "^",
      "!",
      "!PATH!",
      "a b",
      "",
      "()",
      "a,b;c=d",
      "C:\\My Data\\",
      "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80",
      "x&echo>pwned.txt",
      "x|echo>pwned.txt",
      "x^&echo>pwned.txt",
  };
  const std::string updateUrl = "https://example.com/a?x=1&y=2";
  std::vector<Case> cases;
  for (const char* name : {"java.cmd", "java.BAT", "java.CMD."}) {
    Case c = batchCase(name, args, updateUrl);
    std::vector<std::string> argv = {"{CHILD}", "-jar", "", "", updateUrl, ""};
    argv.insert(argv.end(), args.begin(), args.end());
    c.childArgv = argv;
    cases.push_back(c);
  }
  runCases(cases);
}

// Windows expands '%' once, when cmd.exe reads the command line, and each
// '%' is written so that this gives it back; the native table test holds
// the exact rule. Wine's cmd.exe expands a batch file's parameters a second
// time (%1 holding "%PATH%" gives the path there, "%4" the fourth
// parameter), so under Wine only this stands: the child runs, and nothing
// else.
TEST_P(BatchE2E, PercentSignsRunNothingElse) {
  std::vector<Case> cases;
  for (const std::string& arg :
       {std::string("%PATH%"), std::string("%41"), std::string("%PATH%&echo>pwned.txt"),
        std::string("%41&echo>pwned.txt"), std::string("%%|echo>pwned.txt")}) {
    Case c = batchCase("java.cmd", {arg});
    c.name += " with " + arg;
    cases.push_back(c);
  }
  runCases(cases);
}

TEST_P(BatchE2E, AnArgumentThatCannotPassExactlyStartsNothing) {
  struct Row {
    const char* name;
    const char* argument;  // YAML, double-quoted
    const char* why;
  } rows[] = {
      {"a double quote", R"("\"&echo>pwned.txt")",
       "argument 6 (applicationArguments 1) cannot be passed to the batch program "
       "{APP}\\java.cmd: it holds a double quote"},
      {"a line break", R"("x\necho>pwned.txt")",
       "argument 6 (applicationArguments 1) cannot be passed to the batch program "
       "{APP}\\java.cmd: it holds a line break"},
  };
  std::vector<Case> cases;
  for (const Row& row : rows) {
    Case c;
    c.name = row.name;
    c.files = {{"java.cmd", kBatchFile}};
    c.config = std::string(
                   "tavoApplication:\n  javaExecutable: '{APP}\\java.cmd'\n"
                   "  applicationArguments: [") +
               row.argument + "]\n";
    c.childRuns = false;
    c.exitCode = 0;
    c.startFailure = row.why;
    c.extraCheck = nothingElseRan;
    cases.push_back(c);
  }
  runCases(cases);
}

// launcher-check plans the same start: the cmd.exe command line, or the
// reason why nothing would start, with status 1.
TEST(BatchCheckE2E, TheCheckShowsTheCmdLineOrTheRefusal) {
  const std::string head =
      "read conf {CONF}\n"
      "update: none (rollUpdate is false)\n"
      "program: {APP}\\java.cmd\n"
      "argument 1: -jar\n"
      "argument 2 (platformBootstrap) is empty\n"
      "argument 3 (baseDir) is empty\n"
      "argument 4 (platformUpdateUrl) is empty\n"
      "argument 5 (applicationUpdateUrl) is empty\n";
  Case c;
  c.name = "a batch program";
  c.program = "{CHECK}";
  c.files = {{"java.cmd", kBatchFile}};
  c.config =
      "tavoApplication:\n  javaExecutable: '{APP}\\java.cmd'\n"
      "  applicationArguments: ['a&b']\n";
  c.childRuns = false;
  c.exitCode = 0;
  c.stdoutBytes =
      head +
      "argument 6 (applicationArguments 1): a&b\n"
      "command line: cmd.exe /e:ON /v:OFF /d /c \"\"{APP}\\java.cmd\" -jar \"\" \"\" \"\" "
      "\"\" \"a&b\"\"\n"
      "program file: {APP}\\java.cmd, a batch program run by {MSG}\\cmd.exe\n";
  std::vector<Case> cases = {c};
  c.name = "a batch program and an argument with a double quote";
  c.config =
      "tavoApplication:\n  javaExecutable: '{APP}\\java.cmd'\n"
      "  applicationArguments: ['say \"hi\"']\n";
  c.exitCode = 1;
  c.stdoutBytes = head +
                  "argument 6 (applicationArguments 1): say \"hi\"\n"
                  "command line: {APP}\\java.cmd -jar \"\" \"\" \"\" \"\" \"say \\\"hi\\\"\"\n"
                  "no program would be started: argument 6 (applicationArguments 1) cannot be "
                  "passed to the batch program {APP}\\java.cmd: it holds a double quote\n";
  cases.push_back(c);
  runCases(cases);
}

}  // namespace
}  // namespace launcher::e2e
