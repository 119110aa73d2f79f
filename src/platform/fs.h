// The file-system interface that the tree copy, the folder removal and the
// update roll are written against. The Windows implementation lives in
// fs_win.cc; tests supply in-memory file systems and wrappers that inject
// failures.
//
// Every failing operation returns an error whose text is
// "<op> <path>: <message>" with the path as it was handed in, carrying the
// Windows error code. The operation words are part of the launcher's output:
//   stat, lstat, identity, "CreateFile" ("FindFirstFile" for the fallback
//   linkIdentity           query after a sharing violation)
//   list                   "open", "readdir", "FindNextFile"
//   makeDirs               "mkdir"
//   openRead, createAlways,
//   openUnshared           "open"
//   rename                 "rename" (both paths: "rename <from> <to>: ...")
//   read / write / flush   "read" / "write" / "sync"
//   setReadOnly            "chmod"
//   close                  "close"
//   deleteFile, removeDir  "remove"
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace launcher {

// Reparse tags. A tag with the name-surrogate bit names another file or
// folder (symbolic links, junctions, the Linux subsystem's links, container
// links); the others are data of the entry itself (cloud placeholders,
// deduplicated files).
inline constexpr std::uint32_t kReparseTagSymlink = 0xA000000Cu;
inline constexpr std::uint32_t kReparseTagMountPoint = 0xA0000003u;
inline constexpr std::uint32_t kReparseTagNameSurrogateBit = 0x20000000u;

// Attribute bits as Windows reports them in a listing.
inline constexpr std::uint32_t kAttrReadOnly = 0x1u;
inline constexpr std::uint32_t kAttrDirectory = 0x10u;
inline constexpr std::uint32_t kAttrArchive = 0x20u;
inline constexpr std::uint32_t kAttrReparsePoint = 0x400u;

enum class EntryKind { file, folder, link };

// One entry of a folder listing, from the listing data alone.
struct DirEntry {
  std::string name;
  EntryKind kind = EntryKind::file;
  bool dirAttribute = false;  // the entry carries the directory attribute
};

// The kind of a listed entry: a reparse point whose tag has the
// name-surrogate bit, or whose tag reads as 0 (it could not be read, or the
// system reports none, as Wine does for a Linux symbolic link), is a link,
// whether it points to a file or a folder; otherwise the directory
// attribute makes a folder and everything else is a file, reparse points
// with other tags included.
EntryKind entryKindFromListing(std::uint32_t attributes, std::uint32_t reparseTag);

// Metadata of a path.
struct PathInfo {
  EntryKind kind = EntryKind::file;  // link only from lstat
  bool readOnly = false;
  bool dirAttribute = false;  // the path itself carries the directory attribute
  bool isDir() const { return kind == EntryKind::folder; }
};

// What identifies a file or folder on its volume. Windows names a file in
// two ways: by the volume serial number and the 64-bit file index, which
// every version reports but which is not unique on ReFS, and by the 64-bit
// volume serial number and the 128-bit file id, which Windows 7 does not
// report. An identity holds the first and, where the system reports it,
// the second; an index or an id of zeros is none.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;            // 0 where the volume reports no file index
  std::uint64_t idVolume = 0;         // the volume serial number that goes with `id`
  std::array<std::uint8_t, 16> id{};  // zeros where the system reports no file id
  bool hasIndex() const { return index != 0; }
  bool hasId() const { return id != std::array<std::uint8_t, 16>{}; }
  // Whether the identity can tell files apart at all.
  bool known() const { return hasIndex() || hasId(); }
};

// Whether two identities name the same file, like compared with like: by
// the file ids and their volumes when both have an id, else by the volumes
// and the file indexes.
bool sameIdentity(const FileIdentity& a, const FileIdentity& b);
inline bool operator==(const FileIdentity& a, const FileIdentity& b) { return sameIdentity(a, b); }

// An open file. Value 0 never names an open file.
using FileHandle = std::uint64_t;

