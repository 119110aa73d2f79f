// Launches that meet over one staged update: many launchers, of both builds,
// started at the same moment, round after round. One of them rolls the update in, the
// others wait for it and find the folder gone; every one starts the
// application, and the base directory ends as a roll alone leaves it.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_cases.h"
#include "e2e/harness.h"
#include "platform/ascii.h"
#include "platform/winerror_win.h"

namespace launcher::e2e {
namespace {

constexpr int kRounds = 15;
constexpr int kLaunchers = 8;
constexpr std::uint32_t kChildStatus = 7;

// What a folder holds: relative path -> "dir" or "file:<content>".
using Tree = std::map<std::string, std::string>;

// An installed application with a staged update of a few hundred files
// over it: files that replace installed ones, new files and folders, nested
// folders, empty files and files that take several buffers to copy. Both
// trees relative to the base directory; the update's beneath "update".
struct Layout {
  Tree installed;
  Tree update;
};

void addFile(Tree& tree, const std::string& rel, const std::string& content) {
  for (std::size_t cut = rel.find('\\'); cut != std::string::npos; cut = rel.find('\\', cut + 1)) {
    tree[rel.substr(0, cut)] = "dir";
  }
  tree[rel] = "file:" + content;
}

Layout stagedLayout() {
  Layout l;
  for (int i = 0; i < 60; ++i) {
    addFile(l.installed, "lib\\old" + std::to_string(i) + ".jar", "installed " + std::to_string(i));
  }
  addFile(l.installed, "user.conf", "settings of the user");
  addFile(l.installed, "app.jar", std::string(40000, 'o'));
  addFile(l.installed, "plugins\\x\\keep.txt", "keep");
  const char* const folders[] = {"lib", "plugins\\x", "plugins\\y\\deep\\er", "res", "_meta"};
  int n = 0;
  for (const char* folder : folders) {
    for (int i = 0; i < 56; ++i, ++n) {
      const std::string data = n % 29 == 0 ? std::string(70000 + n, static_cast<char>('a' + n % 26))
                               : n % 13 == 0 ? std::string()
                                             : "content " + std::to_string(n);
      addFile(l.update, std::string(folder) + "\\f" + std::to_string(i), data);
    }
  }
  for (int i = 0; i < 60; i += 3) {
    addFile(l.update, "lib\\old" + std::to_string(i) + ".jar", "updated " + std::to_string(i));
  }
  addFile(l.update, "app.jar", std::string(40000, 'n'));
  l.update["empty"] = "dir";
  l.update["empty\\folder"] = "dir";
  return l;
}

// The base directory after a roll alone: the update merged over the
// installed tree, the update folder gone, the configuration file kept.
Tree cleanRoll(const Layout& l, const std::string& config) {
  Tree t = l.installed;
  for (const auto& [rel, what] : l.update) t[rel] = what;
  t["launcher.yaml"] = "file:" + config;
  return t;
}

std::filesystem::path fsPath(const std::string& path) { return std::filesystem::path(widen(path)); }

Tree treeOf(const std::string& dir) {
  Tree t;
  const std::filesystem::path root = fsPath(dir);
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = narrow(it->path().lexically_relative(root).wstring());
    if (it->is_directory()) {
      t[rel] = "dir";
    } else {
      t[rel] = "file:" + readFile(narrow(it->path().wstring())).value_or("<unreadable>");
    }
  }
  EXPECT_FALSE(ec) << "cannot list " << dir << ": " << ec.message();
  return t;
}

void writeTree(const std::string& dir, const Tree& tree) {
  for (const auto& [rel, what] : tree) {
    if (what == "dir") {
      std::error_code ec;
      std::filesystem::create_directories(fsPath(dir + "\\" + rel), ec);
    } else {
      writeFile(dir + "\\" + rel, what.substr(5));
    }
  }
}

// The driver's environment with the stand-in's variables of one launcher.
std::vector<std::wstring> launcherEnvironment(const std::string& record) {
  std::vector<std::wstring> env;
  for (const std::wstring& e : currentEnvironment()) {
    if (!startsWithIgnoreAsciiCase(narrow(e), "STANDIN_")) env.push_back(e);
  }
  env.push_back(widen("STANDIN_RECORD=" + record));
  env.push_back(widen("STANDIN_EXIT=" + std::to_string(kChildStatus)));
  return env;
}

TEST(RollTogetherE2E, LaunchesThatMeetRollTheUpdateInOnce) {
  const Layout layout = stagedLayout();
  ASSERT_GE(layout.update.size(), 300u);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string caseDir = freshFolder("roll together " + std::to_string(round));
    const std::string app = caseDir + "\\app";
    const std::string conf = app + "\\launcher.yaml";
    const std::string config = "baseDir: " + app +
                               "\nupdate:\n  rollUpdate: true\n  cleanAfterUpdate: true\n"
                               "tavoApplication:\n  javaExecutable: " +
                               childExe() + "\n";
    writeTree(app, layout.installed);
    writeTree(app + "\\update", layout.update);
    writeFile(conf, config);

    // Both builds of the launcher take part, so that they are seen to share
    // the lock.
    const std::vector<LauncherProgram> programs = launcherPrograms();
    std::vector<RunRequest> requests = launchersOnOneConfig(kLaunchers, conf, app);
    for (int k = 0; k < kLaunchers; ++k) {
      requests[k].environment =
          launcherEnvironment(caseDir + "\\record-" + std::to_string(k) + ".txt");
    }
    const std::vector<RunResult> runs = runProgramsTogether(requests);

    const std::string head = "read conf " + conf + "\n";
    const std::string run = "run " + childExe() + " [-jar  " + app + "  ]";
    const std::string rolled = head + "update dir at path " + app +
                               "/update\nupdate directory deleted " + app + "/update\n" + run;
    const std::string waited =
        head + "update directory " + app + "/update doesn't exist. skip update\n" + run;
    int rolls = 0;
    for (int k = 0; k < kLaunchers; ++k) {
      SCOPED_TRACE("launcher " + std::to_string(k) + " (" + programs[k % programs.size()].name +
                   ")");
      const RunResult& r = runs[k];
      ASSERT_TRUE(r.started) << r.startError;
      EXPECT_FALSE(r.timedOut);
      EXPECT_FALSE(r.pipesLeftOpen);
      EXPECT_EQ(r.exitCode, kChildStatus) << r.stdoutBytes;
      EXPECT_TRUE(r.stdoutBytes == rolled || r.stdoutBytes == waited)
          << ::testing::PrintToString(r.stdoutBytes);
      EXPECT_EQ(r.stderrBytes, "");
      if (r.stdoutBytes == rolled) ++rolls;
      const std::optional<std::string> record =
          readFile(caseDir + "\\record-" + std::to_string(k) + ".txt");
      ASSERT_TRUE(record.has_value()) << "the application did not start";
      EXPECT_TRUE(parseRecord(*record).has_value());
    }
    EXPECT_EQ(rolls, 1) << "launches that rolled the update in";
    EXPECT_FALSE(pathExists(app + "\\update"));
    EXPECT_EQ(treeOf(app), cleanRoll(layout, config));
    if (::testing::Test::HasFailure()) return;  // keep the round's folder to look at
    std::error_code ec;
    std::filesystem::remove_all(fsPath(caseDir), ec);
  }
}

}  // namespace
}  // namespace launcher::e2e
