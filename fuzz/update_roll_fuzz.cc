// The update roll over the in-memory file system, with a fault injected at
// one operation. From the input: an installed application and a staged
// update (files, folders and links, some names in both trees), how the base
// directory is spelt, whether the update folder is removed afterwards, and
// the fault: the operation at which it starts, whether only that operation
// fails or every one from there on, and its error code.
//
// Properties:
// - The clean roll (no fault) merges the update over the base directory:
//   every staged file and folder stands there, everything else is as it
//   was, and the update folder is gone exactly when it was to be removed.
// - No roll leaves a file open.
// - A fault that never fires changes nothing. A roll that fails reports an
//   injected error, its operation word and path included, in the line of
//   its stage ("update roll error" while copying, "update clean error"
//   while removing). With one failing operation that is the injected one,
//   and a fault the roll absorbs by design leaves the lines of the clean
//   roll. With every operation failing from one on, the reported error is
//   the first one injected but where the rules let a later one take its
//   place (see Injected).
// - A second roll without the fault leaves the same tree as the clean roll
//   and writes its lines (only the skip line when the faulty roll already
//   removed the update folder).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/appconf.h"
#include "fuzz/fuzz_check.h"
#include "platform/error_codes.h"
#include "platform/fs.h"
#include "platform/winpath.h"
#include "support/fake_fs.h"
#include "update/update_dir.h"
#include "update/update_roll.h"

namespace {

using launcher::DirEntry;
using launcher::FileHandle;
using launcher::FileIdentity;
using launcher::FileSystem;
using launcher::PathInfo;
using launcher::Result;
using launcher::Status;
using launcher::fuzz::check;
using launcher::fuzz::startsWith;
using launcher::testing::FakeFs;
using launcher::testing::FaultFs;
using launcher::testing::Op;
using launcher::testing::Tree;

constexpr std::string_view kBaseKey = "App";  // the base directory in FakeFs::tree("C:\\")
constexpr std::string_view kUpdateKey = "App\\update";

bool isNotExistCode(std::uint32_t code) {
  return code == launcher::kErrorFileNotFound || code == launcher::kErrorPathNotFound ||
         code == launcher::kErrorBadNetPath;
}

// One injected failure, with what the roll may do with it by its rules.
struct Injected {
  std::string text;
  bool removing = false;  // met while removing the update folder
  bool saysGone = false;  // the existence query of the update folder, told it is not there
  // The roll may go on without reporting it: an identity query (the
  // self-copy check falls back to the texts), the roll's existence query
  // (the copy queries again), closing a source file (its result is
  // ignored), or, while removing, an entry or folder said to be gone, a
  // folder removal (retried after listing the folder again) and a listing
  // (an empty folder is removed all the same).
  bool absorbable = false;
  // A later failure may be reported in its place: besides the absorbable
  // ones, a failure while a destination file is open (its failing close
  // takes the place of the copy's error), and, while removing, a deletion
  // refused with access denied (the query for a read-only file that
  // follows it fails too) and a refused folder removal (its listing again
  // fails too).
  bool supersedable = false;
};

// Makes operations fail through FaultFs: the operation numbered `first`
// (counted as FaultFs counts them) and, with `every`, each one after it.
class FaultFrom final : public FileSystem {
 public:
  FaultFrom(FaultFs& inner, std::size_t first, bool every, std::uint32_t code, std::string listWord)
      : inner_(inner), first_(first), every_(every), code_(code), listWord_(std::move(listWord)) {}

  const std::vector<Injected>& injected() const { return injected_; }

