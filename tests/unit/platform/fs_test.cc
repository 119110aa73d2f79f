#include "platform/fs.h"

#include <gtest/gtest.h>

#include <string>

namespace launcher {
namespace {

TEST(EntryKindFromListing, ReparseTagsDecideLinks) {
  struct Case {
    std::uint32_t attrs;
    std::uint32_t tag;
    EntryKind want;
  };
  const Case cases[] = {
      {kAttrArchive, 0, EntryKind::file},
      {kAttrDirectory, 0, EntryKind::folder},
      {kAttrReparsePoint, kReparseTagSymlink, EntryKind::link},
      {kAttrReparsePoint | kAttrDirectory, kReparseTagSymlink, EntryKind::link},
      {kAttrReparsePoint | kAttrDirectory, kReparseTagMountPoint, EntryKind::link},
      {kAttrReparsePoint, kReparseTagMountPoint, EntryKind::link},
      // Every other name-surrogate tag: the Linux subsystem's links,
      // container links.
      {kAttrReparsePoint, 0xA000001Du, EntryKind::link},
      {kAttrReparsePoint | kAttrDirectory, 0xA000001Du, EntryKind::link},
      {kAttrReparsePoint | kAttrDirectory, 0xA0000027u, EntryKind::link},
      {kAttrReparsePoint, 0x20000000u, EntryKind::link},
      // A tag that reads as 0 (as Wine reports a Linux link to a folder).
      {kAttrReparsePoint | kAttrDirectory, 0, EntryKind::link},
      {kAttrReparsePoint, 0, EntryKind::link},
      // Other tags count as what the attributes say: cloud placeholders,
      // deduplicated files, Unix sockets.
      {kAttrReparsePoint | kAttrDirectory, 0x9000001Au, EntryKind::folder},
      {kAttrReparsePoint, 0x80000013u, EntryKind::file},
      {kAttrReparsePoint, 0x80000023u, EntryKind::file},
      // A stale tag without the reparse attribute means nothing.
      {kAttrDirectory, kReparseTagSymlink, EntryKind::folder},
      {kAttrArchive, kReparseTagMountPoint, EntryKind::file},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entryKindFromListing(c.attrs, c.tag), c.want) << std::hex << c.attrs << " " << c.tag;
  }
}

TEST(JoinEntryPath, AddsOneBackslashUnlessTheFolderEndsInASeparator) {
  struct Case {
    const char* dir;
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"C:\\App", "lib", "C:\\App\\lib"},
      {"C:\\", "lib", "C:\\lib"},
      {"C:\\App/update", "a.jar", "C:\\App/update\\a.jar"},
      {"C:/App/", "a.jar", "C:/App/a.jar"},
      {"update", "x", "update\\x"},
      {"", "x", "x"},
      {"C:\\App", "", "C:\\App\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joinEntryPath(c.dir, c.name), c.want) << c.dir << " + " << c.name;
  }
}

}  // namespace
}  // namespace launcher
