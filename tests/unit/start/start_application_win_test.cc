// Starting a real child process. The child is this test program itself: when
// LAUNCH_TEST_CHILD_REPORT is set in its environment it does the child's part
// before any test runs and ends with LAUNCH_TEST_CHILD_EXIT.
#include "start/start_application_win.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "entry/startup_win.h"
#include "start/environment_win.h"
#include "start/java_args.h"
#include "start/quote_command_line.h"
#include "support/result_matchers.h"
#include "support/scratch_dir_win.h"
#include "unit/start/desk_conf.h"

namespace launcher {
namespace {

using ::testing::ElementsAre;
using testing::ErrorIs;
using ::testing::HasSubstr;
using testing::ScopedVariable;
using testing::ScratchDir;
using ::testing::StartsWith;

// The child's part: records what it received, one "key:value" line each, in
// the report file; writes LAUNCH_TEST_CHILD_SAY to its standard output and
// error; signals the event whose handle value LAUNCH_TEST_CHILD_PROBE names,
// which only works when that handle was inherited.
[[noreturn]] void runAsChild(const std::string& reportPath) {
  std::string report = "cmdline:" + narrow(GetCommandLineW()) + "\n";
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char c;
  DWORD n = 0;
  const bool empty = !isNoHandle(in) && ReadFile(in, &c, 1, &n, nullptr) && n == 0;
  report += std::string("stdin:") + (empty ? "empty" : "not empty") + "\n";
  report += std::string("stdout:") +
            (isNoHandle(GetStdHandle(STD_OUTPUT_HANDLE)) ? "none" : "some") + "\n";
  report += std::string("stderr:") +
            (isNoHandle(GetStdHandle(STD_ERROR_HANDLE)) ? "none" : "some") + "\n";
  for (const std::string& entry : environmentEntries()) report += "env:" + entry + "\n";
  HANDLE h = CreateFileW(widen(reportPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  WriteFile(h, report.data(), static_cast<DWORD>(report.size()), &n, nullptr);
  CloseHandle(h);

  if (auto say = environmentVariable("LAUNCH_TEST_CHILD_SAY")) {
    writeText(GetStdHandle(STD_OUTPUT_HANDLE), *say);
    writeText(GetStdHandle(STD_ERROR_HANDLE), "err:" + *say);
  }
  if (auto probe = environmentVariable("LAUNCH_TEST_CHILD_PROBE")) {
    SetEvent(reinterpret_cast<HANDLE>(std::strtoull(probe->c_str(), nullptr, 16)));
  }
  const std::string code = environmentVariable("LAUNCH_TEST_CHILD_EXIT").value_or("0");
  ExitProcess(static_cast<UINT>(std::strtoul(code.c_str(), nullptr, 0)));
}

[[maybe_unused]] const bool childMode = [] {
  if (auto report = environmentVariable("LAUNCH_TEST_CHILD_REPORT")) runAsChild(*report);
  return false;
}();

struct ChildRun {
  PhaseOutcome outcome;
  std::vector<std::string> lines;
  std::string report;  // empty when no child ran
};

class StartChild : public ::testing::Test {
 protected:
  StartChild()
      : reportVar("LAUNCH_TEST_CHILD_REPORT", (scratch / "report.txt").c_str()),
        exitVar("LAUNCH_TEST_CHILD_EXIT", nullptr),
        sayVar("LAUNCH_TEST_CHILD_SAY", nullptr) {
    conf.TavoApplication.JavaExecutable = executablePath();
  }

  ChildRun start(const StdHandles& handles = {nullptr, nullptr}) {
    ChildRun run{PhaseOutcome::goOn(), {}, {}};
    run.outcome = startApplication(
        conf, [&](std::string_view l) { run.lines.emplace_back(l); }, handles);
    run.report = ScratchDir::read(scratch / "report.txt");
    DeleteFileW(widen(scratch / "report.txt").c_str());
    return run;
  }

  static std::string item(const std::string& report, const std::string& key) {
    const std::string text = "\n" + report;
    const std::string prefix = "\n" + key + ":";
    const size_t at = text.find(prefix);
    if (at == std::string::npos) return "<missing>";
    const size_t begin = at + prefix.size();
    return text.substr(begin, text.find('\n', begin) - begin);
  }

  HANDLE createFile(const std::string& name) {
    return CreateFileW(widen(scratch / name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  ScratchDir scratch;
  ScopedVariable reportVar, exitVar, sayVar;
  AppConf conf;
};

TEST_F(StartChild, ExitCodePassesOnWithAll32Bits) {
  struct Case {
    const char* code;
    std::optional<std::int32_t> status;
  } cases[] = {
      {"0", std::nullopt},
      {"1", 1},
      {"3", 3},
      {"0x80000000", static_cast<std::int32_t>(0x80000000u)},
      {"0xFFFFFFFF", -1},
  };
  for (const Case& c : cases) {
    ScopedVariable code("LAUNCH_TEST_CHILD_EXIT", c.code);
    const ChildRun run = start();
    EXPECT_NE(run.report, "") << c.code;
    EXPECT_EQ(run.outcome.exitStatus, c.status) << c.code;
    EXPECT_EQ(run.lines.size(), 1u) << c.code;
  }
}

TEST_F(StartChild, ExampleCommandLineArrivesAsWritten) {
  scratch.dir("Program Files");
  const std::string program = scratch / "Program Files\\javaw.exe";
  ASSERT_TRUE(CopyFileW(widen(executablePath()).c_str(), widen(program).c_str(), FALSE));
  conf = testing::deskConf();
  conf.TavoApplication.JavaExecutable = program;

  const ChildRun run = start();
  EXPECT_EQ(run.outcome.exitStatus, std::nullopt);
  EXPECT_THAT(run.lines, ElementsAre(announcementLine(program, javaArguments(conf))));
  EXPECT_EQ(item(run.report, "cmdline"),
            "\"" + program +
                "\" -Xmx512m -Dapp.mode=desk -jar C:\\Apps\\Desk\\boot.jar C:\\Apps\\Desk "
                "file:///D:/upd/platform \"\" --title \"say \\\"hi\\\"\" \"C:\\My Data\\\\\"");
}

TEST_F(StartChild, BareNameOnTheSearchPathKeepsItsTextOnTheCommandLine) {
  scratch.dir("jre");
  ASSERT_TRUE(
      CopyFileW(widen(executablePath()).c_str(), widen(scratch / "jre\\javaw.exe").c_str(), FALSE));
  ScopedVariable path("PATH", (scratch / "jre").c_str());
  ScopedVariable noCwd("NoDefaultCurrentDirectoryInExePath", "1");
  conf.TavoApplication.JavaExecutable = "javaw";
  const ChildRun run = start();
  EXPECT_EQ(item(run.report, "cmdline"), "javaw -jar \"\" \"\" \"\" \"\"");
}

TEST_F(StartChild, HandlesEnvironmentAndInheritance) {
  ScopedVariable say("LAUNCH_TEST_CHILD_SAY", "child says hi");
  ScopedVariable mark("LAUNCH_TEST_MARK", "m=1");
  // An inheritable event that is in no handle list: the child must not get it.
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  HANDLE event = CreateEventW(&sa, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  char probe[32];
  snprintf(probe, sizeof(probe), "%llx", reinterpret_cast<unsigned long long>(event));
  ScopedVariable probeVar("LAUNCH_TEST_CHILD_PROBE", probe);

  HANDLE out = createFile("out.txt");
  HANDLE err = createFile("err.txt");
  const ChildRun run = start({out, err});
  CloseHandle(out);
  CloseHandle(err);

  EXPECT_EQ(item(run.report, "stdin"), "empty");
  EXPECT_EQ(item(run.report, "stdout"), "some");
  EXPECT_EQ(item(run.report, "stderr"), "some");
  EXPECT_EQ(ScratchDir::read(scratch / "out.txt"), "child says hi");
  EXPECT_EQ(ScratchDir::read(scratch / "err.txt"), "err:child says hi");
  EXPECT_THAT(run.report, HasSubstr("\nenv:LAUNCH_TEST_MARK=m=1\n"));
  EXPECT_THAT(run.report, HasSubstr("\nenv:LAUNCH_TEST_CHILD_SAY=child says hi\n"));
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the child inherited a handle outside its list";
  CloseHandle(event);
}

TEST_F(StartChild, WithoutOutputHandlesTheChildGetsNone) {
  const ChildRun run = start({nullptr, INVALID_HANDLE_VALUE});
  EXPECT_EQ(item(run.report, "stdin"), "empty");
  EXPECT_EQ(item(run.report, "stdout"), "none");
  EXPECT_EQ(item(run.report, "stderr"), "none");
}

TEST_F(StartChild, FailuresStartNothingAndGoOn) {
  scratch.file("fake.exe", "this is no program");
  const std::string missing = scratch / "missing.exe";
  const std::string fake = scratch / "fake.exe";
  struct Case {
    const char* name;
    std::function<void(AppConf&)> change;
    ::testing::Matcher<const Result<std::uint32_t>&> why;
  } cases[] = {
      {"empty program", [](AppConf& c) { c.TavoApplication.JavaExecutable.clear(); },
       ErrorIs("no program to start: javaExecutable is empty", kErrorFileNotFound)},
      {"missing program", [&](AppConf& c) { c.TavoApplication.JavaExecutable = missing; },
       ErrorIs("program " + missing + " not found", kErrorFileNotFound)},
      {"not a program", [&](AppConf& c) { c.TavoApplication.JavaExecutable = fake; },
       ErrorIs(StartsWith("CreateProcess " + fake + ": "), ERROR_BAD_EXE_FORMAT)},
      {"NUL in an argument",
       [](AppConf& c) {
         c.TavoApplication.JvmOpts = {"-Dx", std::string("-Da\0b", 5)};
       },
       ErrorIs("argument 2 holds a NUL character", kErrorInvalidName)},
      {"NUL in the program",
       [](AppConf& c) { c.TavoApplication.JavaExecutable += std::string(1, '\0'); },
       ErrorIs("the program text holds a NUL character", kErrorInvalidName)},
  };
  for (const Case& c : cases) {
    AppConf saved = conf;
    c.change(conf);
    EXPECT_THAT(runApplication(conf, {nullptr, nullptr}), c.why) << c.name;
    const ChildRun run = start();
    EXPECT_FALSE(run.outcome.ends()) << c.name;
    EXPECT_EQ(run.report, "") << c.name;
    EXPECT_THAT(run.lines, ElementsAre(announcementLine(conf.TavoApplication.JavaExecutable,
                                                        javaArguments(conf))))
        << c.name;
    conf = saved;
  }
}

TEST_F(StartChild, BareNameOnlyInTheCurrentDirectoryIsRefused) {
  ASSERT_TRUE(
      CopyFileW(widen(executablePath()).c_str(), widen(scratch / "javaw.exe").c_str(), FALSE));
  testing::CurrentDirectory cd(scratch.path());
  ScopedVariable path("PATH", "C:\\nowhere");
  ScopedVariable cwdOn("NoDefaultCurrentDirectoryInExePath", nullptr);
  conf.TavoApplication.JavaExecutable = "javaw";
  const ChildRun refused = start();
  EXPECT_FALSE(refused.outcome.ends());
  EXPECT_EQ(refused.report, "");
  EXPECT_THAT(runApplication(conf, {nullptr, nullptr}),
              ErrorIs(StartsWith("program javaw refused: javaw.exe is in the current directory")));

  // As a path it is started from the current directory.
  conf.TavoApplication.JavaExecutable = ".\\javaw.exe";
  EXPECT_NE(start().report, "");
}

}  // namespace
}  // namespace launcher
