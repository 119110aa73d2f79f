// The launch run again when the application ends with the restart status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "launcher/sequence.h"

namespace launcher {
namespace {

using List = std::vector<std::string>;

// A launch whose application ends with the next of `statuses` after running
// the next of `runMs` milliseconds on a clock of its own; each load gives
// the next of `restartCodes` (the last one again once they are used up).
struct RestartRun {
  std::deque<std::int32_t> statuses;
  std::deque<std::uint64_t> runMs;
  std::deque<std::uint32_t> restartCodes;
  std::uint64_t now = 0;
  List lines;

  std::int32_t run() {
    LaunchPhases phases{
        [this](const std::string&) -> Result<AppConf> {
          AppConf conf;
          conf.Update.RollUpdate = true;
          conf.Update.RestartExitCode = restartCodes.front();
          if (restartCodes.size() > 1) restartCodes.pop_front();
          return conf;
        },
        [](const AppConf&, const LineWriter& out) {
          out("roll\n");
          return PhaseOutcome::goOn();
        },
        [this](const AppConf&, const std::vector<std::string>&, const LineWriter& out) {
          out("run\n");
          now += runMs.empty() ? 0 : runMs.front();
          if (!runMs.empty()) runMs.pop_front();
          const std::int32_t status = statuses.front();
          statuses.pop_front();
          return status == 0 ? PhaseOutcome::goOn() : PhaseOutcome::endWith(status);
        },
    };
    return runLaunchSequence(
        {"launcher.exe", "C:\\App\\launcher.yaml"}, phases,
        [this](std::string_view l) { lines.emplace_back(l); }, [this] { return now; });
  }
};

List passes(int n) {
  List out;
  for (int i = 0; i < n; ++i)
    out.insert(out.end(), {"read conf C:\\App\\launcher.yaml\n", "roll\n", "run\n"});
  return out;
}

TEST(Restart, TheRestartStatusRunsTheWholeLaunchAgain) {
  struct Case {
    const char* name;
    std::uint32_t code;
    std::deque<std::int32_t> statuses;
    std::deque<std::uint64_t> runMs;
    int passes;
    std::int32_t status;
  };
  const Case cases[] = {
      {"not set", 0, {42}, {}, 1, 42},
      {"another status ends", 42, {7}, {}, 1, 7},
      {"0 ends", 42, {0}, {}, 1, 0},
      {"once, then another status", 42, {42, 3}, {}, 2, 3},
      {"once, then 0", 42, {42, 0}, {}, 2, 0},
      {"a fast repeat ends with the code", 42, {42, 42}, {20000, 9999}, 2, 42},
      {"a slow repeat restarts again", 42, {42, 42, 42}, {0, 10000, 10}, 3, 42},
      {"the first run may be short", 42, {42, 1}, {0, 0}, 2, 1},
      {"-1 as its 32-bit pattern", 0xFFFFFFFFu, {-1, 5}, {}, 2, 5},
      {"the highest code", 0x80000000u, {INT32_MIN, 0}, {}, 2, 0},
  };
  for (const Case& c : cases) {
    RestartRun r;
    r.statuses = c.statuses;
    r.runMs = c.runMs;
    r.restartCodes = {c.code};
    EXPECT_EQ(r.run(), c.status) << c.name;
    EXPECT_EQ(r.lines, passes(c.passes)) << c.name;
  }
}

TEST(Restart, EachPassReadsTheConfigurationAgain) {
  // The restarted launch's configuration no longer asks for restarts.
  RestartRun r;
  r.statuses = {42, 42};
  r.restartCodes = {42, 0};
  EXPECT_EQ(r.run(), 42);
  EXPECT_EQ(r.lines, passes(2));
}

TEST(Restart, StatusesThatDoNotComeFromTheApplicationNeverRestart) {
  // A failed roll ends with -1, which the restart status -1 must not match.
  RestartRun r;
  r.restartCodes = {0xFFFFFFFFu};
  LaunchPhases phases{
      [&r](const std::string&) -> Result<AppConf> {
        AppConf conf;
        conf.Update.RollUpdate = true;
        conf.Update.RestartExitCode = r.restartCodes.front();
        return conf;
      },
      [](const AppConf&, const LineWriter& out) {
        out("roll error\n");
        return PhaseOutcome::endWith(-1);
      },
      [](const AppConf&, const std::vector<std::string>&, const LineWriter&) {
        return PhaseOutcome::goOn();
      },
  };
  List lines;
  EXPECT_EQ(runLaunchSequence({"launcher.exe", "C:\\App\\launcher.yaml"}, phases,
                              [&](std::string_view l) { lines.emplace_back(l); }),
            -1);
  EXPECT_EQ(lines, (List{"read conf C:\\App\\launcher.yaml\n", "roll error\n"}));
}

}  // namespace
}  // namespace launcher
