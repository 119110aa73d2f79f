// The launch log (launcher.logFile) through the real launcher: the records
// of each line, the stamps, the folders made, the expansion of environment
// references, the rotation, a log that cannot be written, and launches that
// write one log at the same moment. Standard output and the status stay as
// without the log.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_cases.h"
#include "e2e/harness.h"
#include "platform/winerror_win.h"

namespace launcher::e2e {
namespace {

// Runs the launcher with a log configured and reads the log back from the case's folder.
// loggingConfig and loggingCase build a launch that is expected to start, and a test may then
// replace that expectation with a roll or a roll error. logHolds and keepsFile supply the
// extraCheck that looks at the files after the run, with logLines stripping the stamps so that
// only texts are compared. The last test bypasses Case and runs several launchers on one
// configuration at once.
class LogE2E : public EachLauncher {};
INSTANTIATE_EACH_LAUNCHER(LogE2E);

constexpr std::size_t kRotationSize = 1024 * 1024;

// The records of a log: each line split into its stamp's form (checked
// here) and its text.
std::vector<std::string> logLines(const std::string& bytes) {
  // Groups 1 to 6 hold the date and time, 7 and 8 the offset from UTC, and 9 the text; the
  // milliseconds are required but not captured. It is static so that the expression is compiled
  // once.
  static const std::regex record(
      "(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})\\.\\d{3}[+-](\\d{2}):(\\d{2}) (.*)");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "a record without a line break: " << bytes.substr(start);
    // The expectation above does not stop the function. Going on with npos would wrap start to 0
    // and read the log again without end.
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(start, end - start);
    std::smatch m;
    if (std::regex_match(line, m, record)) {
      EXPECT_THAT(std::stoi(m[2].str()), ::testing::AllOf(::testing::Ge(1), ::testing::Le(12)));
      EXPECT_LE(std::stoi(m[4].str()), 23);
      EXPECT_LE(std::stoi(m[7].str()), 14);
      lines.push_back(m[9].str());
    } else {
      // A line of another form fails the test and is left out of the result, while the lines after
      // it are still read.
      ADD_FAILURE() << "not a record: " << line;
    }
    start = end + 1;
  }
  return lines;
}

// Checks that the log at `rel` (under {APP}) holds exactly `lines`
// (placeholders expanded).
std::function<void(const Observed&)> logHolds(const std::string& rel,
                                              const std::vector<std::string>& lines) {
  // The path and lines are captured by copy, because the check runs after the caller's temporaries
  // are gone.
  return [rel, lines](const Observed& o) {
    const std::optional<std::string> log = readFile(o.appDir + "\\" + rel);
    ASSERT_TRUE(log.has_value()) << rel;
    std::vector<std::string> expected;
    for (const std::string& l : lines) expected.push_back(o.expand(l));
    EXPECT_EQ(logLines(*log), expected) << rel;
  };
}

// Lays out the file at `rel` (under {APP}) with `content`, and checks that
// the launch leaves it so.
void keepsFile(Case& c, const std::string& rel, const std::string& content) {
  // Replaces both the files and the extraCheck of the case, so anything set there earlier is lost.
  c.files = {{rel, content}};
  c.extraCheck = [rel, content](const Observed& o) {
    EXPECT_EQ(readFile(o.appDir + "\\" + rel), std::optional<std::string>(content)) << rel;
  };
}

std::string loggingConfig(const std::string& logFile, const std::string& more = "") {
  // more lands between two top-level keys and so must consist of whole lines, each with its line
  // break. logFile is inserted as it is, with whatever YAML quotes the caller wants.
  return "baseDir: {APP}\n" + more + "tavoApplication:\n  javaExecutable: {CHILD}\nlauncher:\n" +
         "  logFile: " + logFile + "\n";
}

Case loggingCase(const char* name, const std::string& config) {
  Case c;
  c.name = name;
  c.config = config;
  expectStarts(c);
  return c;
}

TEST_P(LogE2E, EveryLineOfTheLaunchIsOneStampedRecord) {
  std::vector<Case> cases;
  {
    Case c = loggingCase("lines, stamps and the missing folders",
                         loggingConfig("'{APP}\\logs\\deep\\launch.log'"));
    c.extraCheck = logHolds("logs\\deep\\launch.log", {"read conf {CONF}", kRunLine});
    cases.push_back(c);
  }
  {
    Case c = loggingCase("the roll's lines, the line without a break gets one",
                         loggingConfig("'{APP}\\launch.log'",
                                       "update:\n  rollUpdate: true\n  cleanAfterUpdate: true\n"));
    c.files = {{"update\\a.txt", "new"}};
    expectStarts(c, kRollAndRemovalLines);
    c.extraCheck = logHolds("launch.log", {"read conf {CONF}", "update dir at path {APP}/update",
                                           "update directory deleted {APP}/update", kRunLine});
    cases.push_back(c);
  }
  {
    Case c = loggingCase("a failed roll ends the log with its error line",
                         loggingConfig("'{APP}\\launch.log'", "update:\n  rollUpdate: true\n"));
    // b.txt in the application folder is itself a folder, because a file is laid out inside it.
    // The roll cannot write the new b.txt over it and stops with the error expected below.
    c.files = {{"update\\b.txt", "new b"}, {"b.txt\\inner", "i"}};
    expectRollError(c, "open {APP}\\b.txt: is a directory");
    c.extraCheck = logHolds("launch.log", {"read conf {CONF}", "update dir at path {APP}/update",
                                           "update roll error open {APP}\\b.txt: is a directory"});
    cases.push_back(c);
  }
  {
    Case c = loggingCase("records are appended after what the log holds",
                         loggingConfig("'{APP}\\launch.log'"));
    // The earlier record carries a valid stamp, since logLines checks it like the new ones.
    c.files = {{"launch.log", "2026-01-01T00:00:00.000+00:00 earlier\n"}};
    c.extraCheck = logHolds("launch.log", {"earlier", "read conf {CONF}", kRunLine});
    cases.push_back(c);
  }
  {
    Case c = loggingCase("environment references expanded, unknown ones kept",
                         loggingConfig("'%LOG_ROOT%\\%NO_SUCH_LOG_VAR%\\launch.log'"));
    // Only LOG_ROOT is set. The unknown reference keeps its percent signs and becomes a folder of
    // that very name.
    c.setEnv = {"LOG_ROOT={APP}\\root"};
    c.extraCheck = logHolds("root\\%NO_SUCH_LOG_VAR%\\launch.log", {"read conf {CONF}", kRunLine});
    cases.push_back(c);
  }
  {
    Case c = loggingCase("a relative log path is taken from the current folder",
                         loggingConfig("rel\\launch.log"));
    c.extraCheck = logHolds("rel\\launch.log", {"read conf {CONF}", kRunLine});
    cases.push_back(c);
  }
  {
    Case c =
        loggingCase("a log that is a folder changes nothing", loggingConfig("'{APP}\\logdir'"));
    keepsFile(c, "logdir\\keep.txt", "k");
    cases.push_back(c);
  }
  {
    Case c = loggingCase("a log beneath a file changes nothing",
                         loggingConfig("'{APP}\\file.txt\\launch.log'"));
    keepsFile(c, "file.txt", "f");
    cases.push_back(c);
  }
  {
    // The configuration names the log only once it is loaded.
    Case c;
    c.name = "a rejected configuration writes no log";
    // The open bracket makes the YAML invalid after the log path has already appeared, so reading
    // that path is not enough to create a log.
    c.config = "launcher:\n  logFile: '{APP}\\launch.log'\ntavoApplication: [\n";
    c.exitCode = 0xFFFFFFFFu;
    c.childRuns = false;
    c.extraCheck = [](const Observed& o) { EXPECT_FALSE(pathExists(o.appDir + "\\launch.log")); };
    cases.push_back(c);
  }
  runCases(cases);
}

TEST_P(LogE2E, AFullLogIsRenamedBeforeTheNextRecord) {
  // One break after 1,048,536 characters leaves the file 39 bytes short of 1 MiB. A stamp, a blank
  // and "read conf " already take 40, so the first record passes the limit whatever the path is.
  const std::string prefill = std::string(kRotationSize - 40, 'x') + "\n";
  std::vector<Case> cases;
  {
    Case c = loggingCase("under 1 MiB before the first record, over it after",
                         loggingConfig("'{APP}\\launch.log'"));
    c.files = {{"launch.log", prefill}, {"launch.log.1", "older, replaced"}};
    c.extraCheck = [prefill](const Observed& o) {
      const std::optional<std::string> old = readFile(o.appDir + "\\launch.log.1");
      ASSERT_TRUE(old.has_value());
      // The old log must have grown before the part after the prefill is cut out and read as
      // records. It holds the first record, as the size is looked at before a write and not after
      // it.
      ASSERT_GT(old->size(), prefill.size());
      EXPECT_EQ(old->substr(0, prefill.size()), prefill);
      EXPECT_EQ(logLines(old->substr(prefill.size())),
                std::vector<std::string>{o.expand("read conf {CONF}")});
      logHolds("launch.log", {kRunLine})(o);
    };
    cases.push_back(c);
  }
  {
    Case c = loggingCase("exactly 1 MiB is full", loggingConfig("'{APP}\\launch.log'"));
    // The size equals the limit before anything is written, so the file is moved away unchanged
    // and both records go to the new log.
    c.files = {{"launch.log", std::string(kRotationSize, 'y')}};
    c.extraCheck = [](const Observed& o) {
      EXPECT_EQ(readFile(o.appDir + "\\launch.log.1"),
                std::optional<std::string>(std::string(kRotationSize, 'y')));
      logHolds("launch.log", {"read conf {CONF}", kRunLine})(o);
    };
    cases.push_back(c);
  }
  runCases(cases);
}

// Launches side by side write one log: every record whole, none lost, also
// across a rotation.
TEST(LogTogetherE2E, LaunchesAtOnceNeitherInterleaveNorLoseARecord) {
  constexpr int kLaunchers = 8;
  for (const bool nearlyFull : {false, true}) {
    SCOPED_TRACE(nearlyFull ? "across a rotation" : "no rotation");
    const std::string app = freshFolder(nearlyFull ? "log together full" : "log together");
    const std::string conf = app + "\\launcher.yaml";
    const std::string log = app + "\\launch.log";
    // The program does not exist, so each launcher ends by itself after three records: the
    // configuration read, the skipped update and the run line. The 300-character option makes the
    // run record long, which gives overlapping writes more to break.
    writeFile(conf, "baseDir: " + app +
                        "\nupdate:\n  rollUpdate: true\ntavoApplication:\n"
                        "  javaExecutable: no-such-java\n  jvmOpts: [" +
                        std::string(300, 'o') + "]\nlauncher:\n  logFile: " + log + "\n");
    // Leaves 99 bytes, which the launchers' records together pass many times over. They come
    // nowhere near another full 1 MiB, so there is one rotation and the two files hold everything.
    const std::string prefill = std::string(kRotationSize - 100, 'x') + "\n";
    if (nearlyFull) writeFile(log, prefill);

    const std::vector<RunResult> runs =
        runProgramsTogether(launchersOnOneConfig(kLaunchers, conf, app));
    for (const RunResult& run : runs) {
      ASSERT_TRUE(run.started) << run.startError;
      EXPECT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitCode, 0u);
    }

    std::string records = readFile(log).value_or("");
    if (nearlyFull) {
      const std::optional<std::string> old = readFile(log + ".1");
      ASSERT_TRUE(old.has_value());
      ASSERT_EQ(old->substr(0, prefill.size()), prefill);
      // The renamed file holds the earlier records, and joining both accounts for every one.
      records = old->substr(prefill.size()) + records;
    }
    const std::vector<std::string> lines = logLines(records);
    const std::string run = "run no-such-java [" + std::string(300, 'o') + " -jar  " + app + "  ]";
    const std::string skip = "update directory " + app + "/update doesn't exist. skip update";
    // Eight launchers with three records each make 24. Together with the three counts of 8 below,
    // this leaves no room for a lost, doubled or foreign record.
    EXPECT_EQ(lines.size(), 3u * kLaunchers);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "read conf " + conf), kLaunchers);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), skip), kLaunchers);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), run), kLaunchers);
  }
}

}  // namespace
}  // namespace launcher::e2e
