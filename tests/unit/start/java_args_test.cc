#include "start/java_args.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "start/quote_command_line.h"
#include "unit/start/desk_conf.h"

namespace launcher {
namespace {

using testing::deskConf;
using ::testing::ElementsAre;

TEST(JavaArguments, ExampleHasTenElementsInOrder) {
  EXPECT_THAT(javaArguments(deskConf()),
              ElementsAre("-Xmx512m", "-Dapp.mode=desk", "-jar", "C:\\Apps\\Desk\\boot.jar",
                          "C:\\Apps\\Desk", "file:///D:/upd/platform", "", "--title", "say \"hi\"",
                          "C:\\My Data\\"));
}

TEST(JavaArguments, FiveMiddleElementsAlwaysPresent) {
  AppConf c;
  EXPECT_THAT(javaArguments(c), ElementsAre("-jar", "", "", "", ""));
  c.TavoApplication.PlatformUpdateUrl.push_back('u');
  c.TavoApplication.ApplicationUpdateUrl.push_back('v');
  c.BaseDir.push_back('b');
  EXPECT_THAT(javaArguments(c), ElementsAre("-jar", "", "b", "u", "v"));
}

TEST(JavaArguments, TextsAreTakenUnchanged) {
  AppConf c;
  c.TavoApplication.JvmOpts = {" -Xmx1g ", "", "-Dx=%PATH%", "a b", "-Xmx1g", "-Xmx1g"};
  c.TavoApplication.ApplicationArguments = {"", "\t"};
  EXPECT_THAT(javaArguments(c), ElementsAre(" -Xmx1g ", "", "-Dx=%PATH%", "a b", "-Xmx1g", "-Xmx1g",
                                            "-jar", "", "", "", "", "", "\t"));
}

TEST(Announcement, Format) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {"javaw", {}, "run javaw []"},
      {"javaw", {"a"}, "run javaw [a]"},
      {"", {"-jar", "", "", "", ""}, "run  [-jar    ]"},
      {"C:\\Program Files\\j.exe", {"a b", "c"}, "run C:\\Program Files\\j.exe [a b c]"},
      {"j", {"say \"hi\"", "x\\"}, "run j [say \"hi\" x\\]"},
  };
  for (const Case& c : cases) EXPECT_EQ(announcementLine(c.program, c.args), c.line);
}

TEST(Announcement, ExampleLine) {
  const AppConf c = deskConf();
  EXPECT_EQ(announcementLine(c.TavoApplication.JavaExecutable, javaArguments(c)),
            "run C:\\Program Files\\Java\\bin\\javaw.exe [-Xmx512m -Dapp.mode=desk -jar "
            "C:\\Apps\\Desk\\boot.jar C:\\Apps\\Desk file:///D:/upd/platform  --title say \"hi\" "
            "C:\\My Data\\]");
}

TEST(CommandLine, ExampleLine) {
  const AppConf c = deskConf();
  EXPECT_EQ(quoteCommandLine(c.TavoApplication.JavaExecutable, javaArguments(c)),
            "\"C:\\Program Files\\Java\\bin\\javaw.exe\" -Xmx512m -Dapp.mode=desk -jar "
            "C:\\Apps\\Desk\\boot.jar C:\\Apps\\Desk file:///D:/upd/platform \"\" --title "
            "\"say \\\"hi\\\"\" \"C:\\My Data\\\\\"");
}

TEST(CommandLine, AllFieldsEmpty) {
  EXPECT_EQ(quoteCommandLine("java", javaArguments(AppConf{})), "java -jar \"\" \"\" \"\" \"\"");
  EXPECT_EQ(quoteCommandLine("", {}), "\"\"");
}

}  // namespace
}  // namespace launcher
