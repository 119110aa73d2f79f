// Finding the program that a program text names, by the Windows rules:
// program extensions, a path against the current directory, a bare name
// along the search path, and the refusal of a program that would only be
// found in the current directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace launcher {

// The lookup's view of a file system: whether a path leads to a file, and
// whether two paths name the same one. A view, like std::string_view: made
// from the file system where a lookup is called, which must outlive it.
class ProgramFiles {
 public:
  ProgramFiles(FileQueries& files) : files_(&files) {}

  // True when `path` leads to a file, a final symbolic link followed to its
  // target; false for a folder and for a path that cannot be queried.
  bool isFile(const std::string& path) const;
  // True when both paths name the same file (the same identity, a final
  // symbolic link not followed); false when either cannot be queried.
  bool sameFile(const std::string& a, const std::string& b) const;

 private:
  FileQueries* files_;
};

// The environment variables the lookup reads; nullopt for an unset one.
struct LookupEnvironment {
  std::optional<std::string> pathExt;      // "PATHEXT"
  std::optional<std::string> path;         // "path"
  bool noDefaultCurrentDirectory = false;  // "NoDefaultCurrentDirectoryInExePath" exists
};

struct LookupResult {
  enum class Outcome {
    Found,     // accepted: `path` is the program to start
    NotFound,  // no candidate matched, or the program text is empty
    // A bare name matched in the current directory, and the search path led
    // to another file or to none.
    RefusedCurrentDirectory,
    // A bare name matched along the search path at a path that is not
    // absolute (a relative or empty entry, a rooted path without a drive).
    RefusedNotAbsolute,
  };
  Outcome outcome = Outcome::NotFound;
  std::string path;  // the file found, also when it is refused

  bool accepted() const { return outcome == Outcome::Found; }
};

// The program extensions from the value of "PATHEXT": lower-cased, split at
// ';', empty pieces dropped, each given a leading dot. Unset or empty gives
// .com .exe .bat .cmd.
std::vector<std::string> extensionList(const std::optional<std::string>& pathExt);

// True when the last element of `path` (after the last ':', '\' or '/')
// holds a dot.
bool hasExtension(std::string_view path);

// True when Windows runs the program file `path` through cmd.exe: its
// extension is .bat or .cmd in any case, after the trailing dots and blanks
// that Windows drops from a file name (so "java.CMD. " is one).
bool isBatchProgram(std::string_view path);

// True when `text` names a path rather than a bare program name: it holds
// a ':', '\' or '/'.
bool isPathForm(std::string_view text);

// The entries of a search path: split at ';' outside double quotes, then
// every double quote removed. Empty entries are kept; an empty value has
// none.
std::vector<std::string> splitSearchPath(std::string_view path);

// The first candidate for `base` that exists and is no directory: `base`
// itself when the extension list is empty or `base` has an extension, then
// `base` with each extension appended.
std::optional<std::string> findCandidate(const std::string& base,
                                         const std::vector<std::string>& extensions,
                                         const ProgramFiles& files);

// Looks `program` up. A path form is tried as given (relative to the
// current directory) and accepted when found. A bare name is tried in the
// current directory (unless noDefaultCurrentDirectory) and along the search
// path; what is found in the current directory is refused unless the
// search path leads to the same file, and a search-path result that is not
// an absolute path is refused. The outcome says which of these happened.
LookupResult lookupProgram(std::string_view program, const LookupEnvironment& env,
                           const ProgramFiles& files);

}  // namespace launcher
