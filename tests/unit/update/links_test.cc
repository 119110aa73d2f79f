// Links of every kind in an update, over an in-memory file system whose
// listings carry each reparse tag: neither the copy nor the removal enters
// one, and nothing they point to changes. (Wine lists a Linux link to a
// file as a plain file and deletes a link's target with the link, so this
// is where links to files and the removal of links are tested.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/fake_fs.h"
#include "support/result_matchers.h"
#include "support/roll_run.h"
#include "update/remove_tree.h"

namespace launcher {
namespace {

using namespace launcher::testing;

struct Tag {
  const char* name;
  std::uint32_t value;
};

const Tag kLinkTags[] = {
    {"symbolic link", kReparseTagSymlink},
    {"junction", kReparseTagMountPoint},
    {"Linux subsystem link", 0xA000001Du},
    {"container link", 0xA0000027u},
    {"tag read as 0", 0},
};

// Outside the base directory: what the links point to.
void addOutside(FakeFs& fs) {
  fs.addFile("C:\\Outside\\file.txt", "outside file");
  fs.addFile("C:\\Outside\\dir\\inner.txt", "outside inner");
}

const Tree kOutside = {
    {"dir", "dir"}, {"dir\\inner.txt", "file:outside inner"}, {"file.txt", "file:outside file"}};

std::vector<std::string> roll(FileSystem& fs) {
  RollRun run = runRoll(rollingConf(), fs);
  if (run.outcome.ends()) run.lines.push_back("<ends>");
  return run.lines;
}

TEST(Links, NeitherCopiedNorEnteredNorRemovedThrough) {
  for (const Tag& tag : kLinkTags) {
    FakeFs fs;
    addOutside(fs);
    fs.addLink("C:\\App\\update\\filelink", "C:\\Outside\\file.txt", false, tag.value);
    fs.addLink("C:\\App\\update\\dirlink", "C:\\Outside\\dir", true, tag.value);
    fs.addLink("C:\\App\\update\\lib\\deeper", "C:\\Outside", true, tag.value);
    fs.addFile("C:\\App\\update\\lib\\a.jar", "new a");
    fs.addFile("C:\\App\\dirlink", "an installed file of the link's name");
    EXPECT_EQ(roll(fs), kRolledLines) << tag.name;
    EXPECT_EQ(fs.tree("C:\\App"), (Tree{{"dirlink", "file:an installed file of the link's name"},
                                        {"lib", "dir"},
                                        {"lib\\a.jar", "file:new a"}}))
        << tag.name;
    EXPECT_EQ(fs.tree("C:\\Outside"), kOutside) << tag.name;
  }
}

TEST(Links, UpdateFolderThatIsALinkIsCopiedFromAndOnlyTheLinkRemoved) {
  for (const Tag& tag : kLinkTags) {
    FakeFs fs;
    addOutside(fs);
    fs.addLink("C:\\App\\update", "C:\\Outside", true, tag.value);
    EXPECT_EQ(roll(fs), kRolledLines) << tag.name;
    EXPECT_EQ(fs.tree("C:\\App"), kOutside) << tag.name;
    EXPECT_EQ(fs.tree("C:\\Outside"), kOutside) << tag.name;
  }
}

TEST(Links, RemovalTakesTheLinksThemselves) {
  for (const Tag& tag : kLinkTags) {
    FakeFs fs;
    addOutside(fs);
    fs.addLink("C:\\U\\filelink", "C:\\Outside\\file.txt", false, tag.value);
    fs.addLink("C:\\U\\dirlink", "C:\\Outside\\dir", true, tag.value);
    fs.addLink("C:\\U\\sub\\up", "C:\\Outside", true, tag.value);
    ASSERT_THAT(removeTree(fs, "C:\\U"), IsOk()) << tag.name;
    EXPECT_FALSE(fs.exists("C:\\U")) << tag.name;
    EXPECT_EQ(fs.tree("C:\\Outside"), kOutside) << tag.name;
  }
}

TEST(Links, OtherReparsePointsAreThePlainEntriesTheirAttributesSay) {
  FakeFs fs;
  fs.addOtherReparse("C:\\App\\update\\dedup.bin", false, 0x80000013u, "D");
  fs.addOtherReparse("C:\\App\\update\\cloud", true, 0x9000001Au);
  fs.addFile("C:\\App\\update\\cloud\\f", "F");
  EXPECT_EQ(roll(fs), kRolledLines);
  EXPECT_EQ(fs.tree("C:\\App"),
            (Tree{{"cloud", "dir"}, {"cloud\\f", "file:F"}, {"dedup.bin", "file:D"}}));
}

}  // namespace
}  // namespace launcher
