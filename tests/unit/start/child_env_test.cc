#include "start/child_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace launcher {
namespace {

using ::testing::ElementsAre;
using List = std::vector<std::string>;

TEST(EnvironmentName, LeadingEqualsBelongsToTheName) {
  EXPECT_EQ(environmentName("PATH=C:\\bin"), "PATH");
  EXPECT_EQ(environmentName("A=b=c"), "A");
  EXPECT_EQ(environmentName("=C:=C:\\dir"), "=C:");
  EXPECT_EQ(environmentName("=::=::\\"), "=::");
  EXPECT_EQ(environmentName("A="), "A");
  EXPECT_EQ(environmentName("noequals"), "");
  EXPECT_EQ(environmentName("="), "");
}

TEST(ChildEnvironment, Composition) {
  struct Case {
    const char* name;
    List in;
    List out;
  } cases[] = {
      {"unchanged, SYSTEMROOT present",
       {"A=1", "SystemRoot=C:\\windows", "B=2"},
       {"A=1", "SystemRoot=C:\\windows", "B=2"}},
      {"repeats collapse to the last, ignoring case",
       {"Path=1", "A=x", "PATH=2", "b=y", "path=3"},
       {"A=x", "b=y", "path=3", "SYSTEMROOT=R"}},
      {"survivors keep their relative order",
       {"A=1", "B=1", "A=2", "C=1", "B=2"},
       {"A=2", "C=1", "B=2", "SYSTEMROOT=R"}},
      {"drive entries keep their own names",
       {"=C:=C:\\a", "=D:=D:\\b", "=C:=C:\\c", "C:=x"},
       {"=D:=D:\\b", "=C:=C:\\c", "C:=x", "SYSTEMROOT=R"}},
      {"entries without '=' pass unchanged, empty ones are dropped",
       {"", "lonely", "A=1", "", "lonely", "A=2"},
       {"lonely", "lonely", "A=2", "SYSTEMROOT=R"}},
      {"empty values are entries too", {"A=", "A=", "B="}, {"A=", "B=", "SYSTEMROOT=R"}},
      {"SYSTEMROOT found in any case", {"sYsTeMrOoT=X"}, {"sYsTeMrOoT=X"}},
      {"a similar name is not SYSTEMROOT",
       {"SYSTEMROOT2=X", "SYSTEMRO=Y"},
       {"SYSTEMROOT2=X", "SYSTEMRO=Y", "SYSTEMROOT=R"}},
      {"an empty environment", {}, {"SYSTEMROOT=R"}},
  };
  for (const Case& c : cases) EXPECT_EQ(childEnvironment(c.in, "R"), c.out) << c.name;
}

TEST(ChildEnvironment, ManyEntriesKeepTheLastOfEachName) {
  // 300 entries over 37 names in mixed case, against the plain rule: an
  // entry stays when no later entry has the same name, ignoring case.
  List in;
  for (int i = 0; i < 300; ++i) {
    std::string name = "Var" + std::to_string((i * 7) % 37);
    if (i % 3 == 0) name = asciiUpperCopy(name);
    in.push_back(name + "=" + std::to_string(i));
  }
  List expected;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const std::string name = asciiUpperCopy(environmentName(in[i]));
    bool later = false;
    for (std::size_t j = i + 1; j < in.size(); ++j) {
      later = later || asciiUpperCopy(environmentName(in[j])) == name;
    }
    if (!later) expected.push_back(in[i]);
  }
  expected.push_back("SYSTEMROOT=R");
  ASSERT_EQ(expected.size(), 38u);
  EXPECT_EQ(childEnvironment(in, "R"), expected);
}

TEST(ChildEnvironment, UnsetSystemRootIsAppendedEmpty) {
  EXPECT_THAT(childEnvironment({"A=1"}, ""), ElementsAre("A=1", "SYSTEMROOT="));
}

TEST(ChildEnvironment, NamesCompareThroughTheFold) {
  // A fold that also maps a non-ASCII letter: e-acute (U+00E9) to E-acute.
  const NameFold fold = [](std::string_view name) {
    std::string s = asciiUpperCopy(name);
    for (size_t i = 0; i + 1 < s.size(); ++i) {
      if (s[i] == '\xc3' && s[i + 1] == '\xa9') s[i + 1] = '\x89';
    }
    return s;
  };
  EXPECT_THAT(childEnvironment({"\xc3\xa9=1", "\xc3\x89=2"}, "R", fold),
              ElementsAre("\xc3\x89=2", "SYSTEMROOT=R"));
  EXPECT_THAT(childEnvironment({"\xc3\xa9=1", "\xc3\x89=2"}, "R"),
              ElementsAre("\xc3\xa9=1", "\xc3\x89=2", "SYSTEMROOT=R"));
}

TEST(EnvironmentBlock, EntriesNulTerminatedPlusFinalNul) {
  // The literal's own terminator is left out: the block ends "\0\0".
  static constexpr char16_t expected[] = u"A=1\0=C:=C:\\\0\u00e9=\U0001F600\0\0";
  EXPECT_EQ(environmentBlock({"A=1", "=C:=C:\\", "\xc3\xa9=\xf0\x9f\x98\x80"}),
            std::u16string(expected, std::size(expected) - 1));
  EXPECT_EQ(environmentBlock({}), std::u16string(1, u'\0'));
}

}  // namespace
}  // namespace launcher
