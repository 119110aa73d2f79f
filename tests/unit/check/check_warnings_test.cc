#include "check/check_warnings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "config/yaml/compose.h"
#include "config/yaml/parser.h"

namespace launcher {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using List = std::vector<std::string>;

List unknownKeys(std::string_view document) {
  yaml::Parser parser(document);
  Result<yaml::NodeTree> tree = yaml::composeFirstDocument(parser);
  EXPECT_TRUE(tree) << tree.error().text;
  return tree ? unknownKeyWarnings(*tree) : List{};
}

TEST(UnknownKeyWarnings, NameTheLineTheKeyItsSectionAndTheKeyMeant) {
  struct Case {
    const char* name;
    const char* document;
    List warnings;
  } cases[] = {
      {"a misspelt key",
       "tavoApplication:\n  javaExecutible: javaw\n",
       {"warning: line 2: unknown key \"javaExecutible\" in tavoApplication is skipped; did you "
        "mean \"javaExecutable\"?"}},
      {"other capitals",
       "basedir: C:\\App\nupdate:\n  RollUpdate: true\n",
       {"warning: line 1: unknown key \"basedir\" is skipped; did you mean \"baseDir\"?",
        "warning: line 3: unknown key \"RollUpdate\" in update is skipped; did you mean "
        "\"rollUpdate\"?"}},
      {"a letter missing",
       "tavoApplication:\n  jvmOpt: [-Xmx1g]\n",
       {"warning: line 2: unknown key \"jvmOpt\" in tavoApplication is skipped; did you mean "
        "\"jvmOpts\"?"}},
      {"the new keys",
       "launcher:\n  logfile: x\nupdate:\n  deferWhileInUs: true\n",
       {"warning: line 2: unknown key \"logfile\" in launcher is skipped; did you mean "
        "\"logFile\"?",
        "warning: line 4: unknown key \"deferWhileInUs\" in update is skipped; did you mean "
        "\"deferWhileInUse\"?"}},
      {"nothing near",
       "launcher:\n  colour: red\nversion: 2\n",
       {"warning: line 2: unknown key \"colour\" in launcher is skipped",
        "warning: line 3: unknown key \"version\" is skipped"}},
      {"a key of another section",
       "javaExecutable: javaw\ntavoApplication:\n  cleanAfterUpdate: true\n",
       {"warning: line 1: unknown key \"javaExecutable\" is skipped; did you mean "
        "\"javaExecutable\" in tavoApplication?",
        "warning: line 3: unknown key \"cleanAfterUpdate\" in tavoApplication is skipped; did "
        "you mean \"cleanAfterUpdate\" in update?"}},
      {"a section key in a section",
       "update:\n  baseDir: x\n",
       {"warning: line 2: unknown key \"baseDir\" in update is skipped; did you mean \"baseDir\" "
        "at the top level?"}},
      {"the inside of an unknown key is not read",
       "extras:\n  basedir: x\n  jvmOpt: y\n",
       {"warning: line 1: unknown key \"extras\" is skipped"}},
      {"a key that needs quoting",
       "\"a\\tb\": 1\n'': 2\n",
       {"warning: line 1: unknown key \"a\\tb\" is skipped",
        "warning: line 2: unknown key \"\" is skipped"}},
      {"merged mappings count for the section they are merged into",
       "common: &c\n  javaExecutible: j\nmore: &m\n  platformBootstrp: b\n"
       "tavoApplication:\n  <<: [*c, *m]\n  jvmOpts: []\n",
       {"warning: line 1: unknown key \"common\" is skipped",
        "warning: line 2: unknown key \"javaExecutible\" in tavoApplication is skipped; did you "
        "mean \"javaExecutable\"?",
        "warning: line 3: unknown key \"more\" is skipped",
        "warning: line 4: unknown key \"platformBootstrp\" in tavoApplication is skipped; did you "
        "mean \"platformBootstrap\"?"}},
      {"a mapping reached twice is walked once",
       "update: &u\n  rollUpdte: true\n<<: {update: *u}\n",
       {"warning: line 2: unknown key \"rollUpdte\" in update is skipped; did you mean "
        "\"rollUpdate\"?"}},
      {"an aliased section",
       "x: &a {jvmOpt: [a]}\ntavoApplication: *a\n",
       {"warning: line 1: unknown key \"x\" is skipped",
        "warning: line 1: unknown key \"jvmOpt\" in tavoApplication is skipped; did you mean "
        "\"jvmOpts\"?"}},
      {"null keys are skipped, tagged texts are keys",
       "~: 1\n!!str baseDr: 2\n",
       {"warning: line 2: unknown key \"baseDr\" is skipped; did you mean \"baseDir\"?"}},
      {"every known key",
       R"(baseDir: a
update: {rollUpdate: y, cleanAfterUpdate: y, deferWhileInUse: y, restartExitCode: 3}
tavoApplication: {javaExecutable: j, jvmOpts: [], platformBootstrap: b, platformUpdateUrl: p,
  applicationUpdateUrl: u, applicationArguments: [], forwardArguments: y, userOptionsFile: f}
launcher: {failureMessage: m, supportUrl: s, logFile: l}
)",
       {}},
      {"sections that are no mappings", "update: ~\ntavoApplication: x\nlauncher: [a]\n", {}},
      {"no document", "# nothing\n", {}},
      {"a scalar document", "just text\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(unknownKeys(c.document), ElementsAreArray(c.warnings));
  }
}

TEST(KeyDistance, CountsEditsWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  } cases[] = {
      {"baseDir", "basedir", 0},
      {"jvmOpt", "jvmOpts", 1},
      {"javaExecutible", "javaExecutable", 1},
      {"", "abc", 3},
      {"abc", "", 3},
      {"kitten", "sitting", 3},
      {"UPDATE", "update", 0},
      {"updaet", "update", 2},
      {"Ä", "ä", 1},  // other letters differ in their bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(keyDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(ControlCharacterWarnings, NameTheKeyAndEachCharacterOnce) {
  AppConf conf;
  conf.BaseDir = "C:\temp\new\temp";
  conf.TavoApplication.JavaExecutable = "C:\\Java\\bin\\javaw.exe";
  conf.TavoApplication.JvmOpts = {"-Xmx1g", "-Da=\x1b[0m", "plain"};
  conf.TavoApplication.PlatformBootstrap = "C:\\A\\\x7f.jar";
  conf.TavoApplication.PlatformUpdateUrl = "https://x/\xc2\x85";   // U+0085, a C1 control
  conf.TavoApplication.ApplicationUpdateUrl = "caf\xc3\xa9 \xff";  // é and a stray byte
  conf.TavoApplication.ApplicationArguments = {"a\rb"};
  conf.TavoApplication.UserOptionsFile = "%APPDATA%\\x\v";
  conf.Launcher.FailureMessage = "Cannot start.\nCall us.\tNow.";
  conf.Launcher.SupportUrl = std::string("s\0u", 3);
  conf.Launcher.LogFile = "\nlog";
  const std::string hint =
      ": in double quotes a backslash starts an escape; write Windows paths plain or in single "
      "quotes";
  EXPECT_THAT(
      controlCharacterWarnings(conf),
      ElementsAre("warning: baseDir holds control characters (\\t \\n)" + hint,
                  "warning: tavoApplication.jvmOpts 2 holds a control character (\\x1b)" + hint,
                  "warning: tavoApplication.platformBootstrap holds a control character "
                  "(\\x7f)" +
                      hint,
                  "warning: tavoApplication.platformUpdateUrl holds a control character "
                  "(\\u0085)" +
                      hint,
                  "warning: tavoApplication.applicationArguments 1 holds a control "
                  "character (\\r)" +
                      hint,
                  "warning: tavoApplication.userOptionsFile holds a control character "
                  "(\\v)" +
                      hint,
                  "warning: launcher.failureMessage holds a control character (\\t)" + hint,
                  "warning: launcher.supportUrl holds a control character (\\x00)" + hint,
                  "warning: launcher.logFile holds a control character (\\n)" + hint));
  EXPECT_THAT(controlCharacterWarnings(AppConf{}), ElementsAre());
}

// A system of paths for the notes: each known path with its metadata and,
// for a folder, its entries; every other path does not exist.
struct FakeSystem {
  std::map<std::string, std::vector<DirEntry>> folders;
  std::map<std::string, PathInfo> files;
  std::map<std::string, std::string> env;
  std::string bytes;
  List asked;

