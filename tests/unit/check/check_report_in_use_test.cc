// The check's report of files in use, update.deferWhileInUse and
// update.restartExitCode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_report.h"
#include "platform/error_codes.h"
#include "support/fake_fs.h"

namespace launcher {
namespace {

using ::testing::ElementsAreArray;
using List = std::vector<std::string>;

constexpr const char* kSharingText =
    "The process cannot access the file because it is being used by another process.";

// The report's lines up to the program line: what it says about the update
// and the restart.
List beforeProgram(const CheckReport& report) {
  List out;
  for (const std::string& line : report.lines) {
    if (line.rfind("program", 0) == 0) break;
    out.push_back(line);
  }
  return out;
}

AppConf rolling(bool defer) {
  AppConf conf;
  conf.BaseDir = "C:\\App";
  conf.Update.RollUpdate = true;
  conf.Update.DeferWhileInUse = defer;
  return conf;
}

TEST(CheckReportInUse, FilesInUseNowAndWhatTheRollWouldDo) {
  testing::FakeFs fs;
  fs.addFile("C:\\App\\lib\\a.jar", "old");
  fs.addFile("C:\\App\\lib\\b.jar", "old");
  fs.addFile("C:\\App\\update\\lib\\a.jar", "new");
  fs.addFile("C:\\App\\update\\lib\\b.jar", "new");
  fs.holdOpen("C:\\App\\lib\\b.jar");
  CheckProbes probes;
  probes.updateFolder = [&fs](const std::string& path) { return fs.stat(path); };
  probes.filesInUse = [&fs](const std::string& updateDir, const std::string& baseDir) {
    return destinationFilesInUse(fs, updateDir, baseDir);
  };
  const std::string inUse = std::string("update file in use: C:\\App\\lib\\b.jar: ") + kSharingText;
  EXPECT_THAT(beforeProgram(checkReport(rolling(false), probes)),
              ElementsAreArray(List{
                  "update: from C:\\App/update over C:\\App, the folder kept (cleanAfterUpdate is "
                  "false)",
                  "update folder: exists, would be rolled in", inUse,
                  "update files in use: the roll would fail at the first of them"}));
  EXPECT_THAT(beforeProgram(checkReport(rolling(true), probes)),
              ElementsAreArray(List{
                  "update: from C:\\App/update over C:\\App, the folder kept (cleanAfterUpdate is "
                  "false)",
                  "update: left for a later start while a file it replaces is in use "
                  "(deferWhileInUse)",
                  "update folder: exists, would be rolled in", inUse,
                  "update files in use: the update would be left for a later start"}));
  EXPECT_EQ(fs.fileData("C:\\App\\lib\\a.jar"), "old");
  EXPECT_EQ(fs.openCount(), 0u);

  fs.closeAll();
  testing::FakeFs quiet;
  quiet.addFile("C:\\App\\update\\lib\\a.jar", "new");
  probes.updateFolder = [&quiet](const std::string& path) { return quiet.stat(path); };
  probes.filesInUse = [&quiet](const std::string& updateDir, const std::string& baseDir) {
    return destinationFilesInUse(quiet, updateDir, baseDir);
  };
  EXPECT_EQ(beforeProgram(checkReport(rolling(false), probes)).back(),
            "update folder: exists, would be rolled in");
}

TEST(CheckReportInUse, RestartStatusAsTheLauncherComparesIt) {
  struct Case {
    std::uint32_t code;
    const char* line;  // nullptr: no line
  };
  const Case cases[] = {
      {0, nullptr},
      {42, "restart: when Java ends with status 42, the whole launch runs again (restartExitCode)"},
      {0xFFFFFFFFu,
       "restart: when Java ends with status 4294967295 (-1), the whole launch runs "
       "again (restartExitCode)"},
      {0x80000000u,
       "restart: when Java ends with status 2147483648 (-2147483648), the whole "
       "launch runs again (restartExitCode)"},
  };
  for (const Case& c : cases) {
    AppConf conf;
    conf.Update.RestartExitCode = c.code;
    const List lines = beforeProgram(checkReport(conf, CheckProbes{}));
    if (c.line) {
      EXPECT_THAT(lines, ElementsAreArray(List{"update: none (rollUpdate is false)", c.line}));
    } else {
      EXPECT_THAT(lines, ElementsAreArray(List{"update: none (rollUpdate is false)"}));
    }
  }
}

}  // namespace
}  // namespace launcher
