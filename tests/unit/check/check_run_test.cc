#include "check/check_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace launcher {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using List = std::vector<std::string>;

// One run of the check against a configuration given as a value, recording
// what was read and written.
struct CheckRun {
  Result<AppConf> conf = AppConf{};
  ProgramVerdict verdict{ProgramVerdict::Kind::Found, "C:\\j.exe"};
  List read, out, err, probed;

  int run(const List& argv) {
    CheckSystem system;
    system.readConf = [this](const std::string& path) {
      read.push_back(path);
      return conf;
    };
    system.probes.updateFolder = [this](const std::string& path) -> Result<PathInfo> {
      probed.push_back("folder " + path);
      return PathInfo{EntryKind::folder};
    };
    system.probes.program = [this](const AppConf&, const std::vector<JavaArgument>&) {
      probed.push_back("program");
      return verdict;
    };
    return runCheck(
        argv, system, [this](std::string_view l) { out.emplace_back(l); },
        [this](std::string_view l) { err.emplace_back(l); });
  }
};

TEST(RunCheck, WithoutConfOrStrictConfWritesTheUsage) {
  struct Case {
    List argv;
    const char* name;  // as the usage names the program
  } cases[] = {
      {{"C:\\Program Files\\Acme\\acme-check.exe"}, "acme-check.exe"},
      {{"/opt/bin/launcher-check", "a.yaml", "b.yaml"}, "launcher-check"},
      {{"launcher-check.exe", "a.yaml", ""}, "launcher-check.exe"},
      {{"tools/"}, "launcher-check"},
      {{}, "launcher-check"},
      {{"launcher-check", "a.yaml", "--strict"}, "launcher-check"},
      {{"launcher-check", "--strict", "a.yaml", "b.yaml"}, "launcher-check"},
      {{"launcher-check", "--STRICT", "a.yaml"}, "launcher-check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckRun r;
    EXPECT_EQ(r.run(c.argv), kCheckUsage);
    ASSERT_THAT(r.err,
                ElementsAre(StartsWith(std::string("usage: ") + c.name + " [--strict] CONF\n")));
    EXPECT_THAT(r.err[0], HasSubstr("Starts nothing and changes no file."));
    EXPECT_EQ(r.err[0].back(), '\n');
    EXPECT_THAT(r.out, ElementsAre());
    EXPECT_THAT(r.read, ElementsAre());
  }
}

TEST(RunCheck, RefusedConfigurationWritesTheLaunchersLinesAndFails) {
  CheckRun r;
  r.conf = Error("in file \"C:\\\\a b.yaml\": yaml: line 3: found unknown escape character");
  EXPECT_EQ(r.run({"launcher-check.exe", "C:\\a b.yaml"}), kCheckFailed);
  EXPECT_THAT(r.out, ElementsAre("read conf C:\\a b.yaml\n",
                                 "in file \"C:\\\\a b.yaml\": yaml: line 3: found unknown escape "
                                 "character\n"));
  EXPECT_THAT(r.read, ElementsAre("C:\\a b.yaml"));
  EXPECT_THAT(r.probed, ElementsAre()) << "nothing is looked at for a refused configuration";
  EXPECT_THAT(r.err, ElementsAre());
}

TEST(RunCheck, LoadedConfigurationWritesTheReportALineEach) {
  CheckRun r;
  AppConf conf;
  conf.BaseDir = "C:\\App";
  conf.Update.RollUpdate = true;
  conf.TavoApplication.JavaExecutable = "javaw";
  r.conf = conf;
  EXPECT_EQ(r.run({"launcher-check", ""}), kCheckPassed);
  const List expected = {
      "read conf \n",
      "update: from C:\\App/update over C:\\App, the folder kept (cleanAfterUpdate is false)\n",
      "update folder: exists, would be rolled in\n",
      "program: javaw\n",
      "argument 1: -jar\n",
      "argument 2 (platformBootstrap) is empty\n",
      "argument 3 (baseDir): C:\\App\n",
      "argument 4 (platformUpdateUrl) is empty\n",
      "argument 5 (applicationUpdateUrl) is empty\n",
      "command line: javaw -jar \"\" C:\\App \"\" \"\"\n",
      "program file: C:\\j.exe\n",
  };
  EXPECT_EQ(r.out, expected);
  EXPECT_THAT(r.read, ElementsAre(""));
  EXPECT_THAT(r.probed, ElementsAre("folder C:\\App/update", "program"));
  EXPECT_THAT(r.err, ElementsAre());
}

TEST(RunCheck, StrictMakesAWarningFail) {
  AppConf warned;
  warned.BaseDir = "C:\\App\t";
  struct Case {
    const char* name;
    List argv;
    AppConf conf;
    ProgramVerdict::Kind verdict;
    int status;
  } cases[] = {
      {"a warning alone", {"c", "c.yaml"}, warned, ProgramVerdict::Kind::Found, kCheckPassed},
      {"a warning, strict",
       {"c", "--strict", "c.yaml"},
       warned,
       ProgramVerdict::Kind::Found,
       kCheckFailed},
      {"no warning, strict",
       {"c", "--strict", "c.yaml"},
       AppConf{},
       ProgramVerdict::Kind::Found,
       kCheckPassed},
      {"nothing started, strict",
       {"c", "--strict", "c.yaml"},
       AppConf{},
       ProgramVerdict::Kind::NotStarted,
       kCheckFailed},
      {"a lone --strict is the path",
       {"c", "--strict"},
       warned,
       ProgramVerdict::Kind::Found,
       kCheckPassed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckRun r;
    r.conf = c.conf;
    r.verdict = {c.verdict, "x"};
    EXPECT_EQ(r.run(c.argv), c.status);
    EXPECT_THAT(r.read, ElementsAre(c.argv.back()));
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.front(), "read conf " + c.argv.back() + "\n");
    const bool warns = c.conf.BaseDir == warned.BaseDir;
    EXPECT_EQ(r.out.back().rfind("warning: baseDir holds a control character (\\t)", 0) == 0, warns)
        << r.out.back();
    EXPECT_THAT(r.err, ElementsAre());
  }
}

TEST(RunCheck, NoProgramToStartFails) {
  CheckRun r;
  r.verdict = {ProgramVerdict::Kind::NotStarted, "program javaw not found"};
  EXPECT_EQ(r.run({"launcher-check", "c.yaml"}), kCheckFailed);
  EXPECT_EQ(r.out.back(), "no program would be started: program javaw not found\n");
  r.verdict = {ProgramVerdict::Kind::NotLookedUp, {}};
  EXPECT_EQ(r.run({"launcher-check", "c.yaml"}), kCheckPassed);
  EXPECT_EQ(r.out.back(), "program file: not looked up on this system\n");
}

}  // namespace
}  // namespace launcher
