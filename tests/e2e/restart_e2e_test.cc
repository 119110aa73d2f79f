// update.restartExitCode through the real launcher: the application that
// ends with the code is started again by a whole new launch, which rolls in
// the update the application staged; other statuses and fast repeats end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace launcher::e2e {
namespace {

class RestartE2E : public EachLauncher {};
INSTANTIATE_EACH_LAUNCHER(RestartE2E);

std::string restartingConfig(const std::string& code, const std::string& jvmOpts = "") {
  return "baseDir: {APP}\nupdate:\n  rollUpdate: true\n  cleanAfterUpdate: true\n" +
         (code.empty() ? std::string() : "  restartExitCode: " + code + "\n") +
         "tavoApplication:\n  javaExecutable: {CHILD}\n" + jvmOpts;
}

const char* const kPass =
    "read conf {CONF}\nupdate directory {APP}/update doesn't exist. skip update\n"
    "run {CHILD} [-jar  {APP}  ]";

TEST_P(RestartE2E, TheRestartStatusLaunchesAgain) {
  std::vector<Case> cases;
  {
    // The application stages an update under another name, renames it to
    // "update" and exits with the code; the new launch rolls it in. (It read
    // the configuration before the roll: the one the update brings counts
    // from the next launch on.) Its application ends with the code again at
    // once, which ends the launch.
    Case c;
    c.name = "restart rolls in the staged update";
    c.config = restartingConfig("42");
    c.files = {{"update.partial\\launcher.yaml", restartingConfig("", "  jvmOpts: [-Dv=2]\n")},
               {"update.partial\\lib\\app.jar", "version 2"}};
    c.setEnv = {"STANDIN_RENAME={APP}\\update.partial|{APP}\\update"};
    c.childExit = "42";
    c.stdoutBytes = std::string(kPass) +
                    "read conf {CONF}\nupdate dir at path {APP}/update\n"
                    "update directory deleted {APP}/update\nrun {CHILD} [-jar  {APP}  ]";
    c.exitCode = 42;
    c.extraCheck = [](const Observed& o) {
      EXPECT_EQ(readFile(o.appDir + "\\lib\\app.jar"), std::optional<std::string>("version 2"));
      EXPECT_EQ(readFile(o.confPath), o.expand(restartingConfig("", "  jvmOpts: [-Dv=2]\n")));
    };
    cases.push_back(c);
  }
  {
    Case c;
    c.name = "another status ends";
    c.config = restartingConfig("42");
    c.childExit = "7";
    c.stdoutBytes = kPass;
    c.exitCode = 7;
    cases.push_back(c);
  }
  for (const char* code : {"42", "-1", "4294967295"}) {
    Case c;
    c.name = std::string("a fast repeat of ") + code + " ends with it";
    c.config = restartingConfig(code);
    c.childExit = code;
    c.stdoutBytes = std::string(kPass) + kPass;
    c.exitCode = static_cast<std::uint32_t>(std::stoll(code));
    cases.push_back(c);
  }
  runCases(cases);
}

}  // namespace
}  // namespace launcher::e2e
