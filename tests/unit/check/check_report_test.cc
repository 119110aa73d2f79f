#include "check/check_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "unit/start/desk_conf.h"

namespace launcher {
namespace {

using testing::deskConf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using List = std::vector<std::string>;

ProgramVerdict found(const std::string& path) { return {ProgramVerdict::Kind::Found, path}; }

TEST(CheckReport, DeskExampleLineByLine) {
  AppConf conf = deskConf();
  conf.Update.RollUpdate = true;
  conf.Update.CleanAfterUpdate = true;
  List asked;
  CheckProbes probes;
  probes.updateFolder = [&asked](const std::string& path) -> Result<PathInfo> {
    asked.push_back(path);
    return PathInfo{EntryKind::folder};
  };
  probes.program = [](const AppConf& c, const std::vector<JavaArgument>&) {
    return found(c.TavoApplication.JavaExecutable + " (found)");
  };
  const CheckReport report = checkReport(conf, probes);
  EXPECT_THAT(
      report.lines,
      ElementsAre(
          "update: from C:\\Apps\\Desk/update over C:\\Apps\\Desk, then the folder removed",
          "update folder: exists, would be rolled in",
          "program: C:\\Program Files\\Java\\bin\\javaw.exe", "argument 1 (jvmOpts 1): -Xmx512m",
          "argument 2 (jvmOpts 2): -Dapp.mode=desk", "argument 3: -jar",
          "argument 4 (platformBootstrap): C:\\Apps\\Desk\\boot.jar",
          "argument 5 (baseDir): C:\\Apps\\Desk",
          "argument 6 (platformUpdateUrl): file:///D:/upd/platform",
          "argument 7 (applicationUpdateUrl) is empty",
          "argument 8 (applicationArguments 1): --title",
          "argument 9 (applicationArguments 2): say \"hi\"",
          "argument 10 (applicationArguments 3): C:\\My Data\\",
          "command line: \"C:\\Program Files\\Java\\bin\\javaw.exe\" -Xmx512m -Dapp.mode=desk "
          "-jar C:\\Apps\\Desk\\boot.jar C:\\Apps\\Desk file:///D:/upd/platform \"\" --title "
          "\"say \\\"hi\\\"\" \"C:\\My Data\\\\\"",
          "program file: C:\\Program Files\\Java\\bin\\javaw.exe (found)"));
  EXPECT_FALSE(report.startsNothing);
  EXPECT_THAT(asked, ElementsAre("C:\\Apps\\Desk/update"));
}

TEST(CheckReport, EmptyConfigurationHasTheFiveMiddleArguments) {
  const CheckReport report = checkReport(AppConf{}, CheckProbes{});
  EXPECT_THAT(
      report.lines,
      ElementsAre("update: none (rollUpdate is false)", "program is empty", "argument 1: -jar",
                  "argument 2 (platformBootstrap) is empty", "argument 3 (baseDir) is empty",
                  "argument 4 (platformUpdateUrl) is empty",
                  "argument 5 (applicationUpdateUrl) is empty",
                  "command line: \"\" -jar \"\" \"\" \"\" \"\"",
                  "program file: not looked up on this system"));
  EXPECT_FALSE(report.startsNothing);
}

// The update lines for each answer of the folder query, the same decision as
// the roll's: only a folder that does not exist skips the update.
TEST(CheckReport, UpdateLines) {
  const Error missing("CreateFile C:/App/update: not found", kErrorFileNotFound);
  struct Case {
    const char* name;
    std::string baseDir;
    bool roll, clean;
    std::optional<Result<PathInfo>> answer;  // nullopt: no folder query on this system
    List lines;
    List asked;
  } cases[] = {
      {"roll off, the folder is not looked at",
       "C:\\App",
       false,
       true,
       PathInfo{EntryKind::folder},
       {"update: none (rollUpdate is false)"},
       {}},
      {"folder present, kept",
       "C:\\App",
       true,
       false,
       PathInfo{EntryKind::folder},
       {"update: from C:\\App/update over C:\\App, the folder kept (cleanAfterUpdate is false)",
        "update folder: exists, would be rolled in"},
       {"C:\\App/update"}},
      {"folder missing",
       "C:/App/../Other/",
       true,
       true,
       missing,
       {"update: from C:/Other/update over C:/App/../Other/, then the folder removed",
        "update folder: doesn't exist, the update would be skipped"},
       {"C:/Other/update"}},
      {"path not found, wrapped one level deep",
       "C:\\No\\App",
       true,
       true,
       Error("CreateFile C:\\No\\App/update: x", 0, Error("x", kErrorPathNotFound)),
       {"update: from C:\\No\\App/update over C:\\No\\App, then the folder removed",
        "update folder: doesn't exist, the update would be skipped"},
       {"C:\\No\\App/update"}},
      {"network path not found",
       "\\\\srv\\share",
       true,
       true,
       Error("CreateFile \\\\srv\\share/update: gone", kErrorBadNetPath),
       {"update: from \\\\srv\\share/update over \\\\srv\\share, then the folder removed",
        "update folder: doesn't exist, the update would be skipped"},
       {"\\\\srv\\share/update"}},
      {"a file in the folder's place",
       "C:\\App",
       true,
       true,
       PathInfo{EntryKind::file},
       {"update: from C:\\App/update over C:\\App, then the folder removed",
        "update folder: is a file, the roll would fail: source is not a directory"},
       {"C:\\App/update"}},
      {"any other failure of the query",
       "C:\\App",
       true,
       false,
       Error("CreateFile C:\\App/update: Access denied.", kErrorAccessDenied),
       {"update: from C:\\App/update over C:\\App, the folder kept (cleanAfterUpdate is false)",
        "update folder: cannot be queried, the roll would fail: CreateFile C:\\App/update: Access "
        "denied."},
       {"C:\\App/update"}},
      {"empty base directory",
       "",
       true,
       true,
       missing,
       {"update: from update over the current directory, then the folder removed",
        "update folder: doesn't exist, the update would be skipped"},
       {"update"}},
      {"no folder query on this system",
       "C:\\App",
       true,
       true,
       std::nullopt,
       {"update: from C:\\App/update over C:\\App, then the folder removed",
        "update folder: not looked at on this system"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppConf conf;
    conf.BaseDir = c.baseDir;
    conf.Update.RollUpdate = c.roll;
    conf.Update.CleanAfterUpdate = c.clean;
    List asked;
    CheckProbes probes;
    if (c.answer) {
      probes.updateFolder = [&](const std::string& path) {
        asked.push_back(path);
        return *c.answer;
      };
    }
    const CheckReport report = checkReport(conf, probes);
    const List updateLines(report.lines.begin(), report.lines.begin() + c.lines.size());
    EXPECT_THAT(updateLines, ElementsAreArray(c.lines));
    EXPECT_EQ(report.lines.at(c.lines.size()), "program is empty") << "the next line";
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(CheckReport, ProgramVerdictDecidesTheLastLineAndWhetherNothingStarts) {
  struct Case {
    std::optional<ProgramVerdict> verdict;  // nullopt: no lookup on this system
    const char* line;
    bool startsNothing;
  } cases[] = {
      {found("C:\\jdk\\bin\\javaw.exe"), "program file: C:\\jdk\\bin\\javaw.exe", false},
      {ProgramVerdict{ProgramVerdict::Kind::NotStarted, "program javaw not found"},
       "no program would be started: program javaw not found", true},
      {ProgramVerdict{ProgramVerdict::Kind::NotLookedUp, {}},
       "program file: not looked up on this system", false},
      {std::nullopt, "program file: not looked up on this system", false},
  };
  AppConf conf;
  conf.TavoApplication.JavaExecutable = "javaw";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CheckProbes probes;
    List askedFor;
    if (c.verdict) {
      probes.program = [&](const AppConf& asked, const std::vector<JavaArgument>&) {
        askedFor.push_back(asked.TavoApplication.JavaExecutable);
        return *c.verdict;
      };
    }
    const CheckReport report = checkReport(conf, probes);
    EXPECT_EQ(report.lines.back(), c.line);
    EXPECT_EQ(report.startsNothing, c.startsNothing);
    EXPECT_EQ(askedFor, c.verdict ? List{"javaw"} : List{});
  }
}

TEST(CheckReport, ArgumentsThatNeedQuotingShowEveryCharacter) {
  AppConf conf;
  conf.BaseDir = "C:\\App\n";  // a literal block scalar keeps its line break
  conf.TavoApplication.JavaExecutable = " javaw";
  conf.TavoApplication.JvmOpts = {"-Dx=\t1"};
  conf.TavoApplication.ApplicationArguments = {"a\"b", std::string("n\0l", 3)};
  const CheckReport report = checkReport(conf, CheckProbes{});
  EXPECT_THAT(
      report.lines,
      ElementsAre("update: none (rollUpdate is false)", "program, quoted: \" javaw\"",
                  "argument 1 (jvmOpts 1), quoted: \"-Dx=\\t1\"", "argument 2: -jar",
                  "argument 3 (platformBootstrap) is empty",
                  "argument 4 (baseDir), quoted: \"C:\\\\App\\n\"",
                  "argument 5 (platformUpdateUrl) is empty",
                  "argument 6 (applicationUpdateUrl) is empty",
                  "argument 7 (applicationArguments 1): a\"b",
                  "argument 8 (applicationArguments 2), quoted: \"n\\x00l\"",
                  // The command line stands exactly as the child would get it.
                  std::string("command line: \" javaw\" \"-Dx=\t1\" -jar \"\" C:\\App\n \"\" \"\" "
                              "a\\\"b n") +
                      '\0' + "l",
                  "program file: not looked up on this system"));
}

// The user options file as the start reads it: its path expanded, what it
// gives, and each option among the arguments with its role.
TEST(CheckReport, UserOptionsFileAndItsOptions) {
  AppConf conf;
  conf.TavoApplication.JavaExecutable = "javaw";
  conf.TavoApplication.JvmOpts = {"-Xmx1g"};
  conf.TavoApplication.UserOptionsFile = "%APPDATA%\\Acme\\jvm.options";
  struct Case {
    const char* name;
    std::optional<UserOptions> read;  // nullopt: not read on this system
    List lines;                       // from the user options lines to the command line
  } cases[] = {
      {"read",
       UserOptions{UserOptions::Outcome::Read,
                   "C:\\Users\\me\\AppData\\Roaming\\Acme\\jvm.options",
                   {{3, "-Xmx4g"}},
                   ""},
       {"user options file: C:\\Users\\me\\AppData\\Roaming\\Acme\\jvm.options",
        "user options file: 1 option", "argument 1 (jvmOpts 1): -Xmx1g",
        "argument 2 (userOptionsFile line 3): -Xmx4g", "argument 3: -jar",
        "argument 4 (platformBootstrap) is empty", "argument 5 (baseDir) is empty",
        "argument 6 (platformUpdateUrl) is empty", "argument 7 (applicationUpdateUrl) is empty",
        "command line: javaw -Xmx1g -Xmx4g -jar \"\" \"\" \"\" \"\""}},
      {"missing",
       UserOptions{UserOptions::Outcome::Missing, "C:\\Users\\me\\jvm.options", {}, ""},
       {"user options file: C:\\Users\\me\\jvm.options",
        "user options file: doesn't exist, adds no option", "argument 1 (jvmOpts 1): -Xmx1g",
        "argument 2: -jar", "argument 3 (platformBootstrap) is empty",
        "argument 4 (baseDir) is empty", "argument 5 (platformUpdateUrl) is empty",
        "argument 6 (applicationUpdateUrl) is empty",
        "command line: javaw -Xmx1g -jar \"\" \"\" \"\" \"\""}},
      {"unusable",
       UserOptions{UserOptions::Outcome::Unusable,
                   "C:\\u\\jvm.options",
                   {},
                   "C:\\u\\jvm.options: line 2 is not UTF-8 text"},
       {"user options file: C:\\u\\jvm.options",
        "user options ignored: C:\\u\\jvm.options: line 2 is not UTF-8 text",
        "argument 1 (jvmOpts 1): -Xmx1g", "argument 2: -jar",
        "argument 3 (platformBootstrap) is empty", "argument 4 (baseDir) is empty",
        "argument 5 (platformUpdateUrl) is empty", "argument 6 (applicationUpdateUrl) is empty",
        "command line: javaw -Xmx1g -jar \"\" \"\" \"\" \"\""}},
      {"not read here",
       std::nullopt,
       {"user options file: %APPDATA%\\Acme\\jvm.options",
        "user options file: not read on this system", "argument 1 (jvmOpts 1): -Xmx1g",
        "argument 2: -jar", "argument 3 (platformBootstrap) is empty",
        "argument 4 (baseDir) is empty", "argument 5 (platformUpdateUrl) is empty",
        "argument 6 (applicationUpdateUrl) is empty",
        "command line: javaw -Xmx1g -jar \"\" \"\" \"\" \"\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckProbes probes;
    List planned;  // the arguments the start plan was asked about
    if (c.read) probes.userOptions = [&c](const AppConf&) { return *c.read; };
    probes.program = [&planned](const AppConf&, const std::vector<JavaArgument>& args) {
      planned = argumentTexts(args);
      return found("C:\\jdk\\javaw.exe");
    };
    const CheckReport report = checkReport(conf, probes);
    ASSERT_GE(report.lines.size(), 3u);
    EXPECT_THAT(List(report.lines.begin() + 2, report.lines.end() - 1), ElementsAreArray(c.lines));
    // The plan sees the same arguments as the lines.
    EXPECT_EQ(planned.size(), c.lines.size() - 3);
  }
}

TEST(CheckReport, ForwardedArgumentsAndABatchProgramsCommandLine) {
  AppConf conf;
  conf.TavoApplication.JavaExecutable = "C:\\App\\java.cmd";
  conf.TavoApplication.ForwardArguments = true;
  CheckProbes probes;
  probes.program = [](const AppConf&, const std::vector<JavaArgument>&) {
    return ProgramVerdict{ProgramVerdict::Kind::Found, "C:\\App\\java.cmd",
                          "cmd.exe /e:ON /v:OFF /d /c \"\"C:\\App\\java.cmd\" -jar \"\" \"\" \"\" "
                          "\"\"\"",
                          "C:\\windows\\system32\\cmd.exe"};
  };
  const CheckReport report = checkReport(conf, probes);
  EXPECT_THAT(
      List(report.lines.end() - 3, report.lines.end()),
      ElementsAre("forwarded arguments: the launcher's arguments after the configuration path, "
                  "after argument 5",
                  "command line: cmd.exe /e:ON /v:OFF /d /c \"\"C:\\App\\java.cmd\" -jar \"\" \"\" "
                  "\"\" \"\"\"",
                  "program file: C:\\App\\java.cmd, a batch program run by "
                  "C:\\windows\\system32\\cmd.exe"));
  EXPECT_FALSE(report.startsNothing);
}

TEST(DescribeValue, PlainEmptyOrQuoted) {
  struct Case {
    std::string text;
    const char* line;
  } cases[] = {
      {"C:\\Program Files\\x.exe", "v: C:\\Program Files\\x.exe"},
      {"", "v is empty"},
      {"J\xC3\xA4v\xC3\xA4 \xF0\x9F\x98\x80", "v: J\xC3\xA4v\xC3\xA4 \xF0\x9F\x98\x80"},
      {"say \"hi\"", "v: say \"hi\""},
      {"in the middle", "v: in the middle"},
      {" lead", "v, quoted: \" lead\""},
      {"trail ", "v, quoted: \"trail \""},
      {" ", "v, quoted: \" \""},
      {"tab\there", "v, quoted: \"tab\\there\""},
      {"C:\\x\r\n", "v, quoted: \"C:\\\\x\\r\\n\""},
      {"bad \xFF byte", "v, quoted: \"bad \\xff byte\""},
      {"zero\xE2\x80\x8Bwidth", "v, quoted: \"zero\\u200bwidth\""},
      {"no\xC2\xA0"
       "break",
       "v, quoted: \"no\\u00a0break\""},
  };
  for (const Case& c : cases) EXPECT_EQ(describeValue("v", c.text), c.line) << c.text;
}

}  // namespace
}  // namespace launcher
