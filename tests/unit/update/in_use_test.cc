// Files that another process has open, over an in-memory file system: the
// copy's exclusive create with its allowance for files held a moment.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error_codes.h"
#include "support/fake_fs.h"
#include "support/result_matchers.h"
#include "update/copy_tree.h"

namespace launcher {
namespace {

using namespace launcher::testing;

constexpr const char* kSharingText =
    "The process cannot access the file because it is being used by another process.";

TEST(ExclusiveCreate, FileHeldAMomentIsWaitedForUpToTheAllowance) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> heldMs;  // nullopt: held until the end
    bool copied;
    std::uint64_t sleptMs;
  };
  const Case cases[] = {
      {"not held", 0, true, 0},
      {"held a moment", 130, true, 150},
      {"held just under the allowance", 1990, true, 2000},
      {"held past the allowance", 2001, false, 2000},
      {"held for good", std::nullopt, false, 2000},
  };
  for (const Case& c : cases) {
    FakeFs fs;
    fs.addFile("C:\\src\\a.jar", "new");
    fs.addFile("C:\\dst\\a.jar", "old, held by its reader");
    if (!c.heldMs) {
      fs.holdOpen("C:\\dst\\a.jar");
    } else if (*c.heldMs > 0) {
      fs.holdOpenFor("C:\\dst\\a.jar", *c.heldMs);
    }
    Status copied = copyTree(fs, "C:\\src", "C:\\dst");
    if (c.copied) {
      EXPECT_THAT(copied, IsOk()) << c.name;
      EXPECT_EQ(fs.fileData("C:\\dst\\a.jar"), "new") << c.name;
    } else {
      EXPECT_THAT(copied, ErrorIs(std::string("open C:\\dst\\a.jar: ") + kSharingText,
                                  kErrorSharingViolation))
          << c.name;
      EXPECT_EQ(fs.fileData("C:\\dst\\a.jar"), "old, held by its reader") << c.name;
    }
    EXPECT_EQ(fs.sleptMs(), c.sleptMs) << c.name;
    EXPECT_EQ(fs.openCount(), 0u) << c.name;
  }
}

TEST(ExclusiveCreate, OtherRefusalsAreNotTriedAgain) {
  FakeFs base;
  base.addFile("C:\\src\\a.jar", "new");
  base.addFile("C:\\dst\\a.jar", "old");
  FaultFs fs(base);
  fs.failOn(Op::createAlways, "C:\\dst\\a.jar", kErrorUserMappedFile);
  EXPECT_THAT(copyTree(fs, "C:\\src", "C:\\dst"),
              ErrorIs(::testing::StartsWith("open C:\\dst\\a.jar: "), kErrorUserMappedFile));
  EXPECT_EQ(base.sleptMs(), 0u);
  EXPECT_EQ(base.fileData("C:\\dst\\a.jar"), "old");
}

}  // namespace
}  // namespace launcher
