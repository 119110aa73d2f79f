#include "update/update_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace launcher {
namespace {

struct BaseDirCase {
  std::string in;
  std::string want;
};

TEST(JoinUpdateDir, EveryKindOfBaseDirectory) {
  const BaseDirCase cases[] = {
      {"C:\\App", "C:\\App/update"},
      {"C:/App/", "C:/App/update"},
      {"", "update"},
      {".", "update"},
      {"./", "update"},
      {"C:/App/../Other", "C:/Other/update"},
      {"//server/share/App", "/server/share/App/update"},
      {"C:\\App\\", "C:\\App\\/update"},
      {"\\\\server\\share\\App", "\\\\server\\share\\App/update"},
      {"C:\\App\\..\\Other", "C:\\App\\..\\Other/update"},
      {"..", "../update"},
      {"/", "/update"},
      {"C:", "C:/update"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joinUpdateDir(c.in), c.want) << "base: " << c.in;
  }
}

}  // namespace
}  // namespace launcher
