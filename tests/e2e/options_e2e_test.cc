// The launcher's further arguments forwarded to Java, and the user options
// file, under Wine: what the child receives and what the launcher writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace launcher::e2e {
namespace {

// Checks which arguments the child receives, and in what order, when options come from a user file
// or from the launcher's own command line. Each row of a table becomes a Case with its
// configuration, expected argument list and run line, and runCases carries them out. User options
// go between jvmOpts and -jar, while forwarded arguments follow the configured application
// arguments. Two tests also run {CHECK}, which prints the planned start without making it.
class OptionsE2E : public EachLauncher {};
INSTANTIATE_EACH_LAUNCHER(OptionsE2E);

TEST_P(OptionsE2E, ForwardedArgumentsArriveAsReceived) {
  struct Row {
    const char* name;
    const char* rest;  // the raw command line after the configuration path
    // Forwarded arguments are split and then quoted anew, so they are compared as values. For
    // example a""b arrives as ab, since the two quotes open and close an empty part, and "C:\My
    // Data\\" arrives with one backslash at its end. Backslashes not followed by a quote stay as
    // they are.
    std::vector<std::string> forwarded;
    const char* shown;  // the forwarded part of the run line
  } rows[] = {
      {"none", "", {}, ""},
      {"blanks", " \"a b\"  \tc ", {"a b", "c"}, " a b c"},
      {"quotes", R"( "say \"hi\"" a""b)", {"say \"hi\"", "ab"}, " say \"hi\" ab"},
      {"backslashes",
       R"( C:\dir\ "C:\My Data\\" \\server\share)",
       {"C:\\dir\\", "C:\\My Data\\", "\\\\server\\share"},
       " C:\\dir\\ C:\\My Data\\ \\\\server\\share"},
      {"empty", " \"\" x \"\"", {"", "x", ""}, "  x "},
      {"Unicode",
       " \"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\" \xE6\x97\xA5",
       {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", "\xE6\x97\xA5"},
       " \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 \xE6\x97\xA5"},
      {"a document of a file association",
       " \"{APP}\\Docs\\My Drawing.acd\"",
       {"{APP}\\Docs\\My Drawing.acd"},
       " {APP}\\Docs\\My Drawing.acd"},
  };
  // The configuration and what the child receives before the forwarded
  // arguments, with and without the flag.
  const std::string config =
      "tavoApplication:\n  javaExecutable: {CHILD}\n  applicationArguments: [--open]\n";
  const std::vector<std::string> configuredArgv = {"{CHILD}", "-jar", "", "", "", "", "--open"};
  std::vector<Case> cases;
  for (const Row& row : rows) {
    Case c;
    c.name = row.name;
    // The indented line continues the tavoApplication block that ends config.
    c.config = config + "  forwardArguments: true\n";
    c.commandLine = std::string("\"{LAUNCHER}\" \"{CONF}\"") + row.rest;
    // Each row's shown text brings its own leading blank. For the arguments "", x and "" it is two
    // blanks, x and one blank.
    c.stdoutBytes = std::string("read conf {CONF}\nrun {CHILD} [-jar     --open") + row.shown + "]";
    std::vector<std::string> argv = configuredArgv;
    argv.insert(argv.end(), row.forwarded.begin(), row.forwarded.end());
    c.childArgv = argv;
    c.exitCode = 0;
    cases.push_back(c);
  }
  // Without the flag the further arguments stay ignored.
  Case off = cases[1];
  // Copied from the second row, "blanks", so its position in rows matters. The command line still
  // carries the further arguments, and only the flag and the expectations differ.
  off.name = "blanks, not forwarded";
  off.config = config;
  off.stdoutBytes = "read conf {CONF}\nrun {CHILD} [-jar     --open]";
  off.childArgv = configuredArgv;
  cases.push_back(off);
  runCases(cases);
}

