// Reading the launcher's environment: single variables, the lookup's
// variables, the whole block and the fold of names.
#include "start/environment_win.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/scratch_dir_win.h"

namespace launcher {
namespace {

using testing::ScopedVariable;

TEST(LookupEnvironment, VariablesAreRead) {
  {
    ScopedVariable pathExt("PATHEXT", ".EXE");
    ScopedVariable path("Path", "C:\\a;C:\\b");
    ScopedVariable noCwd("NoDefaultCurrentDirectoryInExePath", "");
    const LookupEnvironment env = lookupEnvironment();
    EXPECT_EQ(env.pathExt, ".EXE");
    EXPECT_EQ(env.path, "C:\\a;C:\\b");
    EXPECT_TRUE(env.noDefaultCurrentDirectory);  // exists, although empty
  }
  {
    ScopedVariable pathExt("PATHEXT", nullptr);
    ScopedVariable noCwd("NODEFAULTCURRENTDIRECTORYINEXEPATH", nullptr);
    const LookupEnvironment env = lookupEnvironment();
    EXPECT_EQ(env.pathExt, std::nullopt);
    EXPECT_FALSE(env.noDefaultCurrentDirectory);
  }
}

TEST(EnvironmentVariable, UnsetEmptyAndLong) {
  ScopedVariable empty("LAUNCH_TEST_EMPTY", "");
  ScopedVariable unset("LAUNCH_TEST_UNSET", nullptr);
  const std::string longValue(5000, 'v');
  ScopedVariable big("LAUNCH_TEST_LONG", longValue.c_str());
  ScopedVariable wide("LAUNCH_TEST_WIDE", "\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(environmentVariable("LAUNCH_TEST_EMPTY"), std::string());
  EXPECT_EQ(environmentVariable("launch_test_empty"), std::string());
  EXPECT_EQ(environmentVariable("LAUNCH_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(environmentVariable("LAUNCH_TEST_LONG"), longValue);
  EXPECT_EQ(environmentVariable("LAUNCH_TEST_WIDE"), "\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(EnvironmentEntries, BlockOrderAndFold) {
  ScopedVariable a("LAUNCH_TEST_ENTRY", "a=b");
  const std::vector<std::string> entries = environmentEntries();
  EXPECT_NE(std::find(entries.begin(), entries.end(), "LAUNCH_TEST_ENTRY=a=b"), entries.end());
  EXPECT_EQ(foldEnvironmentName("Path"), "PATH");
  EXPECT_EQ(foldEnvironmentName("=c:"), "=C:");
  EXPECT_EQ(foldEnvironmentName("\xc3\xa9t\xc3\xa9"), "\xc3\x89T\xc3\x89");
}

}  // namespace
}  // namespace launcher
