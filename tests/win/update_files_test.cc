// The tree copy, the removal and the update roll on real files.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/appconf.h"
#include "platform/fs_win.h"
#include "platform/winerror_win.h"
#include "support/scratch_dir_win.h"
#include "update/copy_tree.h"
#include "update/remove_tree.h"
#include "update/update_roll.h"

namespace launcher {
namespace {

using launcher::testing::CurrentDirectory;
using launcher::testing::ScratchDir;

// Gives each test a scratch folder and the real Windows file system. The helpers take paths
// relative to that folder, with backslashes; the functions under test get full paths built with
// dir_ / rel.
class UpdateFiles : public ::testing::Test {
 protected:
  // Writes a file below the scratch folder, making its folders first.
  void put(const std::string& rel, const std::string& content) {
    // Makes each parent in turn: "App\\lib\\a.jar" gives "App", then "App\\lib". The result is
    // ignored because CreateDirectoryW also fails when the folder exists; a real failure shows up
    // in the read-back below.
    for (std::size_t cut = rel.find('\\'); cut != std::string::npos;
         cut = rel.find('\\', cut + 1)) {
      CreateDirectoryW(widen(dir_ / rel.substr(0, cut)).c_str(), nullptr);
    }
    dir_.file(rel, content);
    // A failed ASSERT leaves only this helper, so the calling test is marked as failed but runs
    // on.
    ASSERT_EQ(ScratchDir::read(dir_ / rel), content) << rel;
  }
  // True for files and folders alike. A path whose attributes cannot be read for some other reason
  // also counts as absent.
  bool exists(const std::string& rel) const {
    return GetFileAttributesW(widen(dir_ / rel).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  bool isReadOnly(const std::string& rel) const {
    DWORD attrs = GetFileAttributesW(widen(dir_ / rel).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first check a missing file would
    // pass as read-only.
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) != 0;
  }
  std::string read(const std::string& rel) const { return ScratchDir::read(dir_ / rel); }

  // Runs the update phase with rolling switched on and returns the lines it reported, in order.
  // The clean flag chooses whether the update folder is removed after the copy; the outcome is
  // stored only if the caller passes a place for it.
  std::vector<std::string> roll(const std::string& baseDir, bool clean,
                                PhaseOutcome* outcome = nullptr) {
    AppConf conf;
    conf.BaseDir = baseDir;
    conf.Update.RollUpdate = true;
    conf.Update.CleanAfterUpdate = clean;
    std::vector<std::string> lines;
    // The callback receives string views, so each line is copied into a string that outlives the
    // call.
    PhaseOutcome result = runUpdateRoll(
        conf, [&](std::string_view l) { lines.emplace_back(l); }, windowsFileSystem());
    if (outcome) *outcome = result;
    return lines;
  }

  ScratchDir dir_;
  FileSystem& fs_ = windowsFileSystem();
};

// "<op> <path>: " followed by a non-empty message (Wine words messages
// differently from Windows).
void expectError(const Status& s, const std::string& prefix, std::uint32_t code) {
  // Needed before error() is read. It leaves only this helper, so the calling test continues after
  // a failure.
  ASSERT_FALSE(s.ok()) << "expected " << prefix;
  EXPECT_EQ(s.error().text.substr(0, prefix.size()), prefix) << s.error().text;
  EXPECT_GT(s.error().text.size(), prefix.size()) << s.error().text;
  // Windows system messages normally end in CR LF; this checks that no carriage return gets into
  // the error text.
  EXPECT_EQ(s.error().text.find('\r'), std::string::npos);
  EXPECT_EQ(s.error().code, code) << s.error().text;
}

// Covers the three things that can happen to a file in the base folder: replaced when the update
// has it too, kept when only the base has it, and added, with its folders, when only the update
// has it.
TEST_F(UpdateFiles, RollMergesIntoTheBaseDirectoryAndRemovesTheUpdate) {
  // Much longer than its replacement, so the comparison below fails if the old content is not cut
  // off.
  put("App\\app.jar", std::string(100000, 'o'));
  put("App\\user.conf", "mine");
  put("App\\lib\\a.jar", "old a");
  put("App\\lib\\local.jar", "L");
  std::string big(300000, '\0');
  // 31 is odd, so the bytes run through all 256 values and a copy that treated the data as text
  // would show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
  put("App\\update\\app.jar", "short new app");
  put("App\\update\\lib\\a.jar", "new a");
  put("App\\update\\lib\\big.bin", big);
  put("App\\update\\new\\deep\\er\\x.txt", "x");
  PhaseOutcome outcome;
  std::string app = dir_ / "App";
  EXPECT_EQ(roll(app, true, &outcome),
            (std::vector<std::string>{"update dir at path " + app + "/update\n",
                                      "update directory deleted " + app + "/update\n"}));
  // A successful roll does not end the launch.
  EXPECT_FALSE(outcome.ends());
  EXPECT_EQ(read("App\\app.jar"), "short new app");
  EXPECT_EQ(read("App\\user.conf"), "mine");
  EXPECT_EQ(read("App\\lib\\a.jar"), "new a");
  EXPECT_EQ(read("App\\lib\\local.jar"), "L");
  EXPECT_EQ(read("App\\lib\\big.bin"), big);
  EXPECT_EQ(read("App\\new\\deep\\er\\x.txt"), "x");
  EXPECT_FALSE(exists("App\\update"));
}

// The order is that of the byte values: 'A' is 0x41, '_' is 0x5F and 'b' is 0x62. An order that
// ignores case by folding to capitals would put beta before _x.
TEST_F(UpdateFiles, NamesAreCopiedInByteOrder) {
  // Each name stands as a folder at the destination, so the copy stops at
  // the first one it reaches: Alpha, then _x, then beta.
  for (const char* name : {"beta", "Alpha", "_x"}) {
    put(std::string("src\\") + name, name);
    dir_.dir("dst");
    dir_.dir(std::string("dst\\") + name);
  }
  std::string src = dir_ / "src";
  std::string dst = dir_ / "dst";
  // Each pass gets one name further: the copy stops at the folder in its way, the test removes
  // that folder, and the next pass stops at the following one. With the last one gone the copy
  // succeeds.
  for (const char* expected : {"Alpha", "_x", "beta"}) {
    Status s = copyTree(fs_, src, dst);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().text, "open " + dst + "\\" + expected + ": is a directory");
    ASSERT_TRUE(RemoveDirectoryW(widen(dst + "\\" + expected).c_str()));
  }
  EXPECT_TRUE(copyTree(fs_, src, dst));
  EXPECT_EQ(read("dst\\_x"), "_x");
}

TEST_F(UpdateFiles, FolderOverFileAndMissingParents) {
  put("src\\x\\in.txt", "in");
  put("dst\\x", "a file");
  // Code 3 is ERROR_PATH_NOT_FOUND, which the copy reports when a file stands where a folder is
  // needed. That file must keep its content.
  expectError(copyTree(fs_, dir_ / "src", dir_ / "dst"), "mkdir " + (dir_ / "dst\\x") + ": ", 3);
  EXPECT_EQ(read("dst\\x"), "a file");

  put("blocker", "file");
  // The error names the parent that is a file, not the full destination that was asked for.
  expectError(copyTree(fs_, dir_ / "src", dir_ / "blocker\\a\\b"),
              "mkdir " + (dir_ / "blocker") + ": ", 3);
  ASSERT_TRUE(copyTree(fs_, dir_ / "src", dir_ / "made\\with\\parents"));
  EXPECT_EQ(read("made\\with\\parents\\x\\in.txt"), "in");
}

TEST_F(UpdateFiles, SourceThatIsNotAFolder) {
  put("file", "f");
  Status s = copyTree(fs_, dir_ / "file", dir_ / "dst");
  ASSERT_FALSE(s.ok());
  // This text carries neither a path nor an operation, so it is compared whole.
  EXPECT_EQ(s.error().text, "source is not a directory");
  // The source is checked before the destination is created, so a bad source leaves no empty
  // folder behind.
  EXPECT_FALSE(exists("dst"));
  // Given with forward slashes and a doubled separator, the error carries
  // the cleaned path.
  std::string slashed = dir_.path();
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  // The doubled and the trailing slash are gone from the reported path and the separators are
  // backslashes. Code 2 is ERROR_FILE_NOT_FOUND.
  expectError(copyTree(fs_, slashed + "//missing/", dir_ / "dst"),
              "CreateFile " + (dir_ / "missing") + ": ", 2);
  EXPECT_FALSE(exists("dst"));
}

TEST_F(UpdateFiles, FileHeldOpenWithoutWriteSharingStopsTheCopy) {
  put("App\\update\\a.txt", "new a");
  put("App\\update\\b.txt", "new b");
  put("App\\update\\c.txt", "new c");
  put("App\\b.txt", "old b");
  // Others may read this file but not open it for writing, so replacing it fails with code 32,
  // ERROR_SHARING_VIOLATION.
  HANDLE held = CreateFileW(widen(dir_ / "App\\b.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The direct copy supplies the error that the roll must then report word for word, so both have
  // to run while the file is held.
  Status s = copyTree(fs_, dir_ / "App\\update", dir_ / "App");
  PhaseOutcome outcome;
  std::vector<std::string> lines = roll(dir_ / "App", true, &outcome);
  CloseHandle(held);
  expectError(s, "open " + (dir_ / "App\\b.txt") + ": ", 32);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "update roll error " + s.error().text + "\n");
  EXPECT_EQ(outcome.exitStatus, std::optional<std::int32_t>(-1));
  // Files go in name order and the copy is not undone: a.txt is already new, b.txt is untouched
  // and c.txt was never reached.
  EXPECT_EQ(read("App\\a.txt"), "new a");
  EXPECT_EQ(read("App\\b.txt"), "old b");
  EXPECT_FALSE(exists("App\\c.txt"));
  // After a failed copy the update folder is left alone, so nothing that has not been copied yet
  // is lost.
  EXPECT_TRUE(exists("App\\update\\c.txt"));
}

TEST_F(UpdateFiles, UpdateFileHeldWithoutDeleteSharingFailsTheRemoval) {
  put("App\\update\\a.txt", "new a");
  put("App\\update\\lib\\b.jar", "new b");
  put("App\\update\\z.txt", "new z");
  // Reading is shared, so the copy of this file succeeds; deleting is not, so only the removal
  // fails.
  HANDLE held = CreateFileW(widen(dir_ / "App\\update\\lib\\b.jar").c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  PhaseOutcome outcome;
  std::string app = dir_ / "App";
  std::vector<std::string> lines = roll(app, true, &outcome);
  CloseHandle(held);
  ASSERT_EQ(lines.size(), 2u);
  // The slash before "update" comes from joining the base folder, the backslashes after it from
  // the walk down the tree.
  std::string prefix = "update clean error remove " + app + "/update\\lib\\b.jar: ";
  EXPECT_EQ(lines[1].substr(0, prefix.size()), prefix) << lines[1];
  // Unlike the copy error, the removal error is reported without a line break at its end.
  EXPECT_NE(lines[1].back(), '\n');
  EXPECT_EQ(outcome.exitStatus, std::optional<std::int32_t>(-1));
  EXPECT_EQ(read("App\\lib\\b.jar"), "new b");
  EXPECT_EQ(read("App\\z.txt"), "new z");
  // The removal goes on past the file it cannot delete: z.txt is gone as well, and only the held
  // file and its folders stay.
  EXPECT_FALSE(exists("App\\update\\a.txt"));
  EXPECT_FALSE(exists("App\\update\\z.txt"));
  EXPECT_TRUE(exists("App\\update\\lib\\b.jar"));
  // The next launch copies the rest again and finishes.
  EXPECT_EQ(roll(app, true).back(), "update directory deleted " + app + "/update\n");
  EXPECT_FALSE(exists("App\\update"));
}

// An empty update folder is still an update and gets removed. The second roll then finds no
// folder, which is reported in one line and is not an error; a missing base directory is treated
// the same way.
TEST_F(UpdateFiles, EmptyUpdateFolderAndMissingOnes) {
  dir_.dir("App");
  dir_.dir("App\\update");
  std::string app = dir_ / "App";
  EXPECT_EQ(roll(app, true),
            (std::vector<std::string>{"update dir at path " + app + "/update\n",
                                      "update directory deleted " + app + "/update\n"}));
  EXPECT_FALSE(exists("App\\update"));
  EXPECT_EQ(roll(app, true), std::vector<std::string>{"update directory " + app +
                                                      "/update doesn't exist. skip update\n"});
  std::string missing = dir_ / "NoSuchApp";
  PhaseOutcome outcome;
  EXPECT_EQ(roll(missing, true, &outcome),
            std::vector<std::string>{"update directory " + missing +
                                     "/update doesn't exist. skip update\n"});
  EXPECT_FALSE(outcome.ends());
}

// The roll announces the update because the path exists; the copy then finds that it is not a
// folder, and the phase ends with status -1.
TEST_F(UpdateFiles, UpdateFolderThatIsAFile) {
  put("App\\update", "not a folder");
  PhaseOutcome outcome;
  std::string app = dir_ / "App";
  EXPECT_EQ(roll(app, true, &outcome),
            (std::vector<std::string>{"update dir at path " + app + "/update\n",
                                      "update roll error source is not a directory\n"}));
  EXPECT_EQ(outcome.exitStatus, std::optional<std::int32_t>(-1));
}

TEST_F(UpdateFiles, BaseDirectorySpellings) {
  std::string app = dir_ / "App";
  std::string slashed = app;
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  struct Case {
    std::string base;
    std::string shown;
  };
  // The messages keep the base directory as it was given. A trailing backslash stays and gets the
  // slash after it, while a trailing slash is not doubled.
  const Case cases[] = {
      {app + "\\", app + "\\/update"},
      {slashed, slashed + "/update"},
      {slashed + "/", slashed + "/update"},
  };
  for (const Case& c : cases) {
    // Written anew on each pass, because the roll before it removed the folder. The text holds the
    // spelling, so a file left by an earlier pass cannot satisfy the check.
    put("App\\update\\lib\\a.txt", "A for " + c.base);
    EXPECT_EQ(roll(c.base, true),
              (std::vector<std::string>{"update dir at path " + c.shown + "\n",
                                        "update directory deleted " + c.shown + "\n"}))
        << c.base;
    EXPECT_EQ(read("App\\lib\\a.txt"), "A for " + c.base);
    EXPECT_FALSE(exists("App\\update"));
  }
}

TEST_F(UpdateFiles, EmptyBaseDirectoryUsesTheCurrentFolder) {
  put("Work\\update\\a.txt", "A");
  put("Work\\update\\sub\\b.txt", "B");
  {
    CurrentDirectory cwd(dir_ / "Work");
    // For an empty base the path is plain "update". With a separator in front it would mean a
    // folder at the root of the drive.
    EXPECT_EQ(roll("", true), (std::vector<std::string>{"update dir at path update\n",
                                                        "update directory deleted update\n"}));
  }
  EXPECT_EQ(read("Work\\a.txt"), "A");
  EXPECT_EQ(read("Work\\sub\\b.txt"), "B");
  EXPECT_FALSE(exists("Work\\update"));
}

TEST_F(UpdateFiles, ReadOnlyFilesTravelAndLeaveTheUpdate) {
  put("App\\update\\ro.txt", "R");
  ASSERT_TRUE(
      SetFileAttributesW(widen(dir_ / "App\\update\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  put("App\\update\\rw.txt", "W");
  // Two lines mean that both the copy and the removal reported. Windows refuses to delete a
  // read-only file, so the removal has to deal with the attribute first.
  EXPECT_EQ(roll(dir_ / "App", true).size(), 2u);
  // The attribute goes along with the copied file, and a file without it must not gain it.
  EXPECT_TRUE(isReadOnly("App\\ro.txt"));
  EXPECT_FALSE(isReadOnly("App\\rw.txt"));
  EXPECT_EQ(read("App\\ro.txt"), "R");
  EXPECT_FALSE(exists("App\\update"));
}

TEST_F(UpdateFiles, TreesBeyondTheClassicPathLimit) {
  // The full path grows to at least 400 characters, past the classic limit of 260, while each
  // single name has only 40, so just the total length is put to the test.
  std::string rel = "src";
  while ((dir_ / rel).size() < 400) rel += "\\" + std::string(40, 'd');
  put(rel + "\\leaf.txt", "deep");
  // Drops "src" and keeps the rest, which starts with a backslash, so both trees have the same
  // shape.
  std::string dstRel = "dst" + rel.substr(3);
  ASSERT_TRUE(copyTree(fs_, dir_ / "src", dir_ / "dst"));
  EXPECT_EQ(read(dstRel + "\\leaf.txt"), "deep");
  ASSERT_TRUE(removeTree(fs_, dir_ / "src"));
  EXPECT_FALSE(exists("src"));
}

TEST_F(UpdateFiles, CopyOntoItselfIsRefusedBeforeAnyFileIsTouched) {
  put("src\\a.txt", "precious");
  put("src\\sub\\b.txt", "also precious");
  std::string src = dir_ / "src";
  // "\\.\\" is another spelling of the same folder. The message shows both paths cleaned, which is
  // why they come out equal.
  Status same = copyTree(fs_, src, src + "\\.\\");
  ASSERT_FALSE(same.ok());
  EXPECT_EQ(same.error().text, "copy " + src + " " + src + ": destination is the source folder");
  // Copying a folder into its own subtree could go on meeting its own output, so this is refused
  // as well, even though the destination does not exist yet.
  Status inside = copyTree(fs_, src, src + "\\sub\\inner");
  ASSERT_FALSE(inside.ok());
  EXPECT_EQ(inside.error().text,
            "copy " + src + " " + src + "\\sub\\inner: destination is inside the source folder");
  // Replacing a file with itself would empty it before it is read, so the contents are checked,
  // not just the errors.
  EXPECT_EQ(read("src\\a.txt"), "precious");
  EXPECT_EQ(read("src\\sub\\b.txt"), "also precious");
  EXPECT_FALSE(exists("src\\sub\\inner"));
}

TEST_F(UpdateFiles, RemovalOfReadOnlyAndNestedEntries) {
  put("U\\a\\b\\c.txt", "c");
  put("U\\ro.txt", "r");
  ASSERT_TRUE(SetFileAttributesW(widen(dir_ / "U\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  dir_.dir("U\\empty");
  ASSERT_TRUE(removeTree(fs_, dir_ / "U"));
  EXPECT_FALSE(exists("U"));
  // Removing a tree that does not exist counts as success.
  EXPECT_TRUE(removeTree(fs_, dir_ / "U"));  // already gone
}

// Windows would read a path only up to a NUL character, so the operation
// would reach another file or folder than the one named: such paths are
// refused as invalid names.
TEST_F(UpdateFiles, PathsHoldingANulCharacterAreRefused) {
  put("App\\keep.txt", "keep");
  put("App\\update\\a.txt", "new a");
  const std::string nul(1, '\0');
  const std::string keep = dir_ / "App\\keep.txt";
  // The part before the NUL is the path of an existing file, so an operation that got through
  // would change or delete keep.txt, and the checks below would notice.
  const std::string cut = keep + nul + "x";
  expectError(fs_.deleteFile(cut), "remove " + cut + ": ", ERROR_INVALID_NAME);
  expectError(fs_.setReadOnly(cut, true), "chmod " + cut + ": ", ERROR_INVALID_NAME);
  Result<FileHandle> created = fs_.createAlways(cut);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().code, static_cast<std::uint32_t>(ERROR_INVALID_NAME));
  Result<PathInfo> info = fs_.stat(cut);
  ASSERT_FALSE(info);
  EXPECT_EQ(info.error().code, static_cast<std::uint32_t>(ERROR_INVALID_NAME));
  // A refused name must not be taken for a path that does not exist.
  EXPECT_FALSE(isNotExist(info.error()));
  EXPECT_EQ(read("App\\keep.txt"), "keep");
  EXPECT_FALSE(isReadOnly("App\\keep.txt"));
  // Here the part before the NUL is the whole App folder.
  expectError(removeTree(fs_, dir_ / "App" + nul + "x"),
              "CreateFile " + (dir_ / "App") + nul + "x: ", ERROR_INVALID_NAME);
  EXPECT_EQ(read("App\\keep.txt"), "keep");

  // A base directory whose NUL element the copy's cleaning drops: the copy
  // goes ahead, the removal of the update folder text is refused.
  std::string base = dir_ / "App\\" + nul + "\\..";
  PhaseOutcome outcome;
  std::vector<std::string> lines = roll(base, true, &outcome);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "update dir at path " + base + "/update\n");
  // The error shows the path as it was given, NUL included. The update's file is therefore both
  // copied and still in its folder at the end.
  EXPECT_EQ(lines[1].rfind("update clean error CreateFile " + base + "/update: ", 0), 0u)
      << lines[1];
  EXPECT_EQ(outcome.exitStatus, std::optional<std::int32_t>(-1));
  EXPECT_EQ(read("App\\keep.txt"), "keep");
  EXPECT_EQ(read("App\\a.txt"), "new a");
  EXPECT_TRUE(exists("App\\update\\a.txt"));
}

TEST_F(UpdateFiles, MetadataAndListing) {
  put("d\\f.txt", "f");
  dir_.dir("d\\sub");
  Result<PathInfo> folder = fs_.stat(dir_ / "d");
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->isDir());
  Result<PathInfo> file = fs_.lstat(dir_ / "d\\f.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, EntryKind::file);
  Result<std::vector<DirEntry>> entries = fs_.list(dir_ / "d");
  ASSERT_TRUE(entries);
  // Exactly two, so the "." and ".." entries that Windows lists are left out.
  ASSERT_EQ(entries->size(), 2u);
  // The kind is looked up by name, so the test does not depend on the order of the listing.
  for (const DirEntry& e : *entries) {
    EXPECT_EQ(e.kind, e.name == "sub" ? EntryKind::folder : EntryKind::file) << e.name;
  }
  Result<FileIdentity> a = fs_.identity(dir_ / "d");
  Result<FileIdentity> b = fs_.identity(dir_ / "d\\sub\\..");
  ASSERT_TRUE(a && b);
  // The identity belongs to the folder and not to the text of its path, so two spellings compare
  // equal.
  EXPECT_EQ(*a, *b);
  Result<std::vector<DirEntry>> missing = fs_.list(dir_ / "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text.rfind("open " + (dir_ / "nope") + ": ", 0), 0u);
  EXPECT_TRUE(isNotExist(missing.error()));
  Result<std::vector<DirEntry>> ofFile = fs_.list(dir_ / "d\\f.txt");
  ASSERT_FALSE(ofFile);
  // A missing folder fails as "open", an existing file as "readdir"; the operation in the text
  // tells the two apart.
  EXPECT_EQ(ofFile.error().text.rfind("readdir " + (dir_ / "d\\f.txt") + ": ", 0), 0u)
      << ofFile.error().text;
}

}  // namespace
}  // namespace launcher