  Result<PathInfo> stat(std::string_view path) override {
    return run(Op::stat, path, [&] { return inner_.stat(path); });
  }
  Result<PathInfo> lstat(std::string_view path) override {
    removing_ = true;  // the removal begins with it; the copy never asks
    return run(Op::lstat, path, [&] { return inner_.lstat(path); });
  }
  Result<FileIdentity> identity(std::string_view path) override {
    return run(Op::identity, path, [&] { return inner_.identity(path); });
  }
  Result<std::vector<DirEntry>> list(std::string_view dir) override {
    return run(Op::list, dir, [&] { return inner_.list(dir); });
  }
  Status makeDirs(std::string_view path) override {
    return run(Op::makeDirs, path, [&] { return inner_.makeDirs(path); });
  }
  Result<FileHandle> openRead(std::string_view path) override {
    return opened(run(Op::openRead, path, [&] { return inner_.openRead(path); }), path, false);
  }
  Result<FileHandle> createAlways(std::string_view path) override {
    return opened(run(Op::createAlways, path, [&] { return inner_.createAlways(path); }), path,
                  true);
  }
  Status read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) override {
    return run(Op::read, pathOf(file), [&] { return inner_.read(file, buffer, size, got); });
  }
  Status write(FileHandle file, const char* data, std::size_t size) override {
    return run(Op::write, pathOf(file), [&] { return inner_.write(file, data, size); });
  }
  Status flush(FileHandle file) override {
    return run(Op::flush, pathOf(file), [&] { return inner_.flush(file); });
  }
  Status close(FileHandle file) override {
    const bool writing = open_[file].writing;
    closingWriter_ = writing;
    closingReader_ = !writing;
    Status s = run(Op::close, pathOf(file), [&] { return inner_.close(file); });
    closingWriter_ = closingReader_ = false;
    if (writing) --openWriters_;
    open_.erase(file);
    return s;
  }
  Status setReadOnly(std::string_view path, bool readOnly) override {
    return run(Op::setReadOnly, path, [&] { return inner_.setReadOnly(path, readOnly); });
  }
  Status deleteFile(std::string_view path) override {
    return run(Op::deleteFile, path, [&] { return inner_.deleteFile(path); });
  }
  Status removeDir(std::string_view path) override {
    return run(Op::removeDir, path, [&] { return inner_.removeDir(path); });
  }

 private:
  struct OpenFile {
    std::string path;
    bool writing = false;
  };

  std::string pathOf(FileHandle file) { return open_[file].path; }

  Result<FileHandle> opened(Result<FileHandle> h, std::string_view path, bool writing) {
    if (h) {
      open_[*h] = OpenFile{std::string(path), writing};
      if (writing) ++openWriters_;
    }
    return h;
  }

  // Arms FaultFs for this call when it is due, and notes what it injected.
  template <class Call>
  auto run(Op op, std::string_view path, Call call) -> decltype(call()) {
    const std::size_t n = inner_.operations();
    const bool due = every_ ? n >= first_ : n == first_;
    if (!due) return call();
    inner_.failOn(op, std::string(path), code_, 0, op == Op::list ? listWord_ : "");
    auto result = call();
    check(!result.ok(), "the armed fault did not fire", path);
    Injected in;
    in.text = result.error().text;
    in.removing = removing_;
    in.saysGone = op == Op::stat && n == 0 && isNotExistCode(code_);
    in.absorbable = op == Op::identity || (op == Op::stat && n == 0) || closingReader_ ||
                    (removing_ && (isNotExistCode(code_) || op == Op::removeDir || op == Op::list));
    in.supersedable =
        in.absorbable || (!removing_ && openWriters_ > 0 && !closingWriter_) ||
        (removing_ &&
         ((op == Op::deleteFile && code_ == launcher::kErrorAccessDenied) || op == Op::removeDir));
    injected_.push_back(std::move(in));
    return result;
  }

  FaultFs& inner_;
  std::size_t first_;
  bool every_;
  std::uint32_t code_;
  std::string listWord_;
  bool removing_ = false;
  std::map<FileHandle, OpenFile> open_;
  int openWriters_ = 0;
  bool closingWriter_ = false;
  bool closingReader_ = false;
  std::vector<Injected> injected_;
};

// What a roll did.
struct Roll {
  std::vector<std::string> lines;
  std::optional<std::int32_t> status;  // empty: the launch goes on
  bool operator==(const Roll&) const = default;
};

