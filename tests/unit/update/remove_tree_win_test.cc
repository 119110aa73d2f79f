// The removal of a folder tree on real files.
#include <gtest/gtest.h>

#include <string>

#include "platform/error_codes.h"
#include "platform/winerror_win.h"
#include "support/result_matchers.h"
#include "support/scratch_test_win.h"
#include "update/remove_tree.h"

namespace launcher {
namespace {

using testing::ErrorIs;
using testing::IsOk;

class RemoveTreeFiles : public testing::ScratchTest {};

TEST_F(RemoveTreeFiles, RemovalOfReadOnlyAndNestedEntries) {
  put("U\\a\\b\\c.txt", "c");
  put("U\\ro.txt", "r");
  ASSERT_TRUE(dir_.makeReadOnly("U\\ro.txt"));
  dir_.dir("U\\empty");
  ASSERT_THAT(removeTree(fs_, dir_ / "U"), IsOk());
  EXPECT_FALSE(dir_.exists("U"));
  EXPECT_THAT(removeTree(fs_, dir_ / "U"), IsOk());  // already gone
}

// A path that Windows would read only up to its NUL character names the
// folder above: the removal is refused at its first query.
TEST_F(RemoveTreeFiles, PathHoldingANulCharacterIsRefused) {
  put("App\\keep.txt", "keep");
  const std::string cut = dir_ / "App" + std::string(1, '\0') + "x";
  EXPECT_THAT(removeTree(fs_, cut),
              ErrorIs(fsError("CreateFile", cut, kErrorInvalidName).text, kErrorInvalidName));
  EXPECT_EQ(read("App\\keep.txt"), "keep");
}

}  // namespace
}  // namespace launcher
