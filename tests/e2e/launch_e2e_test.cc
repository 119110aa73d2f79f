// The launcher as a whole, started by a Windows-side driver with exact raw
// command lines, with child.exe in place of the Java runtime. Every test
// runs against the graphical and the console build alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace launcher::e2e {
namespace {

// Starts the launcher on prepared configurations and command lines, then compares its output, its
// exit status and the child it started with what is expected. The tests fill in Case records and
// hand them to runCases, except the time-limit test, which calls runCaseWithTimeLimit and judges
// the Observed result itself. Expected texts hold placeholders such as {APP}, {CONF} and {CHILD}
// for values that differ from run to run. Several tests reuse one Case: push_back copies it, so a
// field set for an earlier case still holds for the next one unless it is overwritten or the Case
// is reset.
class LaunchE2E : public EachLauncher {};
INSTANTIATE_EACH_LAUNCHER(LaunchE2E);

// Runs the child with nothing configured but the program.
const char* const kChildOnly =
    "tavoApplication:\n"
    "  javaExecutable: {CHILD}\n";
// The run line joins the arguments with single blanks and no quotes, so -jar followed by four
// empty arguments leaves four blanks before the bracket. It ends without a line break, and the
// child's own output follows on the same line.
const char* const kChildRunLine = "read conf {CONF}\nrun {CHILD} [-jar    ]";
// Begins with a blank so that it can be appended directly to the program text. Unset settings
// still have to arrive as quoted empty arguments, because the child tells them apart by position;
// WorkedExample shows the first three of them filled.
const char* const kEmptyArgs = R"( -jar "" "" "" "")";

TEST_P(LaunchE2E, MissingConfigurationFile) {
  Case c;
  c.name = "missing configuration file";
  c.stdoutBytes = "read conf {CONF}\nopen {CONF}: {MSG}\n";
  // This is -1 as an unsigned 32-bit value, the form in which exit codes are compared here.
  c.exitCode = 0xFFFFFFFFu;
  c.childRuns = false;
  runCases({c});
}

TEST_P(LaunchE2E, CommandLineSplitting) {
  // Each row: the raw command line, where the configuration lies, and the
  // lines expected. A row whose output ends in the announcement started the
  // child (status 0); every other row failed to load (status -1) and started
  // nothing.
  struct Row {
    const char* name;
    const char* commandLine;
    const char* stdoutBytes;
    const char* confName = "launcher.yaml";
    const char* extraFile = nullptr;  // a file "my" holding a configuration
  };
  // Without an argument the path in the first line is blank and no open is attempted. The string
  // must outlive rows, which hold only pointers into its text.
  const std::string noConf =
      "read conf \nno configuration file given: the first argument must be the path of the "
      "configuration file\n";
  // The quoting rows follow the Windows argument rules. In "{APP}\" next the backslash turns the
  // quote into text, so the quoted part runs on to the end of the line. In
  // "{APP}\sub\\"launcher.yaml the two backslashes give one, the quote closes, and the rest joins
  // the same argument. In "{APP}\a""b c" the doubled quote gives one quote and ends the quoted
  // part, so the blank after b cuts the path. An empty quoted argument counts as given, which is
  // why it leads to an open error and not to the missing-argument text.
  const Row rows[] = {
      {"no argument", "\"{LAUNCHER}\"", noConf.c_str()},
      {"program name followed by blanks only", "\"{LAUNCHER}\" \t  ", noConf.c_str()},
      {"empty command line", "", noConf.c_str()},
      {"quoted path with spaces", "\"{LAUNCHER}\" \"{CONF}\"", kChildRunLine, "my conf.yaml"},
      {"unquoted path is cut at the space", "\"{LAUNCHER}\" {APP}\\my conf.yaml",
       "read conf {APP}\\my\nopen {APP}\\my: {MSG}\n", "my conf.yaml"},
      {"unquoted path cut at the space names an existing file",
       "\"{LAUNCHER}\" {APP}\\my conf.yaml", "read conf {APP}\\my\nrun  [short -jar    ]",
       "my conf.yaml", "my"},
      {"further arguments are ignored",
       "\"{LAUNCHER}\" \"{CONF}\" extra \"more args\" -x \"{CONF}\"", kChildRunLine},
      {"empty quoted first argument", "\"{LAUNCHER}\" \"\" \"{CONF}\"",
       "read conf \nopen : {MSG}\n"},
      {"backslash before the closing quote escapes it", "\"{LAUNCHER}\" \"{APP}\\\" next",
       "read conf {APP}\" next\nopen {APP}\" next: {MSG}\n"},
      {"doubled backslash before the closing quote",
       "\"{LAUNCHER}\" \"{APP}\\sub\\\\\"launcher.yaml",
       "read conf {APP}\\sub\\launcher.yaml\nrun {CHILD} [-jar    ]", "sub\\launcher.yaml"},
      {"two quotes inside a quoted part give one and end it", "\"{LAUNCHER}\" \"{APP}\\a\"\"b c\"",
       "read conf {APP}\\a\"b\nopen {APP}\\a\"b: {MSG}\n"},
      {"relative path resolves against the current directory", "launcher.exe launcher.yaml",
       "read conf launcher.yaml\nrun {CHILD} [-jar    ]"},
      {"missing relative path stays relative in the error", "launcher.exe \tnothere.yaml",
       "read conf nothere.yaml\nopen nothere.yaml: {MSG}\n"},
      {"non-ASCII configuration path", "\"{LAUNCHER}\" \"{CONF}\"", kChildRunLine,
       "konf \xC3\xA9\xC3\xBC \xF0\x9F\x98\x80.yaml"},
  };
  std::vector<Case> cases;
  for (const Row& row : rows) {
    Case c;
    c.name = row.name;
    c.commandLine = row.commandLine;
    c.confName = row.confName;
    c.config = kChildOnly;
    // This second configuration names no program and sets the option "short", so the run line
    // shows which of the two files was read.
    if (row.extraFile) c.files = {{row.extraFile, "tavoApplication:\n  jvmOpts: [short]\n"}};
    c.stdoutBytes = row.stdoutBytes;
    // The line break in front keeps the search to an announcement at the start of a line.
    bool started = std::string(row.stdoutBytes).find("\nrun ") != std::string::npos;
    c.exitCode = started ? 0 : 0xFFFFFFFFu;
    // An announcement alone does not mean a child: the row that reads the file "my" announces an
    // empty program, so it expects status 0 and no child. Only a run line naming {CHILD} counts as
    // a start.
    c.childRuns = started && std::string(row.stdoutBytes).find("{CHILD}") != std::string::npos;
    if (*c.childRuns) c.childCommandLine = std::string("{CHILD}") + kEmptyArgs;
    cases.push_back(c);
  }
  runCases(cases);
}

TEST_P(LaunchE2E, ConfigurationErrorsAreWrappedWithTheFileName) {
  std::vector<Case> cases;
  Case c;
  c.name = "repeated key";
  c.confName = "my conf.yaml";
  c.config = "baseDir: a\nbaseDir: b\n" + std::string(kChildOnly);
  c.stdoutBytes =
      "read conf {CONF}\nin file \"{CONF_Q}\": yaml: unmarshal errors:\n"
      "  line 2: mapping key \"baseDir\" already defined at line 1\n";
  c.exitCode = 0xFFFFFFFFu;
  c.childRuns = false;
  cases.push_back(c);
  c.name = "unknown escape";
  c.config = std::string(kChildOnly) + "baseDir: \"C:\\java\"\n";
  c.stdoutBytes =
      "read conf {CONF}\nin file \"{CONF_Q}\": yaml: line 3: found unknown escape character\n";
  cases.push_back(c);
  runCases(cases);
}

TEST_P(LaunchE2E, WorkedExample) {
  Case c;
  c.name = "worked example";
  c.childCopies = {"Program Files\\Java\\bin\\javaw.exe"};
  // Plain and single-quoted YAML texts keep backslashes and inner double quotes as they are, so
  // the values reach the launcher exactly as written here. applicationUpdateUrl is left out on
  // purpose to have one empty argument between filled ones.
  c.config = R"(baseDir: C:\Apps\Desk
tavoApplication:
  javaExecutable: {APP}\Program Files\Java\bin\javaw.exe
  jvmOpts:
    - -Xmx512m
    - -Dapp.mode=desk
  platformBootstrap: C:\Apps\Desk\boot.jar
  platformUpdateUrl: file:///D:/upd/platform
  applicationArguments:
    - --title
    - say "hi"
    - 'C:\My Data\'
)";
  c.childStdout = "<java output>\n";
  // The announcement shows the arguments unquoted; the two blanks before --title surround the
  // empty update URL. The child's output begins right after the bracket.
  c.stdoutBytes =
      R"(read conf {CONF}
run {APP}\Program Files\Java\bin\javaw.exe [-Xmx512m -Dapp.mode=desk -jar C:\Apps\Desk\boot.jar C:\Apps\Desk file:///D:/upd/platform  --title say "hi" C:\My Data\]<java output>
)";
  c.childCommandLine =
      R"("{APP}\Program Files\Java\bin\javaw.exe" -Xmx512m -Dapp.mode=desk -jar C:\Apps\Desk\boot.jar C:\Apps\Desk file:///D:/upd/platform "" --title "say \"hi\"" "C:\My Data\\")";
  // The same command line as the child splits it again: each argument must come back equal to its
  // configured value, including the empty one and the final backslash.
  c.childArgv = std::vector<std::string>{
      "{APP}\\Program Files\\Java\\bin\\javaw.exe",
      "-Xmx512m",
      "-Dapp.mode=desk",
      "-jar",
      "C:\\Apps\\Desk\\boot.jar",
      "C:\\Apps\\Desk",
      "file:///D:/upd/platform",
      "",
      "--title",
      "say \"hi\"",
      "C:\\My Data\\",
  };
  c.childCwd = "{APP}";
  c.childStdin = "empty";
  c.childStdoutKind = "pipe";
  c.childStderrKind = "pipe";
  c.exitCode = 0;
  runCases({c});
}

