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

// The one composition: every argument with its role, in order, the user
// options after the configured JVM options and the forwarded arguments at
// the end (only when asked for).
TEST(ComposeJavaArguments, RolesInOrder) {
  AppConf c = deskConf();
  c.TavoApplication.ForwardArguments = true;
  const std::vector<UserOption> userOptions = {{2, "-Xmx4g"}, {5, "-Dx=a b"}};
  const std::vector<JavaArgument> args =
      composeJavaArguments(c, userOptions, {"C:\\Docs\\a b.acd", ""});
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < args.size(); ++i) {
    shown.push_back(argumentLabel(i, args[i]) + "=" + args[i].text);
  }
  EXPECT_THAT(
      shown,
      ElementsAre(
          "argument 1 (jvmOpts 1)=-Xmx512m", "argument 2 (jvmOpts 2)=-Dapp.mode=desk",
          "argument 3 (userOptionsFile line 2)=-Xmx4g",
          "argument 4 (userOptionsFile line 5)=-Dx=a b", "argument 5=-jar",
          "argument 6 (platformBootstrap)=C:\\Apps\\Desk\\boot.jar",
          "argument 7 (baseDir)=C:\\Apps\\Desk",
          "argument 8 (platformUpdateUrl)=file:///D:/upd/platform",
          "argument 9 (applicationUpdateUrl)=", "argument 10 (applicationArguments 1)=--title",
          "argument 11 (applicationArguments 2)=say \"hi\"",
          "argument 12 (applicationArguments 3)=C:\\My Data\\",
          "argument 13 (forwarded 1)=C:\\Docs\\a b.acd", "argument 14 (forwarded 2)="));
}

TEST(ComposeJavaArguments, ForwardedOnlyWhenAskedFor) {
  AppConf c;
  const std::vector<std::string> forwarded = {"doc.acd", "--x"};
  EXPECT_THAT(argumentTexts(composeJavaArguments(c, {}, forwarded)),
              ElementsAre("-jar", "", "", "", ""));
  c.TavoApplication.ForwardArguments = true;
  EXPECT_THAT(argumentTexts(composeJavaArguments(c, {}, forwarded)),
              ElementsAre("-jar", "", "", "", "", "doc.acd", "--x"));
  EXPECT_THAT(argumentTexts(composeJavaArguments(c, {}, {})), ElementsAre("-jar", "", "", "", ""));
  EXPECT_EQ(announcementLine("j", argumentTexts(composeJavaArguments(c, {}, forwarded))),
            "run j [-jar     doc.acd --x]");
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
