// The configuration loader: reading the file, documents and encodings, and
// the wrapping of the reader's errors in "in file %q: %v".
#include "config/readconf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "config/quote.h"
#include "platform/utf.h"
#include "support/conf_load.h"
#include "support/result_matchers.h"
#include "support/utf16_bytes.h"

namespace launcher {
namespace {

using ::testing::AllOf;
using testing::ErrorIs;
using ::testing::HasSubstr;
using testing::IsOk;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

const char* const kUnmarshal = "ERROR yaml: unmarshal errors:\n  ";

TEST(ConfigReadConf, EmptyAndNullDocuments) {
  runCases({
      {"empty file", "", ""},
      {"comments and blank lines", "# a comment\n\n   \n# another\n", ""},
      {"lone document start", "---\n", ""},
      {"tilde root", "~\n", ""},
      {"null words", "null", ""},
      {"Null", "--- Null\n", ""},
      {"NULL", "NULL", ""},
      {"tagged null", "!!null\n", ""},
      {"document end only", "...\n", ""},
      {"only baseDir", "baseDir: C:\\App\n", "BaseDir=C:\\App"},
  });
}

TEST(ConfigReadConf, FullConfiguration) {
  runCases({
      {"block style",
       "# launcher settings\n"
       "baseDir: C:\\Program Files\\App\n"
       "update:\n"
       "  rollUpdate: true\n"
       "  cleanAfterUpdate: True\n"
       "tavoApplication:\n"
       "  javaExecutable: C:\\Program Files\\App\\jre\\bin\\javaw.exe\n"
       "  jvmOpts:\n"
       "    - -Xmx1g\n"
       "    - \"-Dfile.encoding=UTF-8\"\n"
       "  platformBootstrap: lib/bootstrap.jar\n"
       "  platformUpdateUrl: https://example.com/platform\n"
       "  applicationUpdateUrl: https://example.com/app\n"
       "  applicationArguments: [--verbose, 'two words']\n",
       "BaseDir=C:\\Program Files\\App RollUpdate=true CleanAfterUpdate=true "
       "JavaExecutable=C:\\Program Files\\App\\jre\\bin\\javaw.exe "
       "JvmOpts=[-Xmx1g|-Dfile.encoding=UTF-8] PlatformBootstrap=lib/bootstrap.jar "
       "PlatformUpdateUrl=https://example.com/platform "
       "ApplicationUpdateUrl=https://example.com/app ApplicationArguments=[--verbose|two words]"},
      {"flow style, keys in any order",
       "{tavoApplication: {jvmOpts: [a]}, update: {cleanAfterUpdate: TRUE}, baseDir: x}",
       "BaseDir=x CleanAfterUpdate=true JvmOpts=[a]"},
      {"CRLF line ends", "baseDir: a\r\nupdate:\r\n  rollUpdate: true\r\n",
       "BaseDir=a RollUpdate=true"},
  });
}

TEST(ConfigReadConf, TextsReachedTwiceThroughAliasesStayWhole) {
  // Texts that only one member reads are taken out of the node tree; those
  // that an alias can reach again must stay for the second reading.
  const std::string path = "C:\\Program Files\\Example App\\jre\\bin\\javaw.exe";
  const std::string option = "-Dexample.property.with.a.long.name=value";
  runCases({
      {"aliased scalar and list",
       "baseDir: &p " + path + "\ntavoApplication:\n  javaExecutable: *p\n  jvmOpts: &o [" +
           option + ", " + option + "x]\n  applicationArguments: *o\n",
       "BaseDir=" + path + " JavaExecutable=" + path + " JvmOpts=[" + option + "|" + option +
           "x] ApplicationArguments=[" + option + "|" + option + "x]"},
      {"texts inside an anchored mapping merged twice",
       "defaults: &d\n  javaExecutable: " + path + "\n  jvmOpts: [" + option +
           "]\ntavoApplication:\n  <<: [*d, *d]\n",
       "JavaExecutable=" + path + " JvmOpts=[" + option + "]"},
      {"a long key read for its member",
       "tavoApplication:\n  applicationArguments: [" + option + "]\n  applicationArguments: [x]\n",
       "ERROR yaml: unmarshal errors:\n  line 3: mapping key \"applicationArguments\" already "
       "defined at line 2"},
  });
}

TEST(ConfigReadConf, Documents) {
  runCases({
      {"only the first document", "baseDir: one\n---\nbaseDir: two\n", "BaseDir=one"},
      {"second document's structure problem ignored", "baseDir: one\n---\n- a\nb: c\n",
       "BaseDir=one"},
      {"second document's late token problem ignored", "baseDir: one\n---\nx: y\nz: \"\\j\"\n",
       "BaseDir=one"},
      {"second document's value errors ignored", "baseDir: one\n---\nupdate: 5\n", "BaseDir=one"},
      {"unknown anchor before a syntax error", "baseDir: *x\nupdate: \"\\j\"\n",
       "ERROR yaml: unknown anchor 'x' referenced"},
      {"syntax error before an unknown anchor", "baseDir: \"\\j\"\nupdate: *x\n",
       "ERROR yaml: found unknown escape character"},
      {"YAML 1.1 directive", "%YAML 1.1\n---\nbaseDir: a\n", "BaseDir=a"},
      {"YAML 1.2 directive", "%YAML 1.2\n---\nbaseDir: a\n",
       "ERROR yaml: found incompatible YAML document"},
      {"syntax error wins over value errors", "update: {rollUpdate: 5}\nbaseDir: [a\n",
       "ERROR yaml: line 1: did not find expected ',' or ']'"},
      {"structure problem one line up",
       "baseDir: a\nupdate:\n  rollUpdate: true\n cleanAfterUpdate: true\n",
       "ERROR yaml: line 3: did not find expected key"},
      {"mapping value in a value on line 1", "baseDir: a: b\n",
       "ERROR yaml: mapping values are not allowed in this context"},
      {"unknown escape", "baseDir: \"C:\\java\"\n", "ERROR yaml: found unknown escape character"},
      {"missing hex digits", "baseDir: \"C:\\Users\"\n",
       "ERROR yaml: did not find expected hexdecimal number"},
  });
}

TEST(ConfigReadConf, Encodings) {
  const std::string text = "baseDir: C:\\App\nupdate: {rollUpdate: yes}\n";
  const std::u16string text16 = utf8ToUtf16(text);
  EXPECT_EQ(load(utf16Bytes(text16, true, true)), "BaseDir=C:\\App RollUpdate=true");
  EXPECT_EQ(load(utf16Bytes(text16, false, true)), "BaseDir=C:\\App RollUpdate=true");
  EXPECT_EQ(load("\xef\xbb\xbf" + text), "BaseDir=C:\\App RollUpdate=true");
  EXPECT_EQ(load(utf16Bytes(text16, true, false)),
            "ERROR yaml: control characters are not allowed");
  // A Latin-1 letter is not valid UTF-8: one of the UTF-8 character problems.
  const std::string latin1 = load("baseDir: C:\\Caf\xe9\n");
  EXPECT_TRUE(latin1 == "ERROR yaml: incomplete UTF-8 octet sequence" ||
              latin1 == "ERROR yaml: invalid trailing UTF-8 octet")
      << latin1;
}

TEST(ConfigReadConf, ErrorWrapsQuotedFileName) {
  EXPECT_THAT(parseConf("C:\\App\\launcher \"1\".yaml", "baseDir: !!int x"),
              ErrorIs("in file \"C:\\\\App\\\\launcher \\\"1\\\".yaml\": yaml: cannot decode !!str "
                      "`x` as a !!int"));
}

class ConfigFile : public ::testing::Test {
 protected:
  std::string path_ = ::testing::TempDir() + "config_readconf_test.yaml";
  void write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  void TearDown() override { std::remove(path_.c_str()); }
};

TEST_F(ConfigFile, ReadsFile) {
  write("baseDir: here\n");
  auto r = readConf(path_);
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->BaseDir, "here");
}

TEST_F(ConfigFile, ContentErrorNamesFile) {
  write("update: 1\n");
  EXPECT_THAT(readConf(path_), ErrorIs("in file " + quote(path_) +
                                       ": yaml: unmarshal errors:\n  "
                                       "line 1: cannot unmarshal !!int `1` into UpdateSection"));
}

TEST(ConfigReadConfMissing, OpenErrorUnchanged) {
  const std::string rel = "no-such-dir-config/launcher.yaml";
  const std::string head = "open " + rel + ": ";
  EXPECT_THAT(readConf(rel), ErrorIs(AllOf(StartsWith(head), SizeIs(::testing::Gt(head.size())),
                                           Not(HasSubstr("in file")))));
}

}  // namespace
}  // namespace launcher