TEST_P(LaunchE2E, NonAsciiTextsReachTheChildIntact) {
  // Program path and arguments outside ASCII, including a character beyond
  // the Basic Multilingual Plane, from a UTF-8 and from a UTF-16 file.
  const std::string dir = "J\xC3\xA4v\xC3\xA4 \xF0\x9F\x98\x80";
  const std::string word = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
  Case c;
  c.name = "non-ASCII program and arguments";
  c.childCopies = {dir + "\\bin\\javaw.exe"};
  // The last argument holds a blank and the one before it does not, so the expected command line
  // quotes only the last, and non-ASCII letters alone bring no quotes.
  c.config = "tavoApplication:\n  javaExecutable: '{APP}\\" + dir + "\\bin\\javaw.exe'\n" +
             "  applicationArguments: [" + word + ", '\xC3\xA9 \xC3\xA8']\n";
  c.stdoutBytes = "read conf {CONF}\nrun {APP}\\" + dir + "\\bin\\javaw.exe [-jar     " + word +
                  " \xC3\xA9 \xC3\xA8]";
  c.childCommandLine =
      "\"{APP}\\" + dir + "\\bin\\javaw.exe\"" + kEmptyArgs + " " + word + " \"\xC3\xA9 \xC3\xA8\"";
  c.childArgv = std::vector<std::string>{
      "{APP}\\" + dir + "\\bin\\javaw.exe", "-jar", "", "", "", "", word, "\xC3\xA9 \xC3\xA8"};
  c.exitCode = 0;
  std::vector<Case> cases = {c};
  // Only the encoding of the file changes; every expectation is kept, so both encodings must give
  // the same launch.
  c.name = "the same from a UTF-16 configuration file";
  c.configUtf16 = true;
  cases.push_back(c);
  runCases(cases);
}