  NoteProbes probes() {
    NoteProbes p;
    p.readBytes = [this](const std::string& path) -> Result<std::string> {
      asked.push_back("read " + path);
      return bytes;
    };
    p.pathInfo = [this](const std::string& path) -> Result<PathInfo> {
      asked.push_back("stat " + path);
      if (folders.count(path)) return PathInfo{EntryKind::folder};
      if (files.count(path)) return files[path];
      if (path == "D:\\denied") return Error("stat D:\\denied: Access is denied.", 5);
      return Error("stat " + path + ": The system cannot find the file specified.", 2);
    };
    p.list = [this](const std::string& path) -> Result<std::vector<DirEntry>> {
      asked.push_back("list " + path);
      return folders[path];
    };
    p.environment = [this](std::string_view name) -> std::optional<std::string> {
      auto it = env.find(std::string(name));
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    return p;
  }
};

TEST(CheckNotes, FilesThatALaunchNeedsAndAreNotThere) {
  struct Case {
    const char* name;
    std::string baseDir, bootstrap;
    bool roll;
    std::vector<DirEntry> update;  // entries of C:\App/update, when it exists
    bool updateExists;
    List warnings;
  } cases[] = {
      {"all there", "C:\\App", "C:\\App\\boot.jar", true, {{"a.jar", EntryKind::file}}, true, {}},
      {"an update of a folder only",
       "C:\\App",
       "C:\\App\\boot.jar",
       true,
       {{"lib", EntryKind::folder}},
       true,
       {}},
      {"no update folder", "C:\\App", "C:\\App\\boot.jar", true, {}, false, {}},
      {"an empty update folder",
       "C:\\App",
       "C:\\App\\boot.jar",
       true,
       {},
       true,
       {"warning: update folder holds neither files nor folders: C:\\App/update"}},
      {"an update folder of links only",
       "C:\\App",
       "C:\\App\\boot.jar",
       true,
       {{"elsewhere", EntryKind::link}},
       true,
       {"warning: update folder holds neither files nor folders: C:\\App/update"}},
      {"an empty update folder that is not rolled",
       "C:\\App",
       "C:\\App\\boot.jar",
       false,
       {},
       true,
       {}},
      {"no baseDir folder",
       "C:\\Gone",
       "C:\\App\\boot.jar",
       false,
       {},
       false,
       {"warning: baseDir doesn't exist: C:\\Gone"}},
      {"no bootstrap archive",
       "C:\\App",
       "C:\\App\\lib\\boot.jar",
       false,
       {},
       false,
       {"warning: platformBootstrap doesn't exist: C:\\App\\lib\\boot.jar"}},
      {"a path shown quoted",
       " C:\\App",
       "C:\\App\\boot.jar",
       false,
       {},
       false,
       {"warning: baseDir doesn't exist, quoted: \" C:\\\\App\""}},
      {"empty texts are not looked up", "", "", false, {}, false, {}},
      {"a query that fails otherwise says nothing",
       "D:\\denied",
       "D:\\denied",
       false,
       {},
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem sys;
    sys.folders["C:\\App"] = {};
    sys.files["C:\\App\\boot.jar"] = PathInfo{EntryKind::file};
    if (c.updateExists) sys.folders["C:\\App/update"] = c.update;
    AppConf conf;
    conf.BaseDir = c.baseDir;
    conf.TavoApplication.PlatformBootstrap = c.bootstrap;
    conf.Update.RollUpdate = c.roll;
    const CheckNotes notes = checkNotes("c.yaml", conf, sys.probes());
    EXPECT_THAT(notes.warnings, ElementsAreArray(c.warnings));
    EXPECT_THAT(notes.facts, ElementsAre());
  }
}

TEST(CheckNotes, TheLogFileExpandedAndTheWarningsInOrder) {
  FakeSystem sys;
  sys.env = {{"LOCALAPPDATA", "C:\\Users\\me\\AppData\\Local"}};
  sys.bytes = "basedir: x\nlauncher:\n  logFile: '%LOCALAPPDATA%\\Acme\\%UNSET%.log'\n";
  AppConf conf;
  conf.BaseDir = "C:\\Gone\t";
  conf.Launcher.LogFile = "%LOCALAPPDATA%\\Acme\\%UNSET%.log";
  const CheckNotes notes = checkNotes("C:\\c.yaml", conf, sys.probes());
  EXPECT_THAT(notes.facts,
              ElementsAre("log file: C:\\Users\\me\\AppData\\Local\\Acme\\%UNSET%.log"));
  EXPECT_THAT(notes.warnings,
              ElementsAre("warning: line 1: unknown key \"basedir\" is skipped; did you mean "
                          "\"baseDir\"?",
                          "warning: baseDir holds a control character (\\t): in double quotes a "
                          "backslash starts an escape; write Windows paths plain or in single "
                          "quotes",
                          "warning: baseDir doesn't exist, quoted: \"C:\\\\Gone\\t\""));
  EXPECT_EQ(sys.asked.front(), "read C:\\c.yaml");
}

TEST(CheckNotes, WithoutProbesOnlyWhatTheRecordShows) {
  AppConf conf;
  conf.BaseDir = "C:\\Gone";
  conf.Update.RollUpdate = true;
  conf.Launcher.LogFile = "%TEMP%\\a.log";
  const CheckNotes notes = checkNotes("c.yaml", conf, NoteProbes{});
  EXPECT_THAT(notes.facts, ElementsAre("log file: %TEMP%\\a.log"));
  EXPECT_THAT(notes.warnings, ElementsAre());
}

TEST(CheckNotes, AFileThatNoLongerReadsGivesNoKeyWarnings) {
  FakeSystem sys;
  sys.bytes = "basedir: [unclosed\n";
  const CheckNotes notes = checkNotes("c.yaml", AppConf{}, sys.probes());
  EXPECT_THAT(notes.warnings, ElementsAre());
  NoteProbes failing = sys.probes();
  failing.readBytes = [](const std::string&) -> Result<std::string> {
    return Error("open c.yaml: gone", 2);
  };
  EXPECT_THAT(checkNotes("c.yaml", AppConf{}, failing).warnings, ElementsAre());
}

}  // namespace
}  // namespace launcher
