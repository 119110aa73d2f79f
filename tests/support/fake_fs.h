// An in-memory file system behind the FileSystem interface, with Windows'
// error codes, and a wrapper that makes chosen operations fail or stops
// serving after a number of operations.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace launcher::testing {

// A tree as FakeFs::tree describes it.
using Tree = std::map<std::string, std::string>;

// The message texts the fake gives its error codes (Windows' wording).
std::string fakeMessage(std::uint32_t code);
Error fakeError(std::string_view op, std::string_view path, std::uint32_t code);

class FakeFs : public FileSystem {
 public:
  // Relative paths are taken against `cwd`; "C:\" always exists.
  explicit FakeFs(std::string cwd = "C:\\Work");

  // Building a tree. Missing parents are made as plain folders.
  void addDir(std::string_view path, bool readOnly = false);
  void addFile(std::string_view path, std::string data, bool readOnly = false);
  // A symbolic link (or, with the mount-point tag, a junction) to `target`.
  void addLink(std::string_view path, std::string_view target, bool toDir,
               std::uint32_t tag = kReparseTagSymlink);
  // A file or folder that is a reparse point with some other tag.
  void addOtherReparse(std::string_view path, bool isDir, std::uint32_t tag, std::string data = "");
  // A file that stays open elsewhere without sharing deletion.
  void holdOpen(std::string_view path);
  // A file that another process holds open for the next `ms` milliseconds
  // of the fake's clock (which only sleepMs moves).
  void holdOpenFor(std::string_view path, std::uint64_t ms);
  // The running program's own file: it reports this path, and the file
  // cannot be written or deleted (access denied), only renamed, while the
  // program runs.
  void setProgramFile(std::string_view path);
  // Every program that ran from a file of this file system has ended.
  void endPrograms();
  // The milliseconds that sleepMs has waited in all.
  std::uint64_t sleptMs() const { return now_; }

  bool exists(std::string_view path) const;
  std::optional<std::string> fileData(std::string_view path) const;
  bool readOnly(std::string_view path) const;
  // The tree beneath `root` (excluded), as relative path -> description:
  // "dir", "file:<data>", "ro-file:<data>", "link:<target>".
  std::map<std::string, std::string> tree(std::string_view root) const;
  // Forgets every open handle, as a process that ends does.
  void closeAll();
  std::size_t openCount() const { return handles_.size(); }
  // Every mutating operation and its path, in order: "create C:\x" etc.
  const std::vector<std::string>& journal() const { return journal_; }

  Result<PathInfo> stat(std::string_view path) override;
  Result<PathInfo> lstat(std::string_view path) override;
  Result<FileIdentity> identity(std::string_view path) override;
  Result<FileIdentity> linkIdentity(std::string_view path) override;
  Result<std::vector<DirEntry>> list(std::string_view dir) override;
  Status makeDirs(std::string_view path) override;
  Result<FileHandle> openRead(std::string_view path) override;
  Result<FileHandle> createAlways(std::string_view path) override;
  Status read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) override;
  Status write(FileHandle file, const char* data, std::size_t size) override;
  Status flush(FileHandle file) override;
  Status close(FileHandle file) override;
  Status setReadOnly(std::string_view path, bool readOnly) override;
  Status deleteFile(std::string_view path) override;
  Status removeDir(std::string_view path) override;
  Result<FileHandle> openUnshared(std::string_view path) override;
  Status rename(std::string_view from, std::string_view to) override;
  Result<std::string> programFile() override;
  std::uint64_t monotonicMs() override { return now_; }
  void sleepMs(std::uint32_t ms) override { now_ += ms; }

 private:
  enum class Kind { dir, file, link };
  struct Node {
    Kind kind = Kind::dir;
    std::string data;
    bool readOnly = false;
    std::string target;  // links: canonical path of the target
    bool toDir = false;
    std::uint32_t tag = 0;  // reparse tag, 0 when not a reparse point
    std::uint64_t id = 0;
    int heldOpen = 0;             // handles of other processes
    std::uint64_t heldUntil = 0;  // held by another process until this time
    bool running = false;         // a running program's file
  };
  struct Open {
    std::string key;
    std::string path;
    std::size_t pos = 0;
  };
  // Where a path leads: the canonical key of the node, or the error code.
  struct Lookup {
    std::string key;
    std::uint32_t code = 0;
  };

  std::string canonical(std::string_view path) const;
  Lookup resolve(std::string_view path, bool followLast) const;
  Node& put(std::string_view path, Node node);
  std::uint32_t attributes(const Node& n) const;
  std::vector<std::string> childrenOf(const std::string& key) const;
  std::uint32_t openCode(const std::string& key) const;
  // The refusal of an open with no sharing: 0 when nothing else has the
  // file open.
  std::uint32_t unsharedCode(const std::string& key) const;

  std::string cwd_;
  std::map<std::string, Node> nodes_;
  std::map<FileHandle, Open> handles_;
  FileHandle nextHandle_ = 1;
  std::uint64_t nextId_ = 1;
  int links_ = 0;  // links ever added; path lookups walk links only then
  std::vector<std::string> journal_;
  std::uint64_t now_ = 0;
  std::optional<std::string> programFile_;
};