TEST_P(LaunchE2E, ChildExitCodeBecomesTheLaunchersUnchanged) {
  std::vector<Case> cases;
  // The values with the top bit set would show a status that was cut short or clamped as a signed
  // number. 0xFFFFFFFF is also the launcher's own status for a failed load, so the run line and
  // childRuns are what tell the two apart.
  for (std::uint32_t code : {0u, 1u, 3u, 0x80000000u, 0xFFFFFFFFu, 0xC0000005u}) {
    Case c;
    char text[16];
    // The same text names the case and tells the child how to exit. The longest, 0xFFFFFFFF, needs
    // 11 characters with its terminator and fits.
    std::snprintf(text, sizeof text, "0x%X", code);
    c.name = std::string("child exits with ") + text;
    c.config = kChildOnly;
    c.childExit = text;
    c.stdoutBytes = kChildRunLine;
    c.exitCode = code;
    c.childRuns = true;
    cases.push_back(c);
  }
  runCases(cases);
}

TEST_P(LaunchE2E, ChildSharesTheLaunchersOutputAndDirectory) {
  std::vector<Case> cases;
  Case c;
  c.name = "child output continues the announcement line";
  c.config = kChildOnly;
  c.childStdout = "first java line\nsecond\n";
  c.childStderr = "java complains\n";
  c.childExit = "5";
  c.stdoutBytes = std::string(kChildRunLine) + "first java line\nsecond\n";
  c.exitCode = 5;
  c.childStdin = "empty";
  c.childStdoutKind = "pipe";
  c.childStderrKind = "pipe";
  cases.push_back(c);

  // Starts afresh so that the child's output, its status 5 and the stream expectations do not leak
  // into this case.
  c = Case();
  c.name = "child starts in the launcher's current directory";
  // The file is there only to make the folder exist before it serves as the current directory.
  c.files = {{"work dir\\keep.txt", ""}};
  c.config = kChildOnly;
  c.cwd = "{APP}\\work dir";
  // From "work dir" the path leads one level up to the configuration in {APP}. The output must
  // repeat it as given, not resolved.
  c.commandLine = "launcher.exe ..\\launcher.yaml";
  c.stdoutBytes = "read conf ..\\launcher.yaml\nrun {CHILD} [-jar    ]";
  c.exitCode = 0;
  c.childCwd = "{APP}\\work dir";
  cases.push_back(c);
  runCases(cases);
}

