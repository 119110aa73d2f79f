#include "start/start_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/result_matchers.h"
#include "unit/start/desk_conf.h"
#include "unit/start/fake_program_files.h"

namespace launcher {
namespace {

using testing::deskConf;
using ::testing::ElementsAre;
using testing::ErrorIs;
using testing::FakeFiles;
using testing::IsOk;

std::string withNul(const char* before, const char* after) {
  return std::string(before) + '\0' + after;
}

TEST(PlanStart, ExampleGivesTheProgramCommandLineAndEnvironment) {
  FakeFiles files;
  files.file("C:\\Program Files\\Java\\bin\\javaw.exe");
  StartEnvironment env;
  env.entries = {"Path=1", "A=x", "PATH=2", "=C:=C:\\x"};
  env.systemRoot = "C:\\Windows";
  const Result<StartPlan> plan = planStart(deskConf(), env, files);
  ASSERT_THAT(plan, IsOk());
  EXPECT_EQ(plan->program, "C:\\Program Files\\Java\\bin\\javaw.exe");
  EXPECT_EQ(plan->commandLine,
            "\"C:\\Program Files\\Java\\bin\\javaw.exe\" -Xmx512m -Dapp.mode=desk -jar "
            "C:\\Apps\\Desk\\boot.jar C:\\Apps\\Desk file:///D:/upd/platform \"\" --title "
            "\"say \\\"hi\\\"\" \"C:\\My Data\\\\\"");
  static constexpr char16_t block[] = u"A=x\0PATH=2\0=C:=C:\\x\0SYSTEMROOT=C:\\Windows\0";
  EXPECT_EQ(plan->environment, std::u16string(block, std::size(block)));
}

TEST(PlanStart, BareNameKeepsItsTextOnTheCommandLine) {
  FakeFiles files;
  files.file("C:\\jdk\\bin\\javaw.exe");
  StartEnvironment env;
  env.lookup.path = "C:\\none;C:\\jdk\\bin";
  AppConf conf;
  conf.TavoApplication.JavaExecutable = "javaw";
  const Result<StartPlan> plan = planStart(conf, env, files);
  ASSERT_THAT(plan, IsOk());
  EXPECT_EQ(plan->program, "C:\\jdk\\bin\\javaw.exe");
  EXPECT_EQ(plan->commandLine, "javaw -jar \"\" \"\" \"\" \"\"");
}

TEST(PlanStart, EnvironmentNamesCompareThroughTheFold) {
  FakeFiles files;
  files.file("C:\\j.exe");
  AppConf conf;
  conf.TavoApplication.JavaExecutable = "C:\\j.exe";
  StartEnvironment env;
  env.entries = {"a=1", "b=2"};
  // A fold under which every name is the same, "SYSTEMROOT" included: only
  // the last entry stays, and none is appended.
  env.fold = [](std::string_view) { return std::string("X"); };
  const Result<StartPlan> plan = planStart(conf, env, files);
  ASSERT_THAT(plan, IsOk());
  EXPECT_EQ(plan->environment, std::u16string(u"b=2\0\0", 5));
}

// Every reason why nothing can be started, and whether the lookup was asked.
TEST(PlanStart, WhyNothingCanBeStarted) {
  FakeFiles files;
  files.file("C:\\jdk\\javaw.exe").file("here.exe").file("rel\\relonly.exe", 7);
  files.file(withNul("C:\\n", "x\\nul.exe"));
  files.file("C:\\jdk\\run.cmd");
  struct Case {
    const char* name;
    std::function<void(AppConf&, StartEnvironment&)> change;
    ::testing::Matcher<const Result<StartPlan>&> why;
    bool looksUp;
  } cases[] = {
      {"empty program text",
       [](AppConf& c, StartEnvironment&) { c.TavoApplication.JavaExecutable.clear(); },
       ErrorIs("no program to start: javaExecutable is empty", kErrorFileNotFound), false},
      {"NUL in the program text",
       [](AppConf& c, StartEnvironment&) {
         c.TavoApplication.JavaExecutable = withNul("C:\\jdk\\javaw.exe", "");
       },
       ErrorIs("the program text holds a NUL character", kErrorInvalidName), false},
      {"NUL in the program text and an argument",
       [](AppConf& c, StartEnvironment&) {
         c.TavoApplication.JavaExecutable = withNul("j", "");
         c.TavoApplication.JvmOpts = {withNul("-D", "")};
       },
       ErrorIs("the program text holds a NUL character", kErrorInvalidName), false},
      {"NUL in a JVM option",
       [](AppConf& c, StartEnvironment&) {
         c.TavoApplication.JvmOpts = {"-Da", withNul("-Db", "")};
       },
       ErrorIs("argument 2 holds a NUL character", kErrorInvalidName), false},
      {"NUL in the base directory",
       [](AppConf& c, StartEnvironment&) { c.BaseDir = withNul("C:\\App", ""); },
       ErrorIs("argument 3 holds a NUL character", kErrorInvalidName), false},
      {"NUL in an application argument",
       [](AppConf& c, StartEnvironment&) {
         c.TavoApplication.ApplicationArguments = {"a", withNul("b", "c")};
       },
       ErrorIs("argument 7 holds a NUL character", kErrorInvalidName), false},
      {"path not found",
       [](AppConf& c, StartEnvironment&) { c.TavoApplication.JavaExecutable = "C:\\jdk\\java"; },
       ErrorIs("program C:\\jdk\\java not found", kErrorFileNotFound), true},
      {"bare name not found",
       [](AppConf& c, StartEnvironment& e) {
         c.TavoApplication.JavaExecutable = "javaw";
         e.lookup.path = "C:\\none";
       },
       ErrorIs("program javaw not found", kErrorFileNotFound), true},
      {"bare name only in the current directory",
       [](AppConf& c, StartEnvironment& e) {
         c.TavoApplication.JavaExecutable = "here";
         e.lookup.path = "C:\\jdk";
       },
       ErrorIs("program here refused: here.exe is in the current directory, and the search path "
               "does not lead to it",
               0),
       true},
      {"bare name along the search path at a relative path",
       [](AppConf& c, StartEnvironment& e) {
         c.TavoApplication.JavaExecutable = "relonly";
         e.lookup.path = "rel";
       },
       ErrorIs(
           "program relonly refused: the search path leads to rel\\relonly.exe, which is not an "
           "absolute path",
           0),
       true},
      {"NUL in the resolved path",
       [](AppConf& c, StartEnvironment& e) {
         c.TavoApplication.JavaExecutable = "nul";
         e.lookup.path = withNul("C:\\n", "x");
         e.lookup.noDefaultCurrentDirectory = true;
       },
       ErrorIs("the resolved program path holds a NUL character", kErrorInvalidName), true},
      {"a line break in an argument of a batch program",
       [](AppConf& c, StartEnvironment& e) {
         c.TavoApplication.JavaExecutable = "C:\\jdk\\run.cmd";
         c.TavoApplication.ApplicationArguments = {"a", "two\nlines"};
         e.systemDirectory = "C:\\Windows\\system32";
       },
       ErrorIs("argument 7 (applicationArguments 2) cannot be passed to the batch program "
               "C:\\jdk\\run.cmd: it holds a line break",
               0),
       true},
      {"a double quote in an argument of a batch program found by a bare name",
       [](AppConf& c, StartEnvironment& e) {
         c.TavoApplication.JavaExecutable = "run";
         c.TavoApplication.JvmOpts = {"-Dx=\"y\""};
         e.lookup.path = "C:\\jdk";
         e.lookup.noDefaultCurrentDirectory = true;
         e.systemDirectory = "C:\\Windows\\system32";
       },
       ErrorIs("argument 1 (jvmOpts 1) cannot be passed to the batch program "
               "C:\\jdk\\run.cmd: it holds a double quote",
               0),
       true},
      {"a batch program without a system folder",
       [](AppConf& c, StartEnvironment&) { c.TavoApplication.JavaExecutable = "C:\\jdk\\run.cmd"; },
       ErrorIs("the batch program C:\\jdk\\run.cmd needs cmd.exe, and the system folder is not "
               "known",
               0),
       true},
      {"command line one character too long",
       [](AppConf& c, StartEnvironment&) {
         // "C:\jdk\javaw.exe" (16), a blank, the option, " -jar" and four
         // " \"\"" (17 + 12): 32,767 units in all.
         c.TavoApplication.JavaExecutable = "C:\\jdk\\javaw.exe";
         c.TavoApplication.JvmOpts = {std::string(32733, 'x')};
       },
       ErrorIs("command line too long: 32,767 characters, at most 32,766", 0), true},
      {"NUL in an environment entry",
       [](AppConf& c, StartEnvironment& e) {
         c.TavoApplication.JavaExecutable = "C:\\jdk\\javaw.exe";
         e.entries = {"A=1", withNul("B=2", "3")};
       },
       ErrorIs("the environment entry B holds a NUL character", kErrorInvalidName), true},
      {"NUL in an environment entry without a name",
       [](AppConf& c, StartEnvironment& e) {
         c.TavoApplication.JavaExecutable = "C:\\jdk\\javaw.exe";
         e.entries = {withNul("lonely", "")};
       },
       ErrorIs("an environment entry without a name holds a NUL character", kErrorInvalidName),
       true},
      {"NUL in the launcher's SYSTEMROOT",
       [](AppConf& c, StartEnvironment& e) {
         c.TavoApplication.JavaExecutable = "C:\\jdk\\javaw.exe";
         e.systemRoot = withNul("C:\\Windows", "");
       },
       ErrorIs("the environment entry SYSTEMROOT holds a NUL character", kErrorInvalidName), true},
  };
  for (const Case& c : cases) {
    AppConf conf;
    StartEnvironment env;
    c.change(conf, env);
    files.queries.clear();
    EXPECT_THAT(planStart(conf, env, files), c.why) << c.name;
    EXPECT_EQ(!files.queries.empty(), c.looksUp) << c.name;
  }
}

TEST(PlanStart, CommandLineLengthCountsUtf16Units) {
  FakeFiles files;
  files.file("C:\\jdk\\javaw.exe");
  AppConf conf;
  conf.TavoApplication.JavaExecutable = "C:\\jdk\\javaw.exe";
  const StartEnvironment env;
  struct Case {
    std::string option;
    const char* why;  // nullptr: planned
  } cases[] = {
      {std::string(32732, 'x'), nullptr},
      // Two bytes of UTF-8, one unit each.
      {"-D=" +
           [] {
             std::string s;
             for (int i = 0; i < 32729; ++i) s += "\xC3\xA9";
             return s;
           }(),
       nullptr},
      // Four bytes of UTF-8, two units each (a surrogate pair).
      {[] {
         std::string s;
         for (int i = 0; i < 16366; ++i) s += "\xF0\x9F\x98\x80";
         return s;
       }(),
       nullptr},
      {[] {
         std::string s;
         for (int i = 0; i < 16367; ++i) s += "\xF0\x9F\x98\x80";
         return s;
       }(),
       "command line too long: 32,768 characters, at most 32,766"},
      {std::string(100000, 'x'), "command line too long: 100,034 characters, at most 32,766"},
  };
  for (const Case& c : cases) {
    conf.TavoApplication.JvmOpts = {c.option};
    const Result<StartPlan> plan = planStart(conf, env, files);
    if (c.why == nullptr) {
      EXPECT_THAT(plan, IsOk()) << c.option.size();
    } else {
      EXPECT_THAT(plan, ErrorIs(c.why, 0)) << c.option.size();
    }
  }
}

// A batch program is started as cmd.exe from the system folder, running the
// file the lookup found, every argument quoted for cmd.exe.
TEST(PlanStart, BatchProgramRunsThroughCmdFromTheSystemFolder) {
  FakeFiles files;
  files.file("C:\\App\\bin\\java.CMD");
  AppConf conf;
  conf.TavoApplication.JavaExecutable = "C:\\App\\bin\\java.CMD";
  conf.TavoApplication.ApplicationArguments = {"x&echo>pwned.txt", "%PATH%"};
  conf.TavoApplication.ForwardArguments = true;
  StartEnvironment env;
  env.lookup.path = "C:\\App\\bin";
  env.lookup.noDefaultCurrentDirectory = true;
  env.systemDirectory = "C:\\Windows\\system32";
  const Result<StartPlan> plan = planStart(
      conf, composeJavaArguments(conf, {{1, "-Xmx4g"}}, {"C:\\Docs\\a b.acd"}), env, files);
  ASSERT_THAT(plan, IsOk());
  EXPECT_EQ(plan->program, "C:\\Windows\\system32\\cmd.exe");
  EXPECT_EQ(plan->programFile, "C:\\App\\bin\\java.CMD");
  EXPECT_EQ(
      plan->commandLine,
      "cmd.exe /e:ON /v:OFF /d /c \"\"C:\\App\\bin\\java.CMD\" -Xmx4g -jar \"\" \"\" \"\" \"\" "
      "\"x&echo>pwned.txt\" \"%%cd:~,%PATH%%cd:~,%\" \"C:\\Docs\\a b.acd\"\"");

  // Any other program keeps the program text and the usual quoting.
  files.file("C:\\App\\bin\\java.exe");
  conf.TavoApplication.JavaExecutable = "java";
  const Result<StartPlan> exe = planStart(conf, env, files);
  ASSERT_THAT(exe, IsOk());
  EXPECT_EQ(exe->program, "C:\\App\\bin\\java.exe");
  EXPECT_EQ(exe->programFile, "C:\\App\\bin\\java.exe");
  EXPECT_EQ(exe->commandLine, "java -jar \"\" \"\" \"\" \"\" x&echo>pwned.txt %PATH%");
}

TEST(PlanStart, NulInAnEntryThatCollapsesAwayIsNoFailure) {
  FakeFiles files;
  files.file("C:\\j.exe");
  AppConf conf;
  conf.TavoApplication.JavaExecutable = "C:\\j.exe";
  StartEnvironment env;
  env.entries = {withNul("A=", "old"), "a=new"};
  env.systemRoot = "R";
  const Result<StartPlan> plan = planStart(conf, env, files);
  ASSERT_THAT(plan, IsOk());
  EXPECT_EQ(plan->environment, std::u16string(u"a=new\0SYSTEMROOT=R\0\0", 20));
}

}  // namespace
}  // namespace launcher
