// The native configuration check as a whole: the real launcher-check run on
// configuration files, its output and status compared byte for byte.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  std::string out, err;
  int status = -1;
};

std::string readAll(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// Runs the check with `args` in `dir`, standard output and error going to
// files there.
Outcome runCheck(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path outPath = dir / "check.out", errPath = dir / "check.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<std::string> argv = {CHECK_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  Outcome o;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, CHECK_EXE, &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return o;
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
  o.out = readAll(outPath);
  o.err = readAll(errPath);
  return o;
}

const char* const kUsage =
    "usage: launcher-check [--strict] CONF\n"
    "Reads the launcher configuration file CONF as the launcher does and writes what a launch\n"
    "would do, one fact a line, and a warning line for each likely mistake.\n"
    "Starts nothing and changes no file.\n"
    "Status: 0 when a program would be started (or the lookup is not possible on this system),\n"
    "1 when the configuration is refused or no program would be started, or with --strict\n"
    "when there is a warning, 2 for this usage.\n";

struct Case {
  const char* name;
  std::optional<std::string> config;  // written to {DIR}/c.yaml unless nullopt
  std::vector<std::string> args;      // {CONF} stands for that file's path
  std::string out;                    // {CONF} as in args, {CONF_Q} as in "in file" errors
  int status;
  std::string err = {};  // standard error
};

// The worked example of the documentation, rolling an update.
const char* const kDesk = R"(baseDir: C:\Apps\Desk
update:
  rollUpdate: true
  cleanAfterUpdate: true
tavoApplication:
  javaExecutable: C:\Program Files\Java\bin\javaw.exe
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

// What the check says about it natively.
const std::string kDeskReport =
    "read conf {CONF}\n"
    "update: from C:\\Apps\\Desk/update over C:\\Apps\\Desk, then the folder removed\n"
    "update folder: not looked at on this system\n"
    "program: C:\\Program Files\\Java\\bin\\javaw.exe\n"
    "argument 1 (jvmOpts 1): -Xmx512m\n"
    "argument 2 (jvmOpts 2): -Dapp.mode=desk\n"
    "argument 3: -jar\n"
    "argument 4 (platformBootstrap): C:\\Apps\\Desk\\boot.jar\n"
    "argument 5 (baseDir): C:\\Apps\\Desk\n"
    "argument 6 (platformUpdateUrl): file:///D:/upd/platform\n"
    "argument 7 (applicationUpdateUrl) is empty\n"
    "argument 8 (applicationArguments 1): --title\n"
    "argument 9 (applicationArguments 2): say \"hi\"\n"
    "argument 10 (applicationArguments 3): C:\\My Data\\\n"
    "command line: \"C:\\Program Files\\Java\\bin\\javaw.exe\" -Xmx512m -Dapp.mode=desk -jar "
    "C:\\Apps\\Desk\\boot.jar C:\\Apps\\Desk file:///D:/upd/platform \"\" --title \"say "
    "\\\"hi\\\"\" \"C:\\My Data\\\\\"\n"
    "program file: not looked up on this system\n";

// The program javaw and the five arguments of a configuration that names
// nothing else.
const std::string kJavawFiveArguments =
    "program: javaw\n"
    "argument 1: -jar\n"
    "argument 2 (platformBootstrap) is empty\n"
    "argument 3 (baseDir) is empty\n"
    "argument 4 (platformUpdateUrl) is empty\n"
    "argument 5 (applicationUpdateUrl) is empty\n";

const std::vector<std::string> kConf = {"{CONF}"};
const std::vector<std::string> kStrictConf = {"--strict", "{CONF}"};

const std::string kHint =
    ": in double quotes a backslash starts an escape; write Windows paths plain or in single "
    "quotes\n";

// Keys mistyped and a path in double quotes: the launcher would start
// javaw -jar with a bootstrap path of a tab and a line break.
const char* const kMistakes = R"(baseDir: C:\App
basedir: C:\Other
tavoApplication:
  javaExecutable: javaw
  javaExecutible: C:\jdk\bin\javaw.exe
  jvmOpt: [-Xmx1g]
  platformBootstrap: "C:\temp\new.jar"
)";
const std::string kMistakesReport =
    "read conf {CONF}\n"
    "update: none (rollUpdate is false)\n"
    "program: javaw\n"
    "argument 1: -jar\n"
    "argument 2 (platformBootstrap), quoted: \"C:\\temp\\new.jar\"\n"
    "argument 3 (baseDir): C:\\App\n"
    "argument 4 (platformUpdateUrl) is empty\n"
    "argument 5 (applicationUpdateUrl) is empty\n"
    "command line: javaw -jar \"C:\temp\new.jar\" C:\\App \"\" \"\"\n"
    "program file: not looked up on this system\n"
    "warning: line 2: unknown key \"basedir\" is skipped; did you mean \"baseDir\"?\n"
    "warning: line 5: unknown key \"javaExecutible\" in tavoApplication is skipped; did you mean "
    "\"javaExecutable\"?\n"
    "warning: line 6: unknown key \"jvmOpt\" in tavoApplication is skipped; did you mean "
    "\"jvmOpts\"?\n"
    "warning: tavoApplication.platformBootstrap holds control characters (\\t \\n)" +
    kHint;