TEST_P(LaunchE2E, ChildEnvironmentIsCollapsed) {
  Case c;
  c.name = "repeated names collapse to the last, case-insensitively";
  c.config = kChildOnly;
  // Names are compared without regard to case, and the last entry wins with its own spelling: of
  // the three E2E_DUP forms only E2E_Dup=three stays. A leading equals sign belongs to the name,
  // so =E: and =e: collapse while =F: stays apart.
  c.extraEnv = {"E2E_DUP=one",   "E2E_KEEP=kept",           "e2e_dup=two",
                "=E:=E:\\drive", "=e:=E:\\later",           "=F:=F:\\other",
                "E2E_Dup=three", "SYSTEMROOT=C:\\e2e-mine", "E2E_LAST=last"};
  c.exitCode = 0;
  c.childEnvIsCollapsedLauncherEnv = true;
  c.childEnvHas = {"E2E_KEEP=kept", "E2E_Dup=three", "=e:=E:\\later", "=F:=F:\\other",
                   "E2E_LAST=last"};
  // Wine appends its own SystemRoot to the launcher's block, and the later
  // entry wins over ours.
  c.childEnvLacks = {"E2E_DUP=one", "e2e_dup=two", "=E:=E:\\drive", "SYSTEMROOT=C:\\e2e-mine"};
  c.extraCheck = [](const Observed& o) {
    // The assertion leaves only this lambda, before o.child is dereferenced.
    ASSERT_TRUE(o.child);
    int systemRoots = 0;
    for (const std::string& e : o.child->environment) {
      // "SYSTEMROOT=" has 11 characters; a longer entry is required, so one with an empty value is
      // not counted.
      if (e.size() > 11 && _strnicmp(e.c_str(), "SYSTEMROOT=", 11) == 0) ++systemRoots;
    }
    EXPECT_EQ(systemRoots, 1) << "the child needs exactly one SYSTEMROOT";
  };
  runCases({c});
}

