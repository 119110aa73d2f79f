// The harness's own judgement of a run: which runs show a process that was
// never brought up (and are made again), and the job count that tells a
// child was made.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "e2e/harness.h"

namespace launcher::e2e {
namespace {

// A finished run of the launcher as the table below varies it.
Observed finishedRun(std::uint32_t status, const std::string& stdoutBytes, bool recorded,
                     std::uint32_t processes) {
  Observed o;
  o.run.started = true;
  o.run.exitCode = status;
  o.run.stdoutBytes = stdoutBytes;
  o.run.processesInJob = processes;
  if (recorded) o.child = ChildRecord{};
  return o;
}

TEST(HarnessRetry, OnlyALoaderStatusWithoutARecordIsAStartThatFailed) {
  const std::string lines = "read conf C:\\app\\launcher.yaml\nrun C:\\child.exe [-jar    ]";
  struct Row {
    const char* name;
    Observed run;
    std::optional<std::uint32_t> expectedStatus;
    bool repeated;
    bool childExpected = false;
  };
  Observed childStillRunning = finishedRun(0, lines, false, 2);
  childStillRunning.run.processesRunningAtEnd = 1;
  Observed timedOut = finishedRun(0xC0000142u, "", false, 1);
  timedOut.run.timedOut = true;
  Observed pipesOpen = finishedRun(0xC0000142u, "", false, 1);
  pipesOpen.run.pipesLeftOpen = true;
  Observed notStarted = finishedRun(0xC0000142u, "", false, 0);
  notStarted.run.started = false;
  Observed stderrOnly = finishedRun(0xC0000142u, "", false, 1);
  stderrOnly.run.stderrBytes = "boom";
  const Row rows[] = {
      {"program died in the loader, nothing written",
       finishedRun(0xC0000142u, "", false, 1),
       {},
       true},
      {"each loader status", finishedRun(0xC0000135u, "", false, 1), {}, true},
      {"child died in the loader, status passed on",
       finishedRun(0xC0000142u, lines, false, 2),
       {},
       true},
      {"child died in the loader under cmd.exe",
       finishedRun(0xC000007Bu, lines, false, 3),
       {},
       true},
      // The launcher wrote its lines, but made no process that could have
      // ended so: the status is its own.
      {"loader status with output and no child made",
       finishedRun(0xC0000142u, lines, false, 1),
       {},
       false},
      {"the child ran and chose the status", finishedRun(0xC0000142u, lines, true, 2), {}, false},
      {"the case expects that status", finishedRun(0xC0000135u, "", false, 1), 0xC0000135u, false},
      {"a crash is the program's own fault", finishedRun(0xC0000005u, "", false, 1), {}, false},
      {"status 0: the child was made and ended without its record",
       finishedRun(0, lines, false, 2),
       {},
       true,
       true},
      {"status 0 without a record, no child expected", finishedRun(0, lines, false, 2), {}, false},
      {"status 0 without a record, no child made",
       finishedRun(0, lines, false, 1),
       {},
       false,
       true},
      {"status 0, the child still running", childStillRunning, {}, false, true},
      {"status 0, nothing written", finishedRun(0, "", false, 2), {}, false, true},
      {"status 0, the child recorded", finishedRun(0, lines, true, 2), {}, false, true},
      {"status -1 without output", finishedRun(0xFFFFFFFFu, "", false, 1), {}, false},
      {"killed after the time limit", timedOut, {}, false},
      {"pipes left open", pipesOpen, {}, false},
      {"never created", notStarted, {}, false},
      {"wrote to standard error", stderrOnly, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Case c;
    c.exitCode = row.expectedStatus;
    c.childRuns = row.childExpected;
    const std::optional<std::string> why = processNotBroughtUp(c, row.run);
    EXPECT_EQ(why.has_value(), row.repeated) << why.value_or("");
  }
}

TEST(HarnessRetry, TheJobCountsTheChildThatTheLauncherMade) {
  Case c;
  c.name = "job count";
  c.config = "tavoApplication:\n  javaExecutable: {CHILD}\n";
  const Observed launched = runCase(c);
  ASSERT_TRUE(launched.child.has_value()) << describeRun(launched);
  EXPECT_EQ(launched.run.processesInJob, 2u);
  EXPECT_EQ(launched.run.processesRunningAtEnd, 0u);

  Case refused = c;
  refused.name = "job count, nothing started";
  refused.config = "tavoApplication:\n  javaExecutable: {APP}\\missing.exe\n";
  const Observed alone = runCase(refused);
  EXPECT_FALSE(alone.child.has_value());
  EXPECT_EQ(alone.run.processesInJob, 1u);
}

}  // namespace
}  // namespace launcher::e2e
