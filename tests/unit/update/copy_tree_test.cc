// The tree copy over an in-memory file system.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/error_codes.h"
#include "support/fake_fs.h"
#include "support/result_matchers.h"
#include "update/copy_tree.h"

namespace launcher {
namespace {

using namespace launcher::testing;

// The destination-creating steps of the journal, in order.
std::vector<std::string> creates(const FakeFs& fs) {
  std::vector<std::string> out;
  for (const std::string& step : fs.journal()) {
    if (step.rfind("create ", 0) == 0) out.push_back(step.substr(7));
  }
  return out;
}

TEST(CopyTree, EmptySourceMakesDestinationWithParents) {
  FakeFs fs;
  fs.addDir("C:\\src");
  ASSERT_THAT(copyTree(fs, "C:\\src", "C:\\a\\b\\dst"), IsOk());
  EXPECT_EQ(fs.tree("C:\\a"), (Tree{{"b", "dir"}, {"b\\dst", "dir"}}));
}

TEST(CopyTree, MergesOverExistingTree) {
  FakeFs fs;
  fs.addFile("C:\\src\\app.jar", "new app");
  fs.addFile("C:\\src\\lib\\a.jar", "A2");
  fs.addDir("C:\\src\\lib\\empty");
  fs.addFile("C:\\src\\short.txt", "abc");
  fs.addFile("C:\\dst\\app.jar", "old app, much longer than the new one");
  fs.addFile("C:\\dst\\keep.txt", "mine");
  fs.addFile("C:\\dst\\lib\\a.jar", "A1");
  fs.addFile("C:\\dst\\lib\\local.jar", "L");
  fs.addFile("C:\\dst\\short.txt", "abcdefghijklmnop");
  ASSERT_THAT(copyTree(fs, "C:\\src", "C:\\dst"), IsOk());
  EXPECT_EQ(fs.tree("C:\\dst"), (Tree{
                                    {"app.jar", "file:new app"},
                                    {"keep.txt", "file:mine"},
                                    {"lib", "dir"},
                                    {"lib\\a.jar", "file:A2"},
                                    {"lib\\empty", "dir"},
                                    {"lib\\local.jar", "file:L"},
                                    {"short.txt", "file:abc"},
                                }));
  EXPECT_EQ(fs.openCount(), 0u);
}

TEST(CopyTree, LargeFilesArriveWhole) {
  FakeFs fs;
  std::string big;
  for (int i = 0; i < 200000; ++i) big.push_back(static_cast<char>('a' + i % 23));
  fs.addFile("C:\\src\\big.bin", big);
  fs.addFile("C:\\src\\exact.bin", std::string(32 * 1024, 'x'));
  fs.addFile("C:\\src\\empty.bin", "");
  ASSERT_THAT(copyTree(fs, "C:\\src", "C:\\dst"), IsOk());
  EXPECT_EQ(fs.fileData("C:\\dst\\big.bin"), big);
  EXPECT_EQ(fs.fileData("C:\\dst\\exact.bin"), std::string(32 * 1024, 'x'));
  EXPECT_EQ(fs.fileData("C:\\dst\\empty.bin"), "");
}

TEST(CopyTree, EntriesInByteOrderOfNames) {
  FakeFs fs;
  for (const char* name : {"beta", "Alpha", "_x", "\xc3\xa9t\xc3\xa9", "zeta", "Zulu", "10", "9"}) {
    fs.addFile(std::string("C:\\src\\") + name, name);
  }
  fs.addFile("C:\\src\\dir\\inner", "i");
  ASSERT_THAT(copyTree(fs, "C:\\src", "C:\\dst"), IsOk());
  EXPECT_EQ(creates(fs), (std::vector<std::string>{"C:\\dst\\10", "C:\\dst\\9", "C:\\dst\\Alpha",
                                                   "C:\\dst\\Zulu", "C:\\dst\\_x", "C:\\dst\\beta",
                                                   "C:\\dst\\dir\\inner", "C:\\dst\\zeta",
                                                   "C:\\dst\\\xc3\xa9t\xc3\xa9"}));
}

TEST(CopyTree, LinksAreSkippedUntouched) {
  FakeFs fs;
  fs.addFile("C:\\elsewhere\\target.txt", "T");
  fs.addFile("C:\\elsewhere\\dir\\inside.txt", "I");
  fs.addLink("C:\\src\\filelink", "C:\\elsewhere\\target.txt", false);
  fs.addLink("C:\\src\\dirlink", "C:\\elsewhere\\dir", true);
  fs.addLink("C:\\src\\junction", "C:\\elsewhere\\dir", true, kReparseTagMountPoint);
  fs.addLink("C:\\src\\filejunction", "C:\\elsewhere\\target.txt", false, kReparseTagMountPoint);
  fs.addFile("C:\\src\\plain.txt", "P");
  fs.addFile("C:\\dst\\dirlink", "existing file of the same name");
  ASSERT_THAT(copyTree(fs, "C:\\src", "C:\\dst"), IsOk());
  EXPECT_EQ(fs.tree("C:\\dst"), (Tree{
                                    {"dirlink", "file:existing file of the same name"},
                                    {"plain.txt", "file:P"},
                                }));
  EXPECT_EQ(fs.tree("C:\\elsewhere"),
            (Tree{{"dir", "dir"}, {"dir\\inside.txt", "file:I"}, {"target.txt", "file:T"}}));
}

TEST(CopyTree, OtherReparsePointsCountAsWhatTheirAttributesSay) {
  FakeFs fs;
  fs.addOtherReparse("C:\\src\\dedup.bin", false, 0x80000013u, "D");
  fs.addOtherReparse("C:\\src\\cloud", true, 0x9000001Au);
  fs.addFile("C:\\src\\cloud\\f", "F");
  ASSERT_THAT(copyTree(fs, "C:\\src", "C:\\dst"), IsOk());
  EXPECT_EQ(fs.tree("C:\\dst"),
            (Tree{{"cloud", "dir"}, {"cloud\\f", "file:F"}, {"dedup.bin", "file:D"}}));
}

TEST(CopyTree, TopLevelLinkToFolderIsFollowed) {
  FakeFs fs;
  fs.addFile("C:\\real\\a", "A");
  fs.addLink("C:\\src", "C:\\real", true);
  ASSERT_THAT(copyTree(fs, "C:\\src", "C:\\dst"), IsOk());
  EXPECT_EQ(fs.tree("C:\\dst"), (Tree{{"a", "file:A"}}));
}

TEST(CopyTree, ReadOnlyStateTravelsAndBlocksTheNextCopy) {
  FakeFs fs;
  fs.addFile("C:\\src\\a.txt", "A");
  fs.addFile("C:\\src\\b.txt", "B", /*readOnly=*/true);
  fs.addFile("C:\\src\\c.txt", "C");
  fs.addFile("C:\\dst\\a.txt", "old", /*readOnly=*/true);
  // A writable file replaces... nothing: the read-only destination refuses.
  EXPECT_THAT(copyTree(fs, "C:\\src", "C:\\dst"),
              ErrorIs("open C:\\dst\\a.txt: Access is denied."));
  EXPECT_EQ(fs.fileData("C:\\dst\\a.txt"), "old");
  EXPECT_FALSE(fs.exists("C:\\dst\\b.txt"));

  ASSERT_THAT(fs.setReadOnly("C:\\dst\\a.txt", false), IsOk());
  ASSERT_THAT(copyTree(fs, "C:\\src", "C:\\dst"), IsOk());
  EXPECT_EQ(fs.tree("C:\\dst"),
            (Tree{{"a.txt", "file:A"}, {"b.txt", "ro-file:B"}, {"c.txt", "file:C"}}));

  // The read-only copy refuses the same update again, and the copy stops.
  fs.addFile("C:\\src\\c.txt", "C2");
  EXPECT_THAT(copyTree(fs, "C:\\src", "C:\\dst"),
              ErrorIs("open C:\\dst\\b.txt: Access is denied."));
  EXPECT_EQ(fs.fileData("C:\\dst\\c.txt"), "C");
}

TEST(CopyTree, WritableSourceClearsReadOnlyOfNothingElse) {
  FakeFs fs;
  fs.addFile("C:\\src\\a.txt", "A");
  ASSERT_THAT(copyTree(fs, "C:\\src", "C:\\dst"), IsOk());
  EXPECT_FALSE(fs.readOnly("C:\\dst\\a.txt"));
}

TEST(CopyTree, DestinationShapesThatRefuse) {
  struct Case {
    const char* name;
    void (*setUp)(FakeFs&);
    const char* src;
    const char* dst;
    const char* want;
  };
  const Case cases[] = {
      {"folder over file",
       [](FakeFs& fs) {
         fs.addFile("C:\\src\\x\\in", "1");
         fs.addFile("C:\\dst\\x", "file");
       },
       "C:\\src", "C:\\dst", "mkdir C:\\dst\\x: The system cannot find the path specified."},
      {"file over folder",
       [](FakeFs& fs) {
         fs.addFile("C:\\src\\x", "1");
         fs.addDir("C:\\dst\\x");
       },
       "C:\\src", "C:\\dst", "open C:\\dst\\x: is a directory"},
      {"destination is a file",
       [](FakeFs& fs) {
         fs.addFile("C:\\src\\a", "1");
         fs.addFile("C:\\dst", "file");
       },
       "C:\\src", "C:\\dst", "mkdir C:\\dst: The system cannot find the path specified."},
      {"parent of the destination is a file",
       [](FakeFs& fs) {
         fs.addFile("C:\\src\\a", "1");
         fs.addFile("C:\\top", "file");
       },
       "C:\\src", "C:\\top\\sub\\dst", "mkdir C:\\top: The system cannot find the path specified."},
      {"source is a file", [](FakeFs& fs) { fs.addFile("C:\\src", "1"); }, "C:\\src", "C:\\dst",
       "source is not a directory"},
      {"source missing", [](FakeFs&) {}, "C:\\src", "C:\\dst",
       "CreateFile C:\\src: The system cannot find the file specified."},
      {"source parent missing", [](FakeFs&) {}, "C:/nope//src/", "C:\\dst",
       "CreateFile C:\\nope\\src: The system cannot find the path specified."},
  };
  for (const Case& c : cases) {
    FakeFs fs;
    c.setUp(fs);
    auto before = fs.tree("C:\\");
    bool dstExisted = fs.exists(c.dst);
    EXPECT_THAT(copyTree(fs, c.src, c.dst), ErrorIs(c.want)) << c.name;
    EXPECT_EQ(fs.openCount(), 0u) << c.name;
    if (!dstExisted && std::string(c.want).rfind("mkdir", 0) != 0) {
      EXPECT_EQ(fs.tree("C:\\"), before) << c.name << ": nothing may be created";
    }
  }
}

TEST(CopyTree, PathsAreCleanedAndErrorsCarryTheCleanForm) {
  FakeFs fs;
  fs.addFile("C:\\App\\update\\lib\\a.jar", "A");
  fs.addDir("C:\\App\\lib\\a.jar");
  EXPECT_THAT(copyTree(fs, "C:/App//update/", "C:/App/./"),
              ErrorIs("open C:\\App\\lib\\a.jar: is a directory"));
}

TEST(CopyTree, UpdateFolderInsideItsDestination) {
  FakeFs fs;
  fs.addFile("C:\\App\\update\\app.jar", "new");
  fs.addFile("C:\\App\\update\\update\\nested", "n");
  fs.addFile("C:\\App\\app.jar", "old");
  ASSERT_THAT(copyTree(fs, "C:\\App/update", "C:\\App"), IsOk());
  EXPECT_EQ(fs.fileData("C:\\App\\app.jar"), "new");
  EXPECT_EQ(fs.fileData("C:\\App\\update\\nested"), "n");
  EXPECT_EQ(fs.fileData("C:\\App\\update\\update\\nested"), "n");
}

TEST(CopyTree, RefusesToCopyAFolderIntoItself) {
  struct Case {
    const char* name;
    void (*setUp)(FakeFs&);
    const char* dst;
    const char* want;
  };
  const Case cases[] = {
      {"same path", [](FakeFs&) {}, "C:\\src",
       "copy C:\\src C:\\src: destination is the source folder"},
      {"same folder spelt otherwise", [](FakeFs&) {}, "C:/x/../src/",
       "copy C:\\src C:\\src: destination is the source folder"},
      {"link to the source", [](FakeFs& fs) { fs.addLink("C:\\alias", "C:\\src", true); },
       "C:\\alias", "copy C:\\src C:\\alias: destination is the source folder"},
      {"inside the source", [](FakeFs&) {}, "C:\\src\\sub\\deeper",
       "copy C:\\src C:\\src\\sub\\deeper: destination is inside the source folder"},
      {"inside the source through a junction",
       [](FakeFs& fs) { fs.addLink("C:\\j", "C:\\src\\sub", true, kReparseTagMountPoint); },
       "C:\\j\\new", "copy C:\\src C:\\j\\new: destination is inside the source folder"},
      {"a folder below leads back into the source",
       [](FakeFs& fs) { fs.addLink("C:\\dst\\sub", "C:\\src\\sub", true); }, "C:\\dst",
       "copy C:\\src\\sub C:\\dst\\sub: destination is the source folder"},
  };
  for (const Case& c : cases) {
    FakeFs fs;
    fs.addFile("C:\\src\\a.txt", "precious");
    fs.addFile("C:\\src\\sub\\b.txt", "also precious");
    c.setUp(fs);
    EXPECT_THAT(copyTree(fs, "C:\\src", c.dst), ErrorIs(c.want)) << c.name;
    EXPECT_EQ(fs.fileData("C:\\src\\a.txt"), "precious") << c.name;
    EXPECT_EQ(fs.fileData("C:\\src\\sub\\b.txt"), "also precious") << c.name;
  }
}

// A volume that reports no file identities, as some network file systems
// do: the guard still sees the plain spellings.
class NoIdentityFs : public FaultFs {
 public:
  using FaultFs::FaultFs;
  Result<FileIdentity> identity(std::string_view path) override {
    return fakeError("CreateFile", path, kErrorNotSupported);
  }
};

TEST(CopyTree, RefusesToCopyIntoItselfWithoutFileIdentities) {
  struct Case {
    const char* dst;
    const char* want;
  };
  const Case cases[] = {
      {"C:\\src", "copy C:\\src C:\\src: destination is the source folder"},
      {"c:/x/../SRC/", "copy C:\\src c:\\SRC: destination is the source folder"},
      {"C:\\src\\sub\\deeper",
       "copy C:\\src C:\\src\\sub\\deeper: destination is inside the source folder"},
      {"C:\\Src\\new", "copy C:\\src C:\\Src\\new: destination is inside the source folder"},
      {"C:\\src2", "<success>"},  // a sibling that only begins alike
      {"C:\\sr", "<success>"},
  };
  for (const Case& c : cases) {
    FakeFs base;
    base.addFile("C:\\src\\a.txt", "precious");
    base.addFile("C:\\src\\sub\\b.txt", "also precious");
    NoIdentityFs fs(base);
    fs.stopBefore(5000);  // a copy into itself would otherwise never end
    Status s;
    EXPECT_NO_THROW(s = copyTree(fs, "C:\\src", c.dst)) << c.dst;
    EXPECT_EQ(errorText(s), c.want) << c.dst;
    EXPECT_EQ(base.fileData("C:\\src\\a.txt"), "precious") << c.dst;
    EXPECT_EQ(base.fileData("C:\\src\\sub\\b.txt"), "also precious") << c.dst;
    if (std::string(c.want) == "<success>") {
      EXPECT_EQ(base.fileData(std::string(c.dst) + "\\sub\\b.txt"), "also precious") << c.dst;
    }
  }
}

// A ReFS volume: every 64-bit file index is the same, the 128-bit ids tell
// the files apart.
class CollidingIndexFs : public FaultFs {
 public:
  using FaultFs::FaultFs;
  Result<FileIdentity> identity(std::string_view path) override {
    Result<FileIdentity> id = FaultFs::identity(path);
    if (!id) return id;
    FileIdentity refs{id->volume, 42};
    refs.idVolume = 0x1234;
    refs.id[0] = 1;  // never all zeros, also for the fake's root (index 0)
    for (int i = 0; i < 8; ++i) refs.id[15 - i] = static_cast<std::uint8_t>(id->index >> (8 * i));
    return refs;
  }
};

TEST(CopyTree, IdsTellFoldersApartWhereIndexesCollide) {
  struct Case {
    const char* dst;
    const char* want;
  };
  const Case cases[] = {
      {"C:\\dst", "<success>"},
      {"C:\\App", "<success>"},  // an existing folder
      {"C:\\src", "copy C:\\src C:\\src: destination is the source folder"},
      {"C:\\link", "copy C:\\src C:\\link: destination is the source folder"},
      {"C:\\src\\sub\\new",
       "copy C:\\src C:\\src\\sub\\new: destination is inside the source folder"},
  };
  for (const Case& c : cases) {
    FakeFs base;
    base.addFile("C:\\src\\a.txt", "precious");
    base.addFile("C:\\src\\sub\\b.txt", "also precious");
    base.addDir("C:\\App");
    base.addLink("C:\\link", "C:\\src", true);
    CollidingIndexFs fs(base);
    fs.stopBefore(5000);
    EXPECT_EQ(errorText(copyTree(fs, "C:\\src", c.dst)), c.want) << c.dst;
    EXPECT_EQ(base.fileData("C:\\src\\a.txt"), "precious") << c.dst;
    if (std::string(c.want) == "<success>") {
      EXPECT_EQ(base.fileData(std::string(c.dst) + "\\sub\\b.txt"), "also precious") << c.dst;
    }
  }
}

// A failure of one operation at one file, and what the copy leaves behind.
TEST(CopyTree, FailuresEndTheCopyWithTheOperationsError) {
  struct Case {
    const char* name;
    Op op;
    const char* path;
    int skip;
    std::uint32_t code;
    const char* word;
    const char* want;
    const char* bData;  // what C:\dst\b.bin holds afterwards, nullptr: absent
  };
  const Case cases[] = {
      {"source open", Op::openRead, "C:\\src\\b.bin", 0, kErrorAccessDenied, "",
       "open C:\\src\\b.bin: Access is denied.", "old b"},
      {"destination create", Op::createAlways, "C:\\dst\\b.bin", 0, kErrorUserMappedFile, "",
       "open C:\\dst\\b.bin: The requested operation cannot be performed on a file with a "
       "user-mapped section open.",
       "old b"},
      {"disk full mid-file", Op::write, "C:\\dst\\b.bin", 1, kErrorDiskFull, "",
       "write C:\\dst\\b.bin: There is not enough space on the disk.", "first"},
      {"read breaks", Op::read, "C:\\src\\b.bin", 1, kErrorNotReady, "",
       "read C:\\src\\b.bin: The device is not ready.", "first"},
      {"flush", Op::flush, "C:\\dst\\b.bin", 0, kErrorDiskFull, "",
       "sync C:\\dst\\b.bin: There is not enough space on the disk.", "full"},
      {"source query after copy", Op::stat, "C:\\src\\b.bin", 0, kErrorAccessDenied, "",
       "CreateFile C:\\src\\b.bin: Access is denied.", "full"},
      {"close after a good copy", Op::close, "C:\\dst\\b.bin", 0, kErrorDiskFull, "",
       "close C:\\dst\\b.bin: There is not enough space on the disk.", "full"},
      {"listing breaks off", Op::list, "C:\\src\\sub", 0, kErrorNotReady, "FindNextFile",
       "FindNextFile C:\\src\\sub: The device is not ready.", "full"},
      {"listing cannot start", Op::list, "C:\\src", 0, kErrorAccessDenied, "readdir",
       "readdir C:\\src: Access is denied.", "old b"},
      {"folder creation", Op::makeDirs, "C:\\dst\\sub", 0, kErrorAccessDenied, "",
       "mkdir C:\\dst\\sub: Access is denied.", "full"},
  };
  const std::string full = std::string(32 * 1024, 'f') + std::string(100, 's');
  for (const Case& c : cases) {
    FakeFs base;
    base.addFile("C:\\src\\a.txt", "A");
    base.addFile("C:\\src\\b.bin", full);
    base.addFile("C:\\src\\c.txt", "C");
    base.addFile("C:\\src\\sub\\d.txt", "D");
    base.addFile("C:\\dst\\b.bin", "old b");
    FaultFs fs(base);
    fs.failOn(c.op, c.path, c.code, c.skip, c.word);
    EXPECT_THAT(copyTree(fs, "C:\\src", "C:\\dst"), ErrorIs(c.want)) << c.name;
    EXPECT_EQ(base.openCount(), 0u) << c.name << ": every file closed";
    std::optional<std::string> b = base.fileData("C:\\dst\\b.bin");
    std::string wantB = c.bData;
    if (wantB == "first") wantB = full.substr(0, 32 * 1024);
    if (wantB == "full") wantB = full;
    EXPECT_EQ(b, wantB) << c.name;
    // Entries after the failing one are not visited.
    bool failedInSub = std::string(c.path).find("sub") != std::string::npos;
    EXPECT_EQ(base.exists("C:\\dst\\c.txt"), failedInSub) << c.name;
    EXPECT_FALSE(base.exists("C:\\dst\\sub\\d.txt")) << c.name;
  }
}

TEST(FileCopy, ReadOnlyStateFailure) {
  FakeFs base;
  base.addFile("C:\\src\\ro.txt", "R", /*readOnly=*/true);
  base.addFile("C:\\src\\z.txt", "Z");
  FaultFs fs(base);
  fs.failOn(Op::setReadOnly, "C:\\dst\\ro.txt", kErrorAccessDenied);
  EXPECT_THAT(copyTree(fs, "C:\\src", "C:\\dst"),
              ErrorIs("chmod C:\\dst\\ro.txt: Access is denied."));
  EXPECT_EQ(base.fileData("C:\\dst\\ro.txt"), "R");
  EXPECT_FALSE(base.exists("C:\\dst\\z.txt"));
  EXPECT_EQ(base.openCount(), 0u);
}

TEST(FileCopy, ClosingRule) {
  FakeFs base;
  base.addFile("C:\\s", "data");
  {
    // A failing close of the destination replaces an earlier error.
    FaultFs fs(base);
    fs.failOn(Op::flush, "C:\\d", kErrorDiskFull);
    fs.failOn(Op::close, "C:\\d", kErrorInvalidHandle);
    fs.startLog();
    EXPECT_THAT(copyFile(fs, "C:\\s", "C:\\d"), ErrorIs("close C:\\d: The handle is invalid."));
    std::vector<std::string> closes;
    for (const std::string& call : fs.log()) {
      if (call.rfind("close ", 0) == 0) closes.push_back(call);
    }
    EXPECT_EQ(closes, (std::vector<std::string>{"close C:\\d", "close C:\\s"}));
  }
  {
    // The source's close error is ignored.
    FaultFs fs(base);
    fs.failOn(Op::close, "C:\\s", kErrorInvalidHandle);
    EXPECT_THAT(copyFile(fs, "C:\\s", "C:\\d"), IsOk());
    EXPECT_EQ(base.fileData("C:\\d"), "data");
  }
  {
    // A failing create closes only the source; a failing open touches
    // nothing.
    FaultFs fs(base);
    fs.failOn(Op::createAlways, "C:\\d", kErrorAccessDenied);
    fs.startLog();
    EXPECT_THAT(copyFile(fs, "C:\\s", "C:\\d"), ErrorIs("open C:\\d: Access is denied."));
    EXPECT_EQ(fs.log().back(), "close C:\\s");
    EXPECT_EQ(base.openCount(), 0u);
  }
  {
    FaultFs fs(base);
    fs.startLog();
    EXPECT_THAT(copyFile(fs, "C:\\missing", "C:\\d"),
                ErrorIs("open C:\\missing: The system cannot find the file specified."));
    EXPECT_EQ(fs.log(), (std::vector<std::string>{"openRead C:\\missing"}));
  }
}

TEST(CopyTree, DeepTreeNeedsNoDeepStack) {
  FakeFs fs;
  std::string src = "C:\\src";
  std::string path = src;
  for (int i = 0; i < 1000; ++i) path += "\\d";
  fs.addFile(path + "\\leaf", "L");
  ASSERT_THAT(copyTree(fs, src, "C:\\dst"), IsOk());
  EXPECT_EQ(fs.fileData("C:\\dst" + path.substr(src.size()) + "\\leaf"), "L");
}

}  // namespace
}  // namespace launcher
