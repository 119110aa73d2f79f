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

// Identities with a 128-bit id besides the volume serial number and the
// 64-bit index, as Windows 8 and later report them; `id` fills the id's
// first byte and `idLast` its last (0 and 0: no id).
FileIdentity identity(std::uint64_t volume, std::uint64_t index, std::uint64_t idVolume = 0,
                      std::uint8_t id = 0, std::uint8_t idLast = 0) {
  FileIdentity i{volume, index};
  i.idVolume = idVolume;
  i.id[0] = id;
  i.id[15] = idLast;
  return i;
}

TEST(SameIdentity, ComparesIdsWhereBothHaveOneElseIndexes) {
  struct Case {
    const char* name;
    FileIdentity a;
    FileIdentity b;
    bool same;
  };
  const Case cases[] = {
      // Two files of a ReFS volume whose 64-bit indexes collide.
      {"ids differ, indexes collide", identity(7, 42, 70, 1), identity(7, 42, 70, 2), false},
      {"ids differ in the last byte", identity(7, 42, 70, 1, 1), identity(7, 42, 70, 1, 2), false},
      {"same id", identity(7, 42, 70, 1, 9), identity(7, 42, 70, 1, 9), true},
      {"same id, other volume", identity(7, 42, 70, 1), identity(7, 42, 71, 1), false},
      {"same id, other index", identity(7, 42, 70, 1), identity(7, 43, 70, 1), true},
      // Without an id on either side the index decides, as on Windows 7.
      {"no ids, same index", identity(7, 42), identity(7, 42), true},
      {"no ids, other index", identity(7, 42), identity(7, 43), false},
      {"no ids, other volume", identity(7, 42), identity(8, 42), false},
      // An id on one side only: both compared by the index.
      {"one id, same index", identity(7, 42, 70, 1), identity(7, 42), true},
      {"one id, other index", identity(7, 42), identity(7, 43, 70, 1), false},
      // An id of zeros is none, whatever volume comes with it.
      {"zero id, same index", identity(7, 42, 70), identity(7, 42, 71, 1), true},
      {"zero ids, other index", identity(7, 42, 70), identity(7, 43, 70), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sameIdentity(c.a, c.b), c.same) << c.name;
    EXPECT_EQ(sameIdentity(c.b, c.a), c.same) << c.name << " (swapped)";
    EXPECT_EQ(c.a == c.b, c.same) << c.name;
  }
}

TEST(SameIdentity, AnIdentityIsKnownByAnIndexOrAnId) {
  EXPECT_FALSE(identity(7, 0).known());
  EXPECT_FALSE(identity(7, 0, 70).known());
  EXPECT_TRUE(identity(7, 42).known());
  EXPECT_TRUE(identity(7, 0, 70, 0, 1).known());
  EXPECT_FALSE(identity(7, 42).hasId());
  EXPECT_TRUE(identity(7, 42, 70, 1).hasId());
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