TEST_P(OptionsE2E, UserOptionsFile) {
  struct Row {
    const char* name;
    // A path with a further part below jvm.options turns that name into a folder, which is how the
    // unreadable case is made. A missing file is passed over silently, but an unreadable one is
    // reported.
    std::vector<std::pair<std::string, std::string>> files;
    // Blanks are cut only at the ends of a line, so the two inside "Acme  Draw" stay. One line
    // that is not UTF-8 discards the whole file: the valid -Xmx4g before it is not passed on
    // either.
    std::vector<std::string> options;  // what the child receives after -Xmx1g
    const char* line;                  // the line before the run line
  } rows[] = {
      {"missing", {}, {}, ""},
      {"empty", {{"opts\\jvm.options", ""}}, {}, ""},
      {"comments and blank lines",
       {{"opts\\jvm.options", "# memory\n\n  # more\n-Xmx4g\n#-Xmx8g\n"}},
       {"-Xmx4g"},
       ""},
      {"blanks at both ends",
       {{"opts\\jvm.options", " \t-Dtitle=Acme  Draw \t\n-Xss2m"}},
       {"-Dtitle=Acme  Draw", "-Xss2m"},
       ""},
      {"CR LF", {{"opts\\jvm.options", "-Xmx4g\r\n-Da=b\r\n"}}, {"-Xmx4g", "-Da=b"}, ""},
      {"byte-order mark", {{"opts\\jvm.options", "\xEF\xBB\xBF-Xmx4g\r\n"}}, {"-Xmx4g"}, ""},
      {"not UTF-8",
       {{"opts\\jvm.options", "-Xmx4g\n-Duser=J\xFCrgen\n"}},
       {},
       "user options ignored: {APP}\\opts\\jvm.options: line 2 is not UTF-8 text\n"},
      {"unreadable: a folder",
       {{"opts\\jvm.options\\x", ""}},
       {},
       "user options ignored: open {APP}\\opts\\jvm.options: {MSG}\n"},
  };
  std::vector<Case> cases;
  for (const Row& row : rows) {
    Case c;
    c.name = row.name;
    c.config =
        "tavoApplication:\n  javaExecutable: {CHILD}\n  jvmOpts: [-Xmx1g]\n"
        "  userOptionsFile: '%ACME_OPTIONS%\\jvm.options'\n";
    c.setEnv = {"ACME_OPTIONS={APP}\\opts"};
    c.files = row.files;
    std::vector<std::string> argv = {"{CHILD}", "-Xmx1g"};
    argv.insert(argv.end(), row.options.begin(), row.options.end());
    std::string shown;
    // Each option brings its leading blank, so a row without options adds nothing to the run line.
    for (const std::string& o : row.options) shown += " " + o;
    argv.insert(argv.end(), {"-jar", "", "", "", ""});
    c.childArgv = argv;
    c.stdoutBytes =
        std::string("read conf {CONF}\n") + row.line + "run {CHILD} [-Xmx1g" + shown + " -jar    ]";
    c.exitCode = 0;
    cases.push_back(c);
  }
  runCases(cases);
}

// Windows refuses a command line over 32,766 UTF-16 units and Wine would
// cut it short: the start plan refuses it, so nothing starts (status 0),
// and launcher-check says why with status 1.
TEST_P(OptionsE2E, CommandLineTooLongStartsNothing) {
  Case c;
  c.name = "command line too long";
  // The option alone has 32,764 characters. The blank before it, -jar and the four quoted empty
  // arguments add 18, which passes the limit even before the program path is counted.
  c.config =
      "tavoApplication:\n  javaExecutable: {CHILD}\n  jvmOpts: [-Dx=" + std::string(32760, 'x') +
      "]\n";
  c.childRuns = false;
  c.exitCode = 0;
  c.startFailure = "command line too long: {MSG} characters, at most 32,766";
  std::vector<Case> cases = {c};
  c.name = "command line too long, checked";
  c.program = "{CHECK}";
  // The check prints its reason on standard output, where extraCheck looks for it, so the
  // launcher's failure expectation is removed.
  c.startFailure.reset();
  c.exitCode = 1;
  c.extraCheck = [](const Observed& o) {
    const std::string& out = o.run.stdoutBytes;
    // The output repeats the very long option, so a failure message shows only its last 200
    // characters.
    const std::string tail = out.substr(out.size() > 200 ? out.size() - 200 : 0);
    const std::string last = "\nno program would be started: command line too long: ";
    EXPECT_NE(out.find(last), std::string::npos) << tail;
    const std::string end = " characters, at most 32,766\n";
    // The size is tested first because the subtraction would wrap around for a shorter output and
    // compare would throw.
    EXPECT_TRUE(out.size() > end.size() &&
                out.compare(out.size() - end.size(), end.size(), end) == 0)
        << tail;
  };
  cases.push_back(c);
  runCases(cases);
}

// launcher-check shows the expanded file and each user option with its role.
TEST(OptionsCheckE2E, TheCheckShowsTheUserOptions) {
  Case c;
  c.name = "user options in the check";
  c.program = "{CHECK}";
  c.config =
      "tavoApplication:\n  javaExecutable: {CHILD}\n  userOptionsFile: "
      "'%ACME_OPTIONS%\\jvm.options'\n"
      "  forwardArguments: true\n";
  c.setEnv = {"ACME_OPTIONS={APP}\\opts"};
  c.files = {{"opts\\jvm.options", "# memory\n-Xmx4g\n"}};
  c.childRuns = false;
  c.exitCode = 0;
  c.stdoutBytes =
      "read conf {CONF}\n"
      "update: none (rollUpdate is false)\n"
      "program: {CHILD}\n"
      "user options file: {APP}\\opts\\jvm.options\n"
      "user options file: 1 option\n"
      "argument 1 (userOptionsFile line 2): -Xmx4g\n"
      "argument 2: -jar\n"
      "argument 3 (platformBootstrap) is empty\n"
      "argument 4 (baseDir) is empty\n"
      "argument 5 (platformUpdateUrl) is empty\n"
      "argument 6 (applicationUpdateUrl) is empty\n"
      "forwarded arguments: the launcher's arguments after the configuration path, after "
      "argument 6\n"
      "command line: {CHILD} -Xmx4g -jar \"\" \"\" \"\" \"\"\n"
      "program file: {CHILD}\n";
  runCases({c});
}

}  // namespace
}  // namespace launcher::e2e