TEST_P(LaunchE2E, StartedWithoutStandardHandles) {
  Case c;
  c.name = "null standard handles";
  c.config = kChildOnly;
  c.nullStdHandles = true;
  // A status other than 0 shows that the launcher still waits for the child and passes its status
  // on without any standard handles.
  c.childExit = "0x80000003";
  c.exitCode = 0x80000003u;
  c.childStdin = "empty";
  c.childStdoutKind = "null";
  c.childStderrKind = "null";
  c.childCommandLine = std::string("{CHILD}") + kEmptyArgs;
  runCases({c});
}

TEST_P(LaunchE2E, ProgramLookup) {
  std::vector<Case> cases;
  // The child is told to exit with 7, so the launcher's status alone separates a start (7) from a
  // refusal (0). The program text goes into YAML unquoted, and callers bring their own quotes or
  // replace config.
  auto base = [](const std::string& name, const std::string& program) {
    Case c;
    c.name = name;
    c.config = "tavoApplication:\n  javaExecutable: " + program + "\n";
    c.stdoutBytes = "read conf {CONF}\nrun " + program + " [-jar    ]";
    c.childExit = "7";
    return c;
  };
  // The first argument is the program text as configured, not the file the search found. It is
  // compared without quotes, so this helper suits only texts without blanks. The Case is taken by
  // value, which leaves the caller's free for the next variation.
  auto runs = [](Case c, const std::string& program) {
    c.exitCode = 7;
    c.childCommandLine = program + kEmptyArgs;
    c.childArgv = std::vector<std::string>{program, "-jar", "", "", "", ""};
    return c;
  };
  auto refused = [](Case c, const std::string& why) {
    c.exitCode = 0;
    c.childRuns = false;
    c.startFailure = why;
    return c;
  };
  auto missing = [](const std::string& program) { return "program " + program + " not found"; };
  const std::string inCurrentDir =
      "program javaw refused: javaw.exe is in the current directory, and the search path does not "
      "lead to it";
  {
    Case c = base("empty javaExecutable starts nothing", "''");
    c.stdoutBytes = "read conf {CONF}\nrun  [-jar    ]";
    cases.push_back(refused(c, "no program to start: javaExecutable is empty"));
    // With only baseDir set, x stands between the empty bootstrap and the two empty URLs, hence
    // two blanks on either side of it.
    c.config = "baseDir: x\n";
    c.name = "absent javaExecutable starts nothing";
    c.stdoutBytes = "read conf {CONF}\nrun  [-jar  x  ]";
    cases.push_back(refused(c, "no program to start: javaExecutable is empty"));
  }
  cases.push_back(refused(base("path that does not exist", "{APP}\\nothere.exe"),
                          missing("{APP}\\nothere.exe")));
  {
    Case c = base("a file that is no program fails to start", "{APP}\\fake.exe");
    // The file exists, so the lookup succeeds and the failure comes from CreateProcess.
    c.files = {{"fake.exe", "not a program\n"}};
    cases.push_back(refused(c, "CreateProcess {APP}\\fake.exe: {MSG}"));
  }
  {
    // A NUL character cannot reach Windows: nothing starts (not even the
    // program named by the text before it), though the announcement shows
    // the text as it is.
    Case c = base("program text holding a NUL character", "./javaw.exe");
    // A real program lies at the path before the NUL: if the text were cut there, the child would
    // run and the status would be 7.
    c.childCopies = {"javaw.exe"};
    c.config = "tavoApplication:\n  javaExecutable: \"./javaw.exe\\0x\"\n";
    // The NUL is added as a counted string, because a literal would end at it.
    c.stdoutBytes = "read conf {CONF}\nrun ./javaw.exe" + std::string(1, '\0') + "x [-jar    ]";
    cases.push_back(refused(c, "the program text holds a NUL character"));
  }
  {
    Case c = base("a folder is no program", "{APP}\\java.exe");
    c.files = {{"java.exe\\inside.txt", ""}};
    cases.push_back(refused(c, missing("{APP}\\java.exe")));
  }
  {
    Case c = base("bare name found on the search path", "javaw");
    c.childCopies = {"bin dir\\javaw.exe"};
    // The first entry does not exist, so the search has to go on to the second.
    c.setEnv = {"PATH={APP}\\nothing here;{APP}\\bin dir"};
    cases.push_back(runs(c, "javaw"));
    c.name = "quoted search path entry";
    c.setEnv = {"PATH=\"{APP}\\bin dir\";C:\\windows"};
    cases.push_back(runs(c, "javaw"));
  }
  {
    Case c = base("bare name only in the current directory is refused", "javaw");
    c.childCopies = {"javaw.exe"};
    c.setEnv = {"PATH={APP}\\nothing here"};
    cases.push_back(refused(c, inCurrentDir));
    c.name = "bare name in the current directory and on the path is refused";
    c.childCopies = {"javaw.exe", "bin\\javaw.exe"};
    c.setEnv = {"PATH={APP}\\bin"};
    cases.push_back(refused(c, inCurrentDir));
    c.name = "NoDefaultCurrentDirectoryInExePath skips the current directory";
    // The variable has an empty value: being set is enough to leave the current directory out, and
    // the copy in bin is then found through PATH.
    c.setEnv = {"PATH={APP}\\bin", "NoDefaultCurrentDirectoryInExePath="};
    cases.push_back(runs(c, "javaw"));
    c.name = "bare name along a relative search path entry is refused";
    c.childCopies = {"bin\\javaw.exe"};
    c.setEnv = {"PATH=bin", "NoDefaultCurrentDirectoryInExePath="};
    cases.push_back(refused(c,
                            "program javaw refused: the search path leads to bin\\javaw.exe, "
                            "which is not an absolute path"));
  }
  {
    Case c = base("dot-backslash path is looked for in the current directory", ".\\javaw.exe");
    c.childCopies = {"javaw.exe"};
    cases.push_back(runs(c, ".\\javaw.exe"));
  }
  {
    // The dot in jre-1.8 belongs to a folder and must not be taken for the program's extension.
    Case c = base("path without extension tries the extension list", "{APP}\\jre-1.8\\bin\\javaw");
    c.childCopies = {"jre-1.8\\bin\\javaw.exe"};
    cases.push_back(runs(c, "{APP}\\jre-1.8\\bin\\javaw"));
    c.name = "PATHEXT decides the extensions tried";
    c.setEnv = {"PATHEXT=.bat"};
    cases.push_back(refused(c, missing("{APP}\\jre-1.8\\bin\\javaw")));
  }
  runCases(cases);
}

TEST_P(LaunchE2E, DriverTimeLimitEndsTheLauncherAndItsChild) {
  // The launcher waits for a child that hangs: both go at the time limit,
  // and the output pipes the child holds close with it.
  Case c;
  c.name = "hanging child";
  c.config = kChildOnly;
  Observed o;
  {
    Case run = c;
    run.extraEnv = {"STANDIN_SLEEP_MS=60000"};
    // Long enough for the child to start on a busy machine, well short of
    // the child's sleep.
    o = runCaseWithTimeLimit(run, 10000);
  }
  // Without a started launcher the checks below would say nothing.
  ASSERT_TRUE(o.run.started);
  EXPECT_TRUE(o.run.timedOut);
  EXPECT_FALSE(o.run.pipesLeftOpen);
  // The bound lies between the 10-second limit and the child's 60-second sleep, so meeting it
  // shows the run ended without waiting for the child to wake.
  EXPECT_LT(o.run.elapsedMs, 30000.0);
  EXPECT_TRUE(o.child.has_value()) << "the child never started";
}

}  // namespace
}  // namespace launcher::e2e