// The queries of a file system: what a path is, which file it names, and a
// folder's entries. None of them changes anything.
class FileQueries {
 public:
  virtual ~FileQueries() = default;

  // Metadata following links (a link to a folder reports a folder).
  virtual Result<PathInfo> stat(std::string_view path) = 0;
  // Metadata of the path itself: a symbolic link or junction reports link.
  virtual Result<PathInfo> lstat(std::string_view path) = 0;
  // The identity of what the path names, links followed.
  virtual Result<FileIdentity> identity(std::string_view path) = 0;
  // The identity of the path itself: a final symbolic link or junction is
  // not followed (links on the way to it are).
  virtual Result<FileIdentity> linkIdentity(std::string_view path) = 0;
  // All entries of a folder but "." and "..", in the system's order.
  virtual Result<std::vector<DirEntry>> list(std::string_view dir) = 0;
};

// The queries and the operations that change files and folders.
class FileSystem : public FileQueries {
 public:
  // Creates a folder with all its missing parents; succeeds when it exists
  // as a folder already. A file in the way (the folder itself or a parent)
  // fails with kErrorPathNotFound for that path.
  virtual Status makeDirs(std::string_view path) = 0;

  // Opens an existing file for reading; others may go on reading and
  // writing it.
  virtual Result<FileHandle> openRead(std::string_view path) = 0;
  // Creates a file for reading and writing, truncating an existing one,
  // with no sharing: while any other process has the file open, this fails
  // with a sharing violation and the file stays as it was. A folder in the
  // way fails with the message "is a directory".
  virtual Result<FileHandle> createAlways(std::string_view path) = 0;
  // Opens an existing file for writing with no sharing, only to learn
  // whether another process has it open (a sharing violation); nothing is
  // written through it and nothing about the file changes.
  virtual Result<FileHandle> openUnshared(std::string_view path) = 0;
  // Reads up to `size` bytes; `got` is the count read (0 at the end), also
  // when an error is returned.
  virtual Status read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) = 0;
  // Writes all `size` bytes or fails.
  virtual Status write(FileHandle file, const char* data, std::size_t size) = 0;
  // Flushes the file's data to stable storage.
  virtual Status flush(FileHandle file) = 0;
  // Releases the file; the handle is invalid afterwards even on failure.
  virtual Status close(FileHandle file) = 0;

  // Sets or clears the read-only attribute, leaving every other attribute.
  virtual Status setReadOnly(std::string_view path, bool readOnly) = 0;
  // Deletes a file, or a symbolic link to a file.
  virtual Status deleteFile(std::string_view path) = 0;
  // Removes an empty folder, or a symbolic link or junction to a folder.
  virtual Status removeDir(std::string_view path) = 0;
  // Gives the file `from` the name `to` on the same volume; fails when `to`
  // exists. A running program's file can be renamed.
  virtual Status rename(std::string_view from, std::string_view to) = 0;

  // The path of the running program's own executable file.
  virtual Result<std::string> programFile() = 0;
  // Milliseconds of a clock that only moves forwards, and a pause on it:
  // what an operation that is tried again for a while measures time with.
  virtual std::uint64_t monotonicMs() = 0;
  virtual void sleepMs(std::uint32_t ms) = 0;
};

// The walk behind makeDirs, shared by implementations: goes up from `path`
// to the first folder that exists, then makes the missing ones downwards
// with `makeOne` (which fails with the "mkdir" error). A file met on the
// way (the path itself or a parent) gives `fileInTheWay` for its path; a
// folder that another process made meanwhile counts as made.
Status makeDirsByWalk(FileSystem& fs, std::string_view path,
                      const std::function<Status(const std::string&)>& makeOne,
                      const std::function<Error(const std::string&)>& fileInTheWay);

// The error of a rename: "rename <from> <to>: <inner text>", with the inner
// error's code.
Error renameError(std::string_view from, std::string_view to, Error inner);

// Joins a folder path and an entry name with "\", adding no second
// separator when the folder path already ends with one.
std::string joinEntryPath(std::string_view dir, std::string_view name);

}  // namespace launcher
