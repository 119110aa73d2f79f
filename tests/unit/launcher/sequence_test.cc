#include "launcher/sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace launcher {
namespace {

using ::testing::ElementsAre;
using List = std::vector<std::string>;

// Records every line and every phase call of one run, in order.
class SequenceRun {
 public:
  Result<AppConf> conf = AppConf{};
  PhaseOutcome rollOutcome = PhaseOutcome::goOn();
  PhaseOutcome startOutcome = PhaseOutcome::goOn();

  List lines;                            // what was written
  List events;                           // which phases ran, with what
  std::optional<LaunchFailure> failure;  // what the sequence reported
  bool report = true;                    // whether it is asked to report

  std::int32_t run(const List& argv) {
    LaunchPhases phases{
        [this](const std::string& path) {
          events.push_back("readConf " + path);
          return conf;
        },
        [this](const AppConf& c, const LineWriter& out) {
          events.push_back("roll " + c.BaseDir);
          out("roll line\n");
          return rollOutcome;
        },
        [this](const AppConf& c, const LineWriter& out) {
          events.push_back("start " + c.TavoApplication.JavaExecutable);
          out("run line");
          return startOutcome;
        },
    };
    return runLaunchSequence(
        argv, phases, [this](std::string_view l) { lines.emplace_back(l); },
        report ? &failure : nullptr);
  }
};

AppConf confWith(bool roll) {
  AppConf c;
  c.BaseDir = "C:\\App";
  c.Update.RollUpdate = roll;
  c.TavoApplication.JavaExecutable = "javaw";
  return c;
}

TEST(LaunchSequence, FailedLoadWritesTheErrorAndEndsWithMinusOne) {
  SequenceRun r;
  r.conf = Error("CreateFile C:\\App\\missing.yaml: The system cannot find the file specified.", 2);
  EXPECT_EQ(r.run({"launcher.exe", "C:\\App\\missing.yaml"}), -1);
  EXPECT_THAT(
      r.lines,
      ElementsAre(
          "read conf C:\\App\\missing.yaml\n",
          "CreateFile C:\\App\\missing.yaml: The system cannot find the file specified.\n"));
  EXPECT_THAT(r.events, ElementsAre("readConf C:\\App\\missing.yaml"));
}

TEST(LaunchSequence, PhasesRunInOrderAndTheStatusFollowsTheirOutcome) {
  struct Case {
    const char* name;
    bool roll;
    PhaseOutcome rollOutcome;
    PhaseOutcome startOutcome;
    std::int32_t status;
    List events;
  } cases[] = {
      {"no roll, child ended 0",
       false,
       PhaseOutcome::goOn(),
       PhaseOutcome::goOn(),
       0,
       {"readConf c.yaml", "start javaw"}},
      {"roll, child ended 0",
       true,
       PhaseOutcome::goOn(),
       PhaseOutcome::goOn(),
       0,
       {"readConf c.yaml", "roll C:\\App", "start javaw"}},
      {"roll failed",
       true,
       PhaseOutcome::endWith(-1),
       PhaseOutcome::goOn(),
       -1,
       {"readConf c.yaml", "roll C:\\App"}},
      {"child ended 3",
       false,
       PhaseOutcome::goOn(),
       PhaseOutcome::endWith(3),
       3,
       {"readConf c.yaml", "start javaw"}},
      {"child ended 0x80000000",
       true,
       PhaseOutcome::goOn(),
       PhaseOutcome::endWith(static_cast<std::int32_t>(0x80000000u)),
       static_cast<std::int32_t>(0x80000000u),
       {"readConf c.yaml", "roll C:\\App", "start javaw"}},
  };
  for (const Case& c : cases) {
    SequenceRun r;
    r.conf = confWith(c.roll);
    r.rollOutcome = c.rollOutcome;
    r.startOutcome = c.startOutcome;
    EXPECT_EQ(r.run({"launcher.exe", "c.yaml"}), c.status) << c.name;
    EXPECT_EQ(r.events, c.events) << c.name;
    ASSERT_FALSE(r.lines.empty()) << c.name;
    EXPECT_EQ(r.lines.front(), "read conf c.yaml\n") << c.name;
  }
}

TEST(LaunchSequence, LinesComeInOrderFromTheSamePhases) {
  SequenceRun r;
  r.conf = confWith(true);
  EXPECT_EQ(r.run({"launcher.exe", "c.yaml"}), 0);
  EXPECT_THAT(r.lines, ElementsAre("read conf c.yaml\n", "roll line\n", "run line"));
}

TEST(LaunchSequence, ConfigurationPathIsTakenUnchangedAndLaterArgumentsIgnored) {
  for (const List& argv : {List{"l", " C:\\My Dir\\%APPDATA%\\c.yaml "},
                           List{"l", " C:\\My Dir\\%APPDATA%\\c.yaml ", "more", "", "args"}}) {
    SequenceRun r;
    r.conf = confWith(false);
    EXPECT_EQ(r.run(argv), 0);
    EXPECT_THAT(r.events, ElementsAre("readConf  C:\\My Dir\\%APPDATA%\\c.yaml ", "start javaw"));
    EXPECT_EQ(r.lines.front(), "read conf  C:\\My Dir\\%APPDATA%\\c.yaml \n");
  }
}

TEST(LaunchSequence, EmptyConfigurationPathIsStillLoaded) {
  SequenceRun r;
  r.conf = Error("CreateFile : The system cannot find the path specified.", 3);
  EXPECT_EQ(r.run({"launcher.exe", ""}), -1);
  EXPECT_THAT(r.lines, ElementsAre("read conf \n",
                                   "CreateFile : The system cannot find the path specified.\n"));
  EXPECT_THAT(r.events, ElementsAre("readConf "));
}

TEST(LaunchSequence, MissingConfigurationPathEndsWithMinusOne) {
  for (const List& argv : {List{"launcher.exe"}, List{}}) {
    SequenceRun r;
    r.conf = confWith(true);
    EXPECT_EQ(r.run(argv), -1);
    EXPECT_THAT(r.lines,
                ElementsAre("read conf \n",
                            "no configuration file given: the first argument must be the path of "
                            "the configuration file\n"));
    EXPECT_THAT(r.events, ElementsAre());
  }
}

TEST(LaunchSequence, ReportsWhyTheApplicationWasNotReached) {
  AppConf vendor = confWith(true);
  vendor.Launcher.FailureMessage = "Call the help desk.";
  vendor.Launcher.SupportUrl = "https://help.example.com/";
  struct Case {
    const char* name;
    List argv;
    Result<AppConf> conf;
    PhaseOutcome rollOutcome;
    PhaseOutcome startOutcome;
    std::int32_t status;
    bool reported;
    bool settingsRead;
    std::string detail;
  } cases[] = {
      {"no configuration path",
       {"l"},
       vendor,
       PhaseOutcome::goOn(),
       PhaseOutcome::goOn(),
       -1,
       true,
       false,
       kNoConfigurationText},
      {"configuration rejected",
       {"l", "c.yaml"},
       Error("in file \"c.yaml\": yaml: bad\n  x"),
       PhaseOutcome::goOn(),
       PhaseOutcome::goOn(),
       -1,
       true,
       false,
       "in file \"c.yaml\": yaml: bad\n  x"},
      {"roll failed",
       {"l", "c.yaml"},
       vendor,
       PhaseOutcome::failWith(-1, "update roll error e"),
       PhaseOutcome::goOn(),
       -1,
       true,
       true,
       "update roll error e"},
      {"start failed",
       {"l", "c.yaml"},
       vendor,
       PhaseOutcome::goOn(),
       PhaseOutcome::goOnFailed("program javaw not found"),
       0,
       true,
       true,
       "program javaw not found"},
      {"roll went on, child ended 0",
       {"l", "c.yaml"},
       vendor,
       PhaseOutcome::goOn(),
       PhaseOutcome::goOn(),
       0,
       false,
       false,
       ""},
      {"child ended 5",
       {"l", "c.yaml"},
       vendor,
       PhaseOutcome::goOn(),
       PhaseOutcome::endWith(5),
       5,
       false,
       false,
       ""},
  };
  for (const Case& c : cases) {
    SequenceRun r;
    r.conf = c.conf;
    r.rollOutcome = c.rollOutcome;
    r.startOutcome = c.startOutcome;
    SequenceRun plain = r;
    plain.report = false;
    EXPECT_EQ(r.run(c.argv), c.status) << c.name;
    ASSERT_EQ(r.failure.has_value(), c.reported) << c.name;
    // Reporting changes nothing the launch writes or does.
    EXPECT_EQ(plain.run(c.argv), c.status) << c.name;
    EXPECT_EQ(plain.lines, r.lines) << c.name;
    EXPECT_EQ(plain.events, r.events) << c.name;
    if (!c.reported) continue;
    EXPECT_EQ(r.failure->detail, c.detail) << c.name;
    ASSERT_EQ(r.failure->settings.has_value(), c.settingsRead) << c.name;
    if (c.settingsRead) {
      EXPECT_EQ(r.failure->settings->FailureMessage, "Call the help desk.") << c.name;
      EXPECT_EQ(r.failure->settings->SupportUrl, "https://help.example.com/") << c.name;
    }
  }
}

}  // namespace
}  // namespace launcher
