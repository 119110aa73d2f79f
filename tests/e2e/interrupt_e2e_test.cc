// Ctrl+C on the console while the console launcher waits for the
// application: the application gets it and decides, and the launcher stays
// to pass the application's exit status on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace launcher::e2e {
namespace {

TEST(InterruptE2E, TheApplicationDecidesAndTheLauncherPassesItsStatusOn) {
  struct Row {
    const char* name;
    const char* onInterrupt;  // the application's decision
    const char* sleepMs;      // how long it runs when it goes on
    std::uint32_t status;
  } rows[] = {
      {"the application ends on Ctrl+C", "exit 42", "30000", 42},
      {"with all 32 bits of its status", "exit 0x80000001", "30000", 0x80000001u},
      {"the application goes on after Ctrl+C and ends later", "go on", "1500", 5},
  };
  const std::string console = launcherPrograms().at(1).path;
  std::vector<Case> cases;
  for (const Row& row : rows) {
    Case c;
    c.name = row.name;
    c.program = interruptDriverExe();
    c.commandLine =
        "\"" + interruptDriverExe() + "\" \"{APP}\\ready\" \"" + console + "\" \"{CONF}\"";
    c.config = "tavoApplication:\n  javaExecutable: {CHILD}\n";
    c.setEnv = {std::string("STANDIN_ON_INTERRUPT=") + row.onInterrupt,
                "STANDIN_INTERRUPT_LOG={APP}\\interrupts.txt", "STANDIN_READY={APP}\\ready",
                std::string("STANDIN_SLEEP_MS=") + row.sleepMs};
    c.childExit = "5";
    c.stdoutBytes = "read conf {CONF}\nrun {CHILD} [-jar    ]";
    c.exitCode = row.status;
    c.childRuns = true;
    c.extraCheck = [](const Observed& o) {
      EXPECT_EQ(readFile(o.appDir + "\\interrupts.txt"), std::optional<std::string>("ctrl-c\n"))
          << "what the application received";
    };
    cases.push_back(c);
  }
  runCases(cases);
}

}  // namespace
}  // namespace launcher::e2e