// Configurations the launcher would start, and the lines that say so.
const std::string kEmptyReport =
    "update: none (rollUpdate is false)\n"
    "program is empty\n"
    "argument 1: -jar\n"
    "argument 2 (platformBootstrap) is empty\n"
    "argument 3 (baseDir) is empty\n"
    "argument 4 (platformUpdateUrl) is empty\n"
    "argument 5 (applicationUpdateUrl) is empty\n"
    "command line: \"\" -jar \"\" \"\" \"\" \"\"\n"
    "no program would be started: no program to start: javaExecutable is empty\n";

std::vector<Case> cases() {
  const std::string inFile = "read conf {CONF}\nin file \"{CONF_Q}\": yaml: ";
  return {
      {"worked example", kDesk, kConf, kDeskReport, 0},
      {"bare name, update kept, flow lists",
       "baseDir: ''\nupdate: {rollUpdate: yes}\n"
       "tavoApplication: {javaExecutable: javaw, applicationArguments: [a b]}\n",
       kConf,
       "read conf {CONF}\n"
       "update: from update over the current directory, the folder kept (cleanAfterUpdate is "
       "false)\n"
       "update folder: not looked at on this system\n" +
           kJavawFiveArguments +
           "argument 6 (applicationArguments 1): a b\n"
           "command line: javaw -jar \"\" \"\" \"\" \"\" \"a b\"\n"
           "program file: not looked up on this system\n",
       0},
      {"a literal block scalar keeps its line break",
       "tavoApplication:\n  javaExecutable: |\n    C:\\jdk\\bin\\javaw.exe\n", kConf,
       "read conf {CONF}\n"
       "update: none (rollUpdate is false)\n"
       "program, quoted: \"C:\\\\jdk\\\\bin\\\\javaw.exe\\n\"\n"
       "argument 1: -jar\n"
       "argument 2 (platformBootstrap) is empty\n"
       "argument 3 (baseDir) is empty\n"
       "argument 4 (platformUpdateUrl) is empty\n"
       "argument 5 (applicationUpdateUrl) is empty\n"
       "command line: C:\\jdk\\bin\\javaw.exe\n -jar \"\" \"\" \"\" \"\"\n"
       "program file: not looked up on this system\n"
       "warning: tavoApplication.javaExecutable holds a control character (\\n)" +
           kHint,
       0},
      // A configuration without a program loads, but nothing would start.
      {"empty file", "", kConf, "read conf {CONF}\n" + kEmptyReport, 1},
      {"comments only, relative path",
       "# nothing here\n\n",
       {"c.yaml"},
       "read conf c.yaml\n" + kEmptyReport,
       1},
      {"NUL in an argument", "tavoApplication:\n  javaExecutable: javaw\n  jvmOpts: [\"-D\\0\"]\n",
       kConf,
       "read conf {CONF}\n"
       "update: none (rollUpdate is false)\n"
       "program: javaw\n"
       "argument 1 (jvmOpts 1), quoted: \"-D\\x00\"\n"
       "argument 2: -jar\n"
       "argument 3 (platformBootstrap) is empty\n"
       "argument 4 (baseDir) is empty\n"
       "argument 5 (platformUpdateUrl) is empty\n"
       "argument 6 (applicationUpdateUrl) is empty\n"
       "command line: javaw -D" +
           std::string(1, '\0') +
           " -jar \"\" \"\" \"\" \"\"\n"
           "no program would be started: argument 1 holds a NUL character\n"
           "warning: tavoApplication.jvmOpts 1 holds a control character (\\x00)" +
           kHint,
       1},

      // Warnings: the status stays unless --strict is given before the path.
      {"mistakes warned of", kMistakes, kConf, kMistakesReport, 0},
      {"mistakes warned of, strict", kMistakes, kStrictConf, kMistakesReport, 1},
      {"nothing to warn of, strict", kDesk, kStrictConf, kDeskReport, 0},
      {"the launcher's own keys",
       "tavoApplication: {javaExecutable: javaw}\n"
       "launcher:\n"
       "  logFile: '%CHECK_TEST_LOGS%/%CHECK_TEST_UNSET%.log'\n"
       "  failureMessage: \"Acme Draw cannot start.\\nPlease call us.\"\n"
       "  supportUrl: \"https://example.com/\\t\"\n"
       "  colour: red\n",
       kStrictConf,
       "read conf {CONF}\n"
       "update: none (rollUpdate is false)\n" +
           kJavawFiveArguments +
           "command line: javaw -jar \"\" \"\" \"\" \"\"\n"
           "program file: not looked up on this system\n"
           "log file: /var/log/acme/%CHECK_TEST_UNSET%.log\n"
           "warning: line 6: unknown key \"colour\" in launcher is skipped\n"
           "warning: launcher.supportUrl holds a control character (\\t)" +
           kHint,
       1},
      {"strict, a refused configuration", "baseDir: *nowhere\n", kStrictConf,
       inFile + "unknown anchor 'nowhere' referenced\n", 1},

      // Every way a configuration is refused: the launcher's own lines.
      {"missing file", std::nullopt, kConf,
       "read conf {CONF}\nopen {CONF}: No such file or directory\n", 1},
      {"missing relative file",
       std::nullopt,
       {"nothere.yaml"},
       "read conf nothere.yaml\nopen nothere.yaml: No such file or directory\n",
       1},
      {"a folder in the file's place",
       std::nullopt,
       {"."},
       "read conf .\nread .: Is a directory\n",
       1},
      {"empty path", std::nullopt, {""}, "read conf \nopen : No such file or directory\n", 1},
      {"token problem", "tavoApplication:\n  javaExecutable: javaw\nbaseDir: \"C:\\java\"\n", kConf,
       inFile + "line 3: found unknown escape character\n", 1},
      {"structure problem", "baseDir: x\nupdate:\n  rollUpdate: true\n cleanAfterUpdate: true\n",
       kConf, inFile + "line 3: did not find expected key\n", 1},
      {"character problem", "baseDir: C:\\Caf\xC3\n", kConf,
       inFile + "invalid trailing UTF-8 octet\n", 1},
      {"incompatible version", "%YAML 1.2\n---\nbaseDir: x\n", kConf,
       inFile + "found incompatible YAML document\n", 1},
      {"value errors, in file order",
       "update: 1\ntavoApplication:\n  jvmOpts: {a: b}\n  javaExecutable: [x]\n", kConf,
       inFile + "unmarshal errors:\n"
                "  line 1: cannot unmarshal !!int `1` into UpdateSection\n"
                "  line 3: cannot unmarshal !!map into []string\n"
                "  line 4: cannot unmarshal !!seq into string\n",
       1},
      {"repeated key", "baseDir: a\nbaseDir: b\n", kConf,
       inFile + "unmarshal errors:\n  line 2: mapping key \"baseDir\" already defined at line 1\n",
       1},
      {"fatal error", "baseDir: *nowhere\n", kConf,
       inFile + "unknown anchor 'nowhere' referenced\n", 1},

      // Not exactly one argument.
      {"no argument", std::nullopt, {}, "", 2, kUsage},
      {"two arguments", "baseDir: x\n", {"{CONF}", "{CONF}"}, "", 2, kUsage},
      {"--strict after the path", "baseDir: x\n", {"{CONF}", "--strict"}, "", 2, kUsage},
      {"--strict and two paths", "baseDir: x\n", {"--strict", "{CONF}", "{CONF}"}, "", 2, kUsage},
  };
}

TEST(CheckNative, TableOfConfigurations) {
  const fs::path root = CHECK_WORK_DIR;
  // For the log file's references.
  setenv("CHECK_TEST_LOGS", "/var/log/acme", 1);
  unsetenv("CHECK_TEST_UNSET");
  std::error_code ec;
  fs::remove_all(root, ec);
  int n = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root / std::to_string(++n);
    fs::create_directories(dir);
    const std::string conf = (dir / "c.yaml").string();
    if (c.config) std::ofstream(conf, std::ios::binary) << *c.config;
    auto expand = [&](std::string text) {
      std::string confQ = conf;
      replaceAll(confQ, "\\", "\\\\");
      replaceAll(text, "{CONF_Q}", confQ);
      replaceAll(text, "{CONF}", conf);
      return text;
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    const Outcome o = runCheck(dir, args);
    EXPECT_EQ(o.out, expand(c.out));
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.status, c.status);
    if (c.config) {
      EXPECT_EQ(readAll(conf), *c.config) << "the configuration file was changed";
    }
  }
}

}  // namespace