Roll roll(const launcher::AppConf& conf, FileSystem& fs) {
  Roll r;
  auto out = [&r](std::string_view line) { r.lines.emplace_back(line); };
  r.status = launcher::runUpdateRoll(conf, out, fs).exitStatus;
  return r;
}

// The input's trees. Names come from a few, so that the update and the
// base directory often name the same entry, as a folder in one and a file
// in the other, or differing only in case.
struct Staging {
  FakeFs fs;
  std::map<std::string, bool> made;  // relative path -> is a folder (base and update)
};

std::string consumePath(FuzzedDataProvider& in) {
  static constexpr const char* kNames[] = {"a", "b", "B", "lib", "x.jar", "_m", "é"};
  std::string path;
  // Mostly shallow, so that folders hold several entries.
  static constexpr int kDepths[] = {1, 1, 1, 2, 2, 3};
  const int depth = kDepths[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kDepths) - 1)];
  for (int i = 0; i < depth; ++i) {
    if (i > 0) path += '\\';
    path += kNames[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames) - 1)];
  }
  return path;
}

// Whether `rel` can be added under `root` without putting something beneath
// a file, and records its missing parents as folders.
bool claim(Staging& s, const std::string& root, const std::string& rel, bool folder) {
  const std::string key = root + "\\" + rel;
  if (s.made.count(key) != 0) return false;
  for (std::size_t cut = key.find('\\'); cut != std::string::npos; cut = key.find('\\', cut + 1)) {
    auto it = s.made.find(key.substr(0, cut));
    if (it != s.made.end() && !it->second) return false;
  }
  for (std::size_t cut = key.find('\\'); cut != std::string::npos; cut = key.find('\\', cut + 1)) {
    s.made.emplace(key.substr(0, cut), true);
  }
  s.made[key] = folder;
  return true;
}

std::string consumeData(FuzzedDataProvider& in) {
  // Now and then a file that takes more than one copy buffer.
  if (in.ConsumeIntegralInRange(0, 15) == 0) {
    return std::string(32 * 1024 + in.ConsumeIntegralInRange(0, 40000),
                       static_cast<char>('A' + in.ConsumeIntegralInRange(0, 25)));
  }
  return in.ConsumeRandomLengthString(24);
}

Staging consumeTrees(FuzzedDataProvider& in) {
  Staging s;
  s.fs.addFile("C:\\Elsewhere\\target.txt", "linked");
  s.made.emplace("App", true);
  s.made.emplace("App\\update", true);
  s.fs.addDir("C:\\App\\update");
  const int entries = in.ConsumeIntegralInRange(0, 14);
  for (int i = 0; i < entries && in.remaining_bytes() > 0; ++i) {
    const bool staged = in.ConsumeIntegralInRange(0, 2) != 0;
    const std::string root = staged ? "App\\update" : "App";
    const std::string rel = consumePath(in);
    const std::string path = "C:\\" + root + "\\" + rel;
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0:
        if (claim(s, root, rel, true)) s.fs.addDir(path);
        break;
      case 1:
        if (claim(s, root, rel, false)) {
          const bool toDir = in.ConsumeBool();
          s.fs.addLink(path, toDir ? "C:\\Elsewhere" : "C:\\Elsewhere\\target.txt", toDir,
                       in.ConsumeBool() || !toDir ? launcher::kReparseTagSymlink
                                                  : launcher::kReparseTagMountPoint);
        }
        break;
      default: {
        // Read-only files only in the base directory: a staged one would
        // be read-only in the base directory after the first roll and
        // refuse the next roll's copy, as it should.
        const bool readOnly = !staged && in.ConsumeIntegralInRange(0, 3) == 0;
        if (claim(s, root, rel, false)) s.fs.addFile(path, consumeData(in), readOnly);
        break;
      }
    }
  }
  return s;
}

