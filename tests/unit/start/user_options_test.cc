#include "start/user_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "platform/error_codes.h"
#include "support/result_matchers.h"

namespace launcher {
namespace {

using ::testing::ElementsAre;
using Outcome = UserOptions::Outcome;

// "line:text" for each option, or the error.
std::vector<std::string> parsed(std::string_view content) {
  const Result<std::vector<UserOption>> options = parseUserOptions(content);
  if (!options) return {"error: " + options.error().text};
  std::vector<std::string> shown;
  for (const UserOption& o : *options) shown.push_back(std::to_string(o.line) + ":" + o.text);
  return shown;
}

TEST(ParseUserOptions, LinesTrimmedCommentsAndEmptyLinesSkipped) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> want;
  } cases[] = {
      {"empty file", "", {}},
      {"one option without a line end", "-Xmx4g", {"1:-Xmx4g"}},
      {"LF", "-Xmx4g\n-Da=b\n", {"1:-Xmx4g", "2:-Da=b"}},
      {"CR LF", "-Xmx4g\r\n-Da=b\r\n", {"1:-Xmx4g", "2:-Da=b"}},
      {"byte-order mark", "\xEF\xBB\xBF-Xmx4g\r\n", {"1:-Xmx4g"}},
      {"byte-order mark only", "\xEF\xBB\xBF", {}},
      {"a byte-order mark later is text",
       "-Xmx4g\n\xEF\xBB\xBF-Da\n",
       {"1:-Xmx4g", "2:\xEF\xBB\xBF-Da"}},
      {"blanks at both ends, inner blanks kept",
       " \t-Dtitle=Acme  Draw \t\r\n",
       {"1:-Dtitle=Acme  Draw"}},
      {"comments and blank lines",
       "# memory\n\n   \n  # indented comment\n-Xmx4g\n#-Xmx8g\n",
       {"5:-Xmx4g"}},
      {"a # inside an option", "-Dx=a#b\n", {"1:-Dx=a#b"}},
      {"UTF-8 text",
       "-Duser.name=J\xC3\xBCrgen \xF0\x9F\x98\x80\n",
       {"1:-Duser.name=J\xC3\xBCrgen \xF0\x9F\x98\x80"}},
      {"lines without options in between count", "\n\n-Xss2m", {"3:-Xss2m"}},
      {"not UTF-8", "-Xmx4g\n-Dx=\xE9t\xE9\n", {"error: line 2 is not UTF-8 text"}},
      {"not UTF-8 in a comment", "# \xFF\n-Xmx4g\n", {"error: line 1 is not UTF-8 text"}},
      {"UTF-16 file", std::string("\xFF\xFE-\0X\0", 6), {"error: line 1 is not UTF-8 text"}},
      {"encoded surrogate", "-Dx=\xED\xA0\x80\n", {"error: line 1 is not UTF-8 text"}},
      {"NUL in an option",
       std::string("-Xmx4g\n-D\0x\n", 12),
       {"error: line 2 holds a NUL character"}},
      {"NUL in a comment", std::string("#\0\n-Xmx4g\n", 10), {"2:-Xmx4g"}},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.content), c.want) << c.name;
}

// A reader over a map of files; any other path is missing. "denied" paths
// fail as a file that exists but cannot be opened.
struct FakeReader {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;

  FileReader reader() {
    return [this](const std::string& path) -> Result<std::string> {
      asked.push_back(path);
      if (path.find("denied") != std::string::npos) {
        return pathError("open", path, Error("Access is denied.", kErrorAccessDenied));
      }
      const auto it = files.find(path);
      if (it == files.end()) {
        return pathError("open", path,
                         Error("The system cannot find the file specified.", kErrorFileNotFound));
      }
      return it->second;
    };
  }
};

std::optional<std::string> appData(std::string_view name) {
  if (name == "APPDATA") return std::string("C:\\Users\\me\\AppData\\Roaming");
  return std::nullopt;
}

TEST(ReadUserOptions, WhatTheFileGives) {
  FakeReader fs;
  fs.files["C:\\Users\\me\\AppData\\Roaming\\Acme\\Draw\\jvm.options"] = "-Xmx4g\n";
  fs.files["C:\\bad.options"] = "-Xmx4g\n\xC0\xAF\n";
  struct Case {
    const char* configured;
    Outcome outcome;
    const char* path;
    std::vector<std::string> options;
    const char* problem;
  } cases[] = {
      {"%APPDATA%\\Acme\\Draw\\jvm.options",
       Outcome::Read,
       "C:\\Users\\me\\AppData\\Roaming\\Acme\\Draw\\jvm.options",
       {"-Xmx4g"},
       ""},
      {"%APPDATA%\\Acme\\Paint\\jvm.options",
       Outcome::Missing,
       "C:\\Users\\me\\AppData\\Roaming\\Acme\\Paint\\jvm.options",
       {},
       ""},
      {"%NOSUCH%\\jvm.options", Outcome::Missing, "%NOSUCH%\\jvm.options", {}, ""},
      {"C:\\denied\\jvm.options",
       Outcome::Unusable,
       "C:\\denied\\jvm.options",
       {},
       "open C:\\denied\\jvm.options: Access is denied."},
      {"C:\\bad.options",
       Outcome::Unusable,
       "C:\\bad.options",
       {},
       "C:\\bad.options: line 2 is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    const UserOptions read = readUserOptions(c.configured, appData, fs.reader());
    EXPECT_EQ(read.outcome, c.outcome) << c.configured;
    EXPECT_EQ(read.path, c.path) << c.configured;
    std::vector<std::string> texts;
    for (const UserOption& o : read.options) texts.push_back(o.text);
    EXPECT_EQ(texts, c.options) << c.configured;
    EXPECT_EQ(read.problem, c.problem) << c.configured;
  }
}

TEST(ReadUserOptions, NoFileConfiguredReadsNothing) {
  FakeReader fs;
  const UserOptions read = readUserOptions("", appData, fs.reader());
  EXPECT_EQ(read.outcome, Outcome::NotConfigured);
  EXPECT_EQ(read.path, "");
  EXPECT_TRUE(fs.asked.empty());
}

TEST(ReadUserOptions, TheIgnoredLineNamesTheFileAndTheError) {
  FakeReader fs;
  EXPECT_EQ(userOptionsIgnoredLine(readUserOptions("C:\\denied.options", appData, fs.reader())),
            "user options ignored: open C:\\denied.options: Access is denied.");
}

}  // namespace
}  // namespace launcher
