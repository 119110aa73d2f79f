// Crash safety of the update roll: the process may be killed at any
// operation; the next launch must still end with the base directory exactly
// as a clean roll leaves it and the update folder gone. Every operation of a
// clean roll is a point where the kill happens once.
#include <gtest/gtest.h>

#include <string>

#include "config/appconf.h"
#include "support/fake_fs.h"
#include "update/update_roll.h"

namespace launcher {
namespace {

using namespace launcher::testing;

// A staged update of a few hundred files over an installed application:
// files replaced, files only in the base directory, new folders, nested
// folders, empty files and files that take several buffers to copy.
FakeFs installedWithStagedUpdate(int filesPerFolder) {
  FakeFs fs;
  for (int i = 0; i < 40; ++i) {
    fs.addFile("C:\\App\\lib\\old" + std::to_string(i) + ".jar", "installed " + std::to_string(i));
  }
  fs.addFile("C:\\App\\user.conf", "settings of the user");
  fs.addFile("C:\\App\\app.jar", std::string(50000, 'o'));
  fs.addFile("C:\\App\\plugins\\x\\keep.txt", "keep");
  const char* folders[] = {"lib", "plugins\\x", "plugins\\y\\deep\\er", "res", "Res2", "_meta"};
  int n = 0;
  for (const char* folder : folders) {
    for (int i = 0; i < filesPerFolder; ++i, ++n) {
      std::string name = std::string("C:\\App\\update\\") + folder + "\\f" + std::to_string(i);
      std::string data = n % 37 == 0   ? std::string(70000 + n, static_cast<char>('a' + n % 26))
                         : n % 11 == 0 ? std::string()
                                       : "content " + std::to_string(n);
      fs.addFile(name, data);
    }
  }
  // Some update files replace installed ones.
  for (int i = 0; i < 40; i += 3) {
    fs.addFile("C:\\App\\update\\lib\\old" + std::to_string(i) + ".jar",
               "updated " + std::to_string(i));
  }
  fs.addFile("C:\\App\\update\\app.jar", std::string(40000, 'n'));
  fs.addDir("C:\\App\\update\\empty\\folder");
  return fs;
}

AppConf rollingConf() {
  AppConf conf;
  conf.BaseDir = "C:\\App";
  conf.Update.RollUpdate = true;
  conf.Update.CleanAfterUpdate = true;
  return conf;
}

// Every interruption point means a roll and a recovery each, so the cost
// grows with the square of the tree. The optimised build takes the full
// tree of a few hundred files; the sanitizer build, many times slower per
// operation, a smaller one over the same shapes.
#ifdef NDEBUG
constexpr int kFilesPerFolder = 40;
#else
constexpr int kFilesPerFolder = 12;
#endif

TEST(UpdateCrash, EveryInterruptionPointRecoversOnTheNextLaunch) {
  const FakeFs initial = installedWithStagedUpdate(kFilesPerFolder);
  const AppConf conf = rollingConf();
  const LineWriter quiet = [](std::string_view) {};

  FakeFs clean = initial;
  FaultFs counting(clean);
  ASSERT_FALSE(runUpdateRoll(conf, quiet, counting).ends());
  const Tree expected = clean.tree("C:\\App");
  ASSERT_EQ(expected.count("update"), 0u);
  ASSERT_GT(expected.size(), 6u * kFilesPerFolder + 40u);
  const std::size_t total = counting.operations();

  for (std::size_t n = 0; n < total; ++n) {
    FakeFs fs = initial;
    {
      // The process is killed before operation n: from there on its file
      // system does nothing, so the roll leaves the disk as the kill would.
      FaultFs dying(fs);
      dying.stopBefore(n);
      const PhaseOutcome killed = runUpdateRoll(conf, quiet, dying);
      ASSERT_TRUE(dying.stopped()) << "operation " << n << " was never reached";
      ASSERT_TRUE(killed.ends()) << "the roll went on as if operation " << n << " had been done";
    }
    fs.closeAll();  // the killed process's handles go with it
    std::string lines;
    PhaseOutcome next = runUpdateRoll(
        conf, [&](std::string_view l) { lines += l; }, fs);
    ASSERT_FALSE(next.ends()) << "interrupted before operation " << n << ": " << lines;
    ASSERT_EQ(fs.tree("C:\\App"), expected) << "interrupted before operation " << n;
  }
}

}  // namespace
}  // namespace launcher
