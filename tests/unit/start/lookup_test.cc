#include "start/lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_fs.h"
#include "unit/start/fake_program_files.h"

namespace launcher {
namespace {

using ::testing::ElementsAre;
using List = std::vector<std::string>;
using Outcome = LookupResult::Outcome;
using testing::FakeFiles;

TEST(ExtensionList, FromPathExt) {
  struct Case {
    std::optional<std::string> value;
    List list;
  } cases[] = {
      {std::nullopt, {".com", ".exe", ".bat", ".cmd"}},
      {"", {".com", ".exe", ".bat", ".cmd"}},
      {"EXE;.Bat", {".exe", ".bat"}},
      {";", {}},
      {";;.EXE;;", {".exe"}},
      {".COM;.EXE;.BAT;.CMD;.VBS;.JS", {".com", ".exe", ".bat", ".cmd", ".vbs", ".js"}},
      {"..x", {"..x"}},
      {" .exe", {". .exe"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(extensionList(c.value), c.list) << c.value.value_or("unset");
}

TEST(IsBatchProgram, ExtensionWithoutCaseAfterTrailingDotsAndBlanks) {
  struct Case {
    const char* path;
    bool batch;
  } cases[] = {
      {"C:\\App\\java.bat", true},
      {"C:\\App\\java.cmd", true},
      {"C:\\App\\java.CMD.", true},
      {"C:\\App\\java.Bat . .", true},
      {"java.cMd", true},
      {".bat", true},
      {"C:\\App\\java.exe", false},
      {"C:\\App\\java.cmdx", false},
      {"C:\\App\\javacmd", false},
      {"C:\\App.cmd\\java", false},
      {"C:\\App\\java.exe.", false},
      {"bat", false},
      {"", false},
      {". .", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isBatchProgram(c.path), c.batch) << c.path;
}

TEST(HasExtension, DotAfterTheLastSeparator) {
  struct Case {
    const char* path;
    bool has;
  } cases[] = {
      {"javaw.exe", true},         {"javaw", false},          {"C:\\jre-1.8\\bin\\javaw", false},
      {"C:/jre-1.8/javaw", false}, {"C:\\bin\\javaw.", true}, {"a.b:c", false},
      {".hidden", true},           {"dir.x\\", false},        {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(hasExtension(c.path), c.has) << c.path;
}

TEST(SplitSearchPath, QuotesProtectSemicolonsAndAreRemoved) {
  EXPECT_THAT(splitSearchPath("C:\\a;C:\\b"), ElementsAre("C:\\a", "C:\\b"));
  EXPECT_THAT(splitSearchPath("\"C:\\x;y\";C:\\b"), ElementsAre("C:\\x;y", "C:\\b"));
  EXPECT_THAT(splitSearchPath("C:\\\"Program Files\"\\j"), ElementsAre("C:\\Program Files\\j"));
  EXPECT_THAT(splitSearchPath(";C:\\a;;"), ElementsAre("", "C:\\a", "", ""));
  EXPECT_THAT(splitSearchPath("\"a;b"), ElementsAre("a;b"));
  EXPECT_THAT(splitSearchPath(""), ElementsAre());
}

TEST(FindCandidate, OrderOfCandidates) {
  const List defaults = extensionList(std::nullopt);
  FakeFiles files;
  files.file("C:\\jdk\\javaw").file("C:\\jdk\\javaw.com").file("C:\\jdk\\javaw.exe");
  // Without an extension the text itself is never tried, and .com wins.
  EXPECT_EQ(findCandidate("C:\\jdk\\javaw", defaults, files), "C:\\jdk\\javaw.com");
  EXPECT_THAT(files.queries, ElementsAre("C:\\jdk\\javaw.com"));

  // With an extension the text itself comes first.
  files.queries.clear();
  files.file("C:\\jdk\\javaw.exe.com");
  EXPECT_EQ(findCandidate("C:\\jdk\\javaw.exe", defaults, files), "C:\\jdk\\javaw.exe");
  files.queries.clear();
  EXPECT_EQ(findCandidate("C:\\jdk\\run.it", defaults, files), std::nullopt);
  EXPECT_THAT(files.queries,
              ElementsAre("C:\\jdk\\run.it", "C:\\jdk\\run.it.com", "C:\\jdk\\run.it.exe",
                          "C:\\jdk\\run.it.bat", "C:\\jdk\\run.it.cmd"));

  // An empty list tries only the text itself.
  EXPECT_EQ(findCandidate("C:\\jdk\\javaw", {}, files), "C:\\jdk\\javaw");

  // Directories are passed over.
  FakeFiles dirs;
  dirs.dir("C:\\jdk\\javaw.com").file("C:\\jdk\\javaw.exe").dir("C:\\jdk\\x.exe");
  EXPECT_EQ(findCandidate("C:\\jdk\\javaw", defaults, dirs), "C:\\jdk\\javaw.exe");
  EXPECT_EQ(findCandidate("C:\\jdk\\x.exe", defaults, dirs), std::nullopt);
}

struct LookupCase {
  const char* name;
  const char* program;
  LookupEnvironment env;
  Outcome outcome;
  const char* path;
};

void expectLookups(FakeFiles& files, const std::vector<LookupCase>& cases) {
  for (const LookupCase& c : cases) {
    const LookupResult r = lookupProgram(c.program, c.env, files);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.path, c.path) << c.name;
  }
}

LookupEnvironment withPath(std::string path, bool noCurrentDir = false,
                           std::optional<std::string> pathExt = std::nullopt) {
  return {std::move(pathExt), std::move(path), noCurrentDir};
}

TEST(LookupProgram, PathForms) {
  FakeFiles files;
  files.file("C:\\jdk\\bin\\javaw.exe").file(".\\javaw.exe").file("bin/java.cmd").dir("C:\\d.exe");
  files.file("C:\\jre-1.8\\bin\\javaw.exe");
  expectLookups(
      files, {
                 {"absolute with extension",
                  "C:\\jdk\\bin\\javaw.exe",
                  {},
                  Outcome::Found,
                  "C:\\jdk\\bin\\javaw.exe"},
                 {"absolute without extension",
                  "C:\\jdk\\bin\\javaw",
                  {},
                  Outcome::Found,
                  "C:\\jdk\\bin\\javaw.exe"},
                 {"dot in a folder name is no extension",
                  "C:\\jre-1.8\\bin\\javaw",
                  {},
                  Outcome::Found,
                  "C:\\jre-1.8\\bin\\javaw.exe"},
                 {"relative path is accepted", ".\\javaw.exe", {}, Outcome::Found, ".\\javaw.exe"},
                 {"slash counts as separator", "bin/java", {}, Outcome::Found, "bin/java.cmd"},
                 {"missing", "C:\\jdk\\bin\\java", {}, Outcome::NotFound, ""},
                 {"directory", "C:\\d.exe", {}, Outcome::NotFound, ""},
                 // The search path plays no part for a path form.
                 {"path form ignores the search path", "x\\javaw.exe", withPath("C:\\jdk\\bin"),
                  Outcome::NotFound, ""},
                 {"empty text", "", withPath("C:\\jdk\\bin"), Outcome::NotFound, ""},
             });
}

TEST(LookupProgram, BareNames) {
  FakeFiles files;
  files.file("C:\\jdk\\bin\\javaw.exe", 1).file("C:\\other\\javaw.exe", 2);
  files.file("tool.exe", 3).file("C:\\tools\\tool.exe", 4);
  files.file("same.exe", 5).file("C:\\tools\\same.exe", 5);
  files.file("here.exe", 6);
  files.file("C:\\tools\\exact", 7).file("C:\\tools\\exact.exe", 8);
  files.file("C:\\My Tools\\quoted.exe", 9);
  files.file("C:\\jdk\\norm.exe", 10);
  files.file("rel\\relonly.exe", 11);
  files.file("dotpath.exe", 12);
  expectLookups(
      files,
      {
          {"first entry that matches wins", "javaw", withPath("C:\\none;C:\\jdk\\bin;C:\\other"),
           Outcome::Found, "C:\\jdk\\bin\\javaw.exe"},
          {"order of entries", "javaw", withPath("C:\\other;C:\\jdk\\bin"), Outcome::Found,
           "C:\\other\\javaw.exe"},
          {"with its extension", "javaw.exe", withPath("C:\\jdk\\bin"), Outcome::Found,
           "C:\\jdk\\bin\\javaw.exe"},
          {"not on the path", "javaw", withPath("C:\\none"), Outcome::NotFound, ""},
          {"no path variable", "javaw", {}, Outcome::NotFound, ""},
          // Current directory and search path find different files: refused.
          {"current-directory match differs", "tool", withPath("C:\\tools"),
           Outcome::RefusedCurrentDirectory, "tool.exe"},
          // ... the same file: the search path's result is taken.
          {"current-directory match is the same file", "same", withPath("C:\\tools"),
           Outcome::Found, "C:\\tools\\same.exe"},
          {"only in the current directory", "here", withPath("C:\\tools"),
           Outcome::RefusedCurrentDirectory, "here.exe"},
          {"only in the current directory, no path",
           "here",
           {},
           Outcome::RefusedCurrentDirectory,
           "here.exe"},
          // The variable's existence alone turns the current directory off.
          {"current directory not consulted", "tool", withPath("C:\\tools", true), Outcome::Found,
           "C:\\tools\\tool.exe"},
          {"current directory not consulted, nothing else", "here", withPath("C:\\tools", true),
           Outcome::NotFound, ""},
          // An empty extension list: only the exact name matches.
          {"empty extension list", "exact", withPath("C:\\tools", false, ";"), Outcome::Found,
           "C:\\tools\\exact"},
          {"PATHEXT picks the extension", "exact", withPath("C:\\tools", false, "EXE"),
           Outcome::Found, "C:\\tools\\exact.exe"},
          {"quoted entry with a semicolon-free path", "quoted", withPath("\"C:\\My Tools\";C:\\x"),
           Outcome::Found, "C:\\My Tools\\quoted.exe"},
          {"entries are cleaned", "norm", withPath("C:/jdk/./bin/..//"), Outcome::Found,
           "C:\\jdk\\norm.exe"},
          // A relative entry's match is not absolute: refused.
          {"relative entry", "relonly", withPath("C:\\none;rel", true), Outcome::RefusedNotAbsolute,
           "rel\\relonly.exe"},
          // An empty entry stands for the name alone, which is relative: refused.
          {"empty entry", "dotpath", withPath(";C:\\x", true), Outcome::RefusedNotAbsolute,
           "dotpath.exe"},
      });
}

TEST(LookupProgram, SearchStopsAtTheFirstMatch) {
  FakeFiles files;
  files.file("rel\\j.exe").file("C:\\abs\\j.exe");
  // The relative entry matches first; the search does not go on to the
  // absolute one.
  const LookupResult r = lookupProgram("j", withPath("rel;C:\\abs", true), files);
  EXPECT_EQ(r.outcome, Outcome::RefusedNotAbsolute);
  EXPECT_EQ(r.path, "rel\\j.exe");
}

TEST(LookupProgram, OnlyDriveRootsAndSharesAreAbsolute) {
  FakeFiles files;
  files.file("\\\\srv\\share\\bin\\j.exe").file("\\bin\\k.exe").file("D:bin\\m.exe");
  expectLookups(files, {
                           {"network share", "j", withPath("//srv/share/bin", true), Outcome::Found,
                            "\\\\srv\\share\\bin\\j.exe"},
                           {"rooted without drive", "k", withPath("\\bin", true),
                            Outcome::RefusedNotAbsolute, "\\bin\\k.exe"},
                           {"drive without root", "m", withPath("D:bin", true),
                            Outcome::RefusedNotAbsolute, "D:bin\\m.exe"},
                       });
}

// The lookup's view of a file system follows a final link to say what a
// path is, but not to say whether two paths are one file: a link in the
// current directory is not the program it leads to.
TEST(ProgramFiles, AFinalLinkIsFollowedForTheKindButNotForTheSameFile) {
  testing::FakeFs fs;
  fs.addFile("C:\\jdk\\java.exe", "");
  fs.addLink("C:\\Work\\java.exe", "C:\\jdk\\java.exe", false);
  fs.addLink("C:\\Work\\jdk", "C:\\jdk", true);
  const ProgramFiles files(fs);
  EXPECT_TRUE(files.isFile("C:\\Work\\java.exe"));
  EXPECT_FALSE(files.isFile("C:\\Work\\jdk"));
  EXPECT_TRUE(fs.identity("C:\\Work\\java.exe").value() ==
              fs.identity("C:\\jdk\\java.exe").value());
  EXPECT_FALSE(files.sameFile("C:\\Work\\java.exe", "C:\\jdk\\java.exe"));
  EXPECT_TRUE(files.sameFile("java.exe", "C:\\Work\\java.exe"));
  // A link on the way to the file is followed.
  EXPECT_TRUE(files.sameFile("C:\\Work\\jdk\\java.exe", "C:\\jdk\\java.exe"));
  EXPECT_FALSE(files.sameFile("C:\\jdk\\missing.exe", "C:\\jdk\\missing.exe"));

  const LookupResult r = lookupProgram("java", withPath("C:\\jdk"), files);
  EXPECT_EQ(r.outcome, Outcome::RefusedCurrentDirectory);
  EXPECT_EQ(r.path, "java.exe");
}

}  // namespace
}  // namespace launcher