enum class Op {
  stat,
  lstat,
  identity,
  linkIdentity,
  list,
  makeDirs,
  openRead,
  createAlways,
  read,
  write,
  flush,
  close,
  setReadOnly,
  deleteFile,
  removeDir,
  openUnshared,
  rename
};

// Forwards to another file system; fails chosen calls and counts operations.
class FaultFs : public FileSystem {
 public:
  explicit FaultFs(FileSystem& inner) : inner_(inner) {}

  // The call of `op` on `path` (for file operations, the path the file was
  // opened with) after `skip` earlier matching calls fails with code `code`
  // (and the operation word that the real call would carry). A close that
  // fails still releases the file.
  // `word` replaces the operation word (a listing fails with "open",
  // "readdir" or "FindNextFile"; "FindNextFile" is the default).
  void failOn(Op op, std::string path, std::uint32_t code, int skip = 0, std::string word = "");
  // Runs `action` once, just before the first call of `op` on `path` is
  // passed on (to change the file system under the caller, as another
  // process would).
  void onCall(Op op, std::string path, std::function<void()> action);
  // From operation number `n` (0-based) on, every call fails with "the
  // device is not ready" and reaches nothing beneath, as for a process
  // killed before that operation: what the caller does from then on changes
  // nothing. Files opened before stay open beneath (FakeFs::closeAll lets
  // them go, as the end of the process does).
  void stopBefore(std::size_t n) { stopAt_ = n; }
  // True once a call was refused for the stop.
  bool stopped() const { return stopAt_ && count_ > *stopAt_; }
  // Every call so far, refused ones included.
  std::size_t operations() const { return count_; }
  // Every call as "<op> <path>", once logging is on.
  void startLog() { logging_ = true; }
  const std::vector<std::string>& log() const { return log_; }

  Result<PathInfo> stat(std::string_view path) override;
  Result<PathInfo> lstat(std::string_view path) override;
  Result<FileIdentity> identity(std::string_view path) override;
  Result<FileIdentity> linkIdentity(std::string_view path) override;
  Result<std::vector<DirEntry>> list(std::string_view dir) override;
  Status makeDirs(std::string_view path) override;
  Result<FileHandle> openRead(std::string_view path) override;
  Result<FileHandle> createAlways(std::string_view path) override;
  Status read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) override;
  Status write(FileHandle file, const char* data, std::size_t size) override;
  Status flush(FileHandle file) override;
  Status close(FileHandle file) override;
  Status setReadOnly(std::string_view path, bool readOnly) override;
  Status deleteFile(std::string_view path) override;
  Status removeDir(std::string_view path) override;
  // The fault of a rename is armed with the path `from`.
  Result<FileHandle> openUnshared(std::string_view path) override;
  Status rename(std::string_view from, std::string_view to) override;
  Result<std::string> programFile() override { return inner_.programFile(); }
  std::uint64_t monotonicMs() override { return inner_.monotonicMs(); }
  void sleepMs(std::uint32_t ms) override { inner_.sleepMs(ms); }

 private:
  struct Fault {
    Op op;
    std::string path;
    std::uint32_t code;
    int skip;
    std::string word;
  };
  // Counts the operation and returns the injected error, if any.
  std::optional<Error> check(Op op, std::string_view path);

  struct Hook {
    Op op;
    std::string path;
    std::function<void()> action;
  };

  FileSystem& inner_;
  std::vector<Fault> faults_;
  std::vector<Hook> hooks_;
  std::map<FileHandle, std::string> paths_;
  std::size_t count_ = 0;
  std::optional<std::size_t> stopAt_;
  bool logging_ = false;
  std::vector<std::string> log_;
};

}  // namespace launcher::testing