// The tree that a successful clean roll must leave: the staged files and
// folders laid over the base directory, links not copied, and the update
// folder removed when asked for.
Tree mergedTree(const Tree& before, bool removeUpdate) {
  Tree after = before;
  const std::string staged = std::string(kUpdateKey) + "\\";
  for (const auto& [key, desc] : before) {
    if (!startsWith(key, staged) || startsWith(desc, "link:")) continue;
    // Nothing beneath a link is listed, so no entry lies below one.
    after[std::string(kBaseKey) + "\\" + key.substr(staged.size())] = desc;
  }
  if (removeUpdate) {
    for (auto it = after.begin(); it != after.end();) {
      const bool inUpdate = it->first == kUpdateKey || startsWith(it->first, staged);
      it = inUpdate ? after.erase(it) : std::next(it);
    }
  }
  return after;
}

// The first entry in which two trees differ, for the report of a failure.
std::string firstDifference(const Tree& got, const Tree& want) {
  auto g = got.begin();
  auto w = want.begin();
  while (g != got.end() && w != want.end() && *g == *w) ++g, ++w;
  if (g == got.end() && w == want.end()) return "";
  const bool extra = w == want.end() || (g != got.end() && g->first < w->first);
  if (extra) return "unexpected " + g->first + " = " + g->second.substr(0, 40);
  return "expected " + w->first + " = " + w->second.substr(0, 40) +
         (g != got.end() && g->first == w->first ? ", got " + g->second.substr(0, 40) : "");
}

void checkCleanRoll(const Roll& clean, const Tree& before, const Tree& after,
                    const launcher::AppConf& conf, const std::string& updateDir) {
  const std::string dirLine = "update dir at path " + updateDir + "\n";
  check(!clean.lines.empty() && clean.lines[0] == dirLine,
        "clean roll: not the line that names the update folder");
  if (clean.status) return;  // the trees conflict; the faulty rolls compare against this
  std::vector<std::string> lines{dirLine};
  if (conf.Update.CleanAfterUpdate) lines.push_back("update directory deleted " + updateDir + "\n");
  check(clean.lines == lines, "clean roll: not the lines of a roll that went through");
  // A link in the base directory leads the copy elsewhere, as Windows
  // follows it; the merge below does not model that.
  for (const auto& [key, desc] : before) {
    if (startsWith(desc, "link:") && !startsWith(key, std::string(kUpdateKey) + "\\")) return;
  }
  const Tree merged = mergedTree(before, conf.Update.CleanAfterUpdate);
  check(after == merged, "clean roll: the tree is not the merge of the update",
        firstDifference(after, merged));
}

// The line that reports a failure: the error's text in the line of its
// stage.
std::string failureLine(const Injected& in) {
  return in.removing ? "update clean error " + in.text : "update roll error " + in.text + "\n";
}

// What the report of a failed property shows besides it: both rolls'
// lines and the injected failures.
void printRolls(const Roll& faulty, const Roll& clean, const std::vector<Injected>& injected) {
  auto print = [](const char* title, const Roll& r) {
    std::fprintf(stderr, "%s (status %s):\n", title,
                 r.status ? std::to_string(*r.status).c_str() : "none");
    for (const std::string& line : r.lines) std::fprintf(stderr, "  %s\n", line.c_str());
  };
  print("clean roll", clean);
  print("faulty roll", faulty);
  for (const Injected& in : injected) {
    std::fprintf(stderr, "injected%s%s%s: %s\n", in.removing ? " removing" : "",
                 in.absorbable ? " absorbable" : "", in.supersedable ? " supersedable" : "",
                 in.text.c_str());
  }
}

