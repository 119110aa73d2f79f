// The name of an update folder's lock: one name for every spelling of one
// full path, another for another folder.
#include "update/roll_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace launcher {
namespace {

TEST(RollLock, Fnv1a64KnownValues) {
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325u);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cu);
  EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8u);
}

TEST(RollLock, OneNameForEverySpellingOfAFolder) {
  const std::vector<std::vector<std::string>> folders = {
      {"C:\\App\\update", "c:\\app\\UPDATE", "C:\\App\\update\\", "C:/App/update",
       "C:\\App\\.\\lib\\..\\update", "C:\\App\\\\update", "\\\\?\\C:\\App\\update",
       "\\\\?\\c:\\APP\\update\\"},
      {"\\\\server\\share\\App\\update", "//Server/Share/app/update",
       "\\\\?\\UNC\\server\\share\\App\\update", "\\\\?\\unc\\SERVER\\share\\App\\update"},
      {"C:\\App\\update2"},
      {"D:\\App\\update"},
      {"C:\\Other\\update"},
      {"C:\\App\\update\\lib"},
      {"C:\\App"},
  };
  std::vector<std::string> names;
  for (const std::vector<std::string>& spellings : folders) {
    const std::string name = rollLockName(spellings.front());
    for (const std::string& s : spellings) EXPECT_EQ(rollLockName(s), name) << s;
    for (const std::string& other : names) EXPECT_NE(name, other) << spellings.front();
    names.push_back(name);
  }
}

TEST(RollLock, KeyAndNameForm) {
  EXPECT_EQ(rollLockKey("\\\\?\\C:\\Program Files\\App\\.\\update\\"),
            "c:\\program files\\app\\update");
  EXPECT_EQ(rollLockKey("\\\\?\\UNC\\Srv\\Share\\App/update"), "\\\\srv\\share\\app\\update");
  // Bytes other than ASCII letters stay as they are.
  EXPECT_EQ(rollLockKey("C:\\\xC3\x84pp\\update"), "c:\\\xC3\x84pp\\update");

  const std::string name = rollLockName("C:\\App\\update");
  const std::string prefix = "Local\\launcher-update-roll-";
  ASSERT_EQ(name.size(), prefix.size() + 16);
  EXPECT_EQ(name.substr(0, prefix.size()), prefix);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", prefix.size()), std::string::npos);
  EXPECT_EQ(std::stoull(name.substr(prefix.size()), nullptr, 16),
            fnv1a64(rollLockKey("C:\\App\\update")));
  // A long path still gives a name of that length.
  EXPECT_EQ(rollLockName("C:\\" + std::string(5000, 'x') + "\\update").size(), name.size());
}

}  // namespace
}  // namespace launcher
