#include "start/lookup.h"

#include "platform/ascii.h"
#include "platform/winpath.h"

namespace launcher {

std::vector<std::string> extensionList(const std::optional<std::string>& pathExt) {
  if (!pathExt || pathExt->empty()) return {".com", ".exe", ".bat", ".cmd"};
  std::vector<std::string> list;
  std::string piece;
  auto flush = [&] {
    if (!piece.empty()) list.push_back(piece.front() == '.' ? piece : "." + piece);
    piece.clear();
  };
  for (const char c : *pathExt) {
    if (c == ';') {
      flush();
    } else {
      piece += asciiLower(c);
    }
  }
  flush();
  return list;
}

bool hasExtension(std::string_view path) {
  const size_t lastSep = path.find_last_of(":\\/");
  const size_t dot = path.rfind('.');
  return dot != std::string_view::npos && (lastSep == std::string_view::npos || dot > lastSep);
}

bool isBatchProgram(std::string_view path) {
  const std::size_t end = path.find_last_not_of(". ");
  if (end == std::string_view::npos) return false;
  path = path.substr(0, end + 1);
  constexpr std::size_t kLength = 4;  // ".bat", ".cmd"
  if (path.size() < kLength) return false;
  const std::string_view extension = path.substr(path.size() - kLength);
  return equalsIgnoreAsciiCase(extension, ".bat") || equalsIgnoreAsciiCase(extension, ".cmd");
}

bool isPathForm(std::string_view text) {
  return text.find_first_of(":\\/") != std::string_view::npos;
}

std::vector<std::string> splitSearchPath(std::string_view path) {
  std::vector<std::string> entries;
  if (path.empty()) return entries;
  std::string entry;
  bool quoted = false;
  for (const char c : path) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      entries.push_back(std::move(entry));
      entry.clear();
    } else {
      entry += c;
    }
  }
  entries.push_back(std::move(entry));
  return entries;
}

bool ProgramFiles::isFile(const std::string& path) const {
  const Result<PathInfo> info = files_->stat(path);
  return info && info->kind == EntryKind::file;
}

bool ProgramFiles::sameFile(const std::string& a, const std::string& b) const {
  const Result<FileIdentity> ia = files_->linkIdentity(a);
  if (!ia) return false;
  const Result<FileIdentity> ib = files_->linkIdentity(b);
  return ib && *ia == *ib;
}

std::optional<std::string> findCandidate(const std::string& base,
                                         const std::vector<std::string>& extensions,
                                         const ProgramFiles& files) {
  auto matches = [&](const std::string& p) { return files.isFile(p); };
  if ((extensions.empty() || hasExtension(base)) && matches(base)) return base;
  for (const std::string& ext : extensions) {
    std::string candidate = base + ext;
    if (matches(candidate)) return candidate;
  }
  return std::nullopt;
}

namespace {

using Outcome = LookupResult::Outcome;

// A search-path entry and the name, joined with a backslash and cleaned. An
// empty entry adds nothing to the name.
std::string joinEntry(const std::string& entry, std::string_view name) {
  if (entry.empty()) return cleanWindowsPath(name);
  return cleanWindowsPath(entry + "\\" + std::string(name));
}

}  // namespace

LookupResult lookupProgram(std::string_view program, const LookupEnvironment& env,
                           const ProgramFiles& files) {
  if (program.empty()) return {};
  const std::vector<std::string> extensions = extensionList(env.pathExt);
  const std::string text(program);

  if (isPathForm(program)) {
    if (auto match = findCandidate(text, extensions, files)) {
      return {Outcome::Found, std::move(*match)};
    }
    return {};
  }

  std::optional<std::string> inCurrentDir;
  if (!env.noDefaultCurrentDirectory) inCurrentDir = findCandidate(text, extensions, files);

  if (env.path) {
    for (const std::string& entry : splitSearchPath(*env.path)) {
      std::optional<std::string> match =
          findCandidate(joinEntry(entry, program), extensions, files);
      if (!match) continue;
      if (inCurrentDir && !files.sameFile(*inCurrentDir, *match)) {
        return {Outcome::RefusedCurrentDirectory, std::move(*inCurrentDir)};
      }
      if (isAbsoluteWindowsPath(*match)) return {Outcome::Found, std::move(*match)};
      return {Outcome::RefusedNotAbsolute, std::move(*match)};
    }
  }
  if (inCurrentDir) return {Outcome::RefusedCurrentDirectory, std::move(*inCurrentDir)};
  return {};
}

}  // namespace launcher