void checkFaultyRoll(const Roll& faulty, const Roll& clean, const std::vector<Injected>& injected,
                     bool every, const std::string& updateDir) {
  if (injected.empty()) {
    check(faulty == clean, "a fault that never fired changed the roll");
    return;
  }
  check(!injected[0].saysGone || !faulty.status,
        "the roll did not skip an update folder said to be missing");
  if (!faulty.status) {
    for (const Injected& in : injected) {
      if (!in.absorbable) printRolls(faulty, clean, injected);
      check(in.absorbable, "the roll went on over a failure that it must report", in.text);
    }
    const Roll skipped{{"update directory " + updateDir + " doesn't exist. skip update\n"}, {}};
    check(injected[0].saysGone ? faulty == skipped : faulty == clean,
          "an absorbed failure changed the lines of the roll");
    return;
  }
  check(*faulty.status == -1, "a failed roll does not end with -1");
  check(faulty.lines.size() == 2 && faulty.lines[0] == "update dir at path " + updateDir + "\n",
        "a failed roll: not the folder's line and one failure line");
  const std::string& last = faulty.lines.back();
  std::size_t i = 0;
  for (; i < injected.size(); ++i) {
    if (last == failureLine(injected[i])) return;
    if (!every || !injected[i].supersedable) break;
  }
  // After absorbed faults the roll may still meet the failure that the
  // clean roll meets.
  const bool allAbsorbable = std::all_of(injected.begin(), injected.end(),
                                         [](const Injected& in) { return in.absorbable; });
  if (allAbsorbable && faulty == clean) return;
  printRolls(faulty, clean, injected);
  launcher::fuzz::fail(
      "the reported failure is not the first injected one (or not in its stage's line)",
      i < injected.size() ? injected[i].text : last);
}

std::uint32_t consumeCode(FuzzedDataProvider& in) {
  static constexpr std::uint32_t kCodes[] = {
      launcher::kErrorAccessDenied, launcher::kErrorSharingViolation, launcher::kErrorDiskFull,
      launcher::kErrorNotReady,     launcher::kErrorFileNotFound,     launcher::kErrorPathNotFound,
      launcher::kErrorBadNetPath,   launcher::kErrorWriteFault};
  return kCodes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kCodes) - 1)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  static constexpr const char* kBaseDirs[] = {"C:\\App", "C:/App/", "C:\\App\\", "..\\App",
                                              "C:\\Work\\..\\App"};
  launcher::AppConf conf;
  conf.BaseDir = kBaseDirs[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kBaseDirs) - 1)];
  conf.Update.RollUpdate = true;
  conf.Update.CleanAfterUpdate = in.ConsumeIntegralInRange(0, 3) != 0;
  const std::string updateDir = launcher::joinUpdateDir(conf.BaseDir);
  const FakeFs initial = consumeTrees(in).fs;
  const Tree before = initial.tree("C:\\");

  FakeFs cleanFs = initial;
  FaultFs counting(cleanFs);
  const Roll clean = roll(conf, counting);
  check(cleanFs.openCount() == 0, "clean roll: a file left open");
  const Tree expected = cleanFs.tree("C:\\");
  checkCleanRoll(clean, before, expected, conf, updateDir);

  // The fault may also lie beyond the last operation.
  const std::size_t first = in.ConsumeIntegralInRange<std::size_t>(0, counting.operations());
  const bool every = in.ConsumeBool();
  static constexpr const char* kListWords[] = {"open", "readdir", "FindNextFile"};
  const std::uint32_t code = consumeCode(in);
  const std::string listWord = kListWords[in.ConsumeIntegralInRange<std::size_t>(0, 2)];

  FakeFs fs = initial;
  FaultFs faults(fs);
  FaultFrom faulty(faults, first, every, code, listWord);
  const Roll withFault = roll(conf, faulty);
  check(fs.openCount() == 0, "faulty roll: a file left open");
  checkFaultyRoll(withFault, clean, faulty.injected(), every, updateDir);

  const bool updateLeft = fs.exists(updateDir);
  const Roll again = roll(conf, fs);
  check(fs.openCount() == 0, "second roll: a file left open");
  const Tree rolledAgain = fs.tree("C:\\");
  check(rolledAgain == expected, "second roll: not the tree of the clean roll",
        firstDifference(rolledAgain, expected));
  const Roll skipped{{"update directory " + updateDir + " doesn't exist. skip update\n"}, {}};
  check(updateLeft ? again == clean : again == skipped, "second roll: not the clean roll's lines");
  return 0;
}
