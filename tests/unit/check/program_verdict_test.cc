#include "check/program_verdict.h"

#include <gtest/gtest.h>

#include "unit/start/fake_program_files.h"

namespace launcher {
namespace {

using Kind = ProgramVerdict::Kind;
using testing::FakeFiles;

AppConf withProgram(const std::string& program) {
  AppConf conf;
  conf.TavoApplication.JavaExecutable = program;
  return conf;
}

TEST(PlannedProgram, TheFileTheStartWouldTakeOrWhyNone) {
  FakeFiles files;
  files.file("C:\\jdk\\bin\\javaw.exe").file("javaw.exe");
  StartEnvironment env;
  env.lookup.path = "C:\\none;C:\\jdk\\bin";
  struct Case {
    const char* program;
    Kind kind;
    const char* text;
  } cases[] = {
      {"C:\\jdk\\bin\\javaw", Kind::Found, "C:\\jdk\\bin\\javaw.exe"},
      {"C:\\jdk\\java", Kind::NotStarted, "program C:\\jdk\\java not found"},
      {"javaw", Kind::NotStarted,
       "program javaw refused: javaw.exe is in the current directory, and the search path does "
       "not lead to it"},
      {"", Kind::NotStarted, "no program to start: javaExecutable is empty"},
  };
  for (const Case& c : cases) {
    const ProgramVerdict v = plannedProgram(withProgram(c.program), {}, env, files);
    EXPECT_EQ(v.kind, c.kind) << c.program;
    EXPECT_EQ(v.text, c.text) << c.program;
  }
  env.lookup.noDefaultCurrentDirectory = true;
  const ProgramVerdict alongThePath = plannedProgram(withProgram("javaw"), {}, env, files);
  EXPECT_EQ(alongThePath.kind, Kind::Found);
  EXPECT_EQ(alongThePath.text, "C:\\jdk\\bin\\javaw.exe");
}

// Off Windows only what the plan decides without a file stands: anything
// that needed the lookup is not claimed either way.
TEST(ProgramWithoutFiles, OnlyWhatNeedsNoFile) {
  struct Case {
    const char* name;
    AppConf conf;
    Kind kind;
    const char* text;
  } cases[] = {
      {"empty program text", withProgram(""), Kind::NotStarted,
       "no program to start: javaExecutable is empty"},
      {"NUL in the program text", withProgram(std::string("java\0w", 6)), Kind::NotStarted,
       "the program text holds a NUL character"},
      {"a path", withProgram("C:\\jdk\\bin\\javaw.exe"), Kind::NotLookedUp, ""},
      {"a bare name", withProgram("javaw"), Kind::NotLookedUp, ""},
      {"a relative path", withProgram(".\\javaw"), Kind::NotLookedUp, ""},
  };
  for (const Case& c : cases) {
    const ProgramVerdict v = programWithoutFiles(c.conf, composeJavaArguments(c.conf, {}, {}));
    EXPECT_EQ(v.kind, c.kind) << c.name;
    EXPECT_EQ(v.text, c.text) << c.name;
  }
  AppConf nulArgument = withProgram("javaw");
  nulArgument.TavoApplication.ApplicationArguments = {std::string("a\0b", 3)};
  const ProgramVerdict v =
      programWithoutFiles(nulArgument, composeJavaArguments(nulArgument, {}, {}));
  EXPECT_EQ(v.kind, Kind::NotStarted);
  EXPECT_EQ(v.text, "argument 6 holds a NUL character");
}

}  // namespace
}  // namespace launcher
