#include "start/lookup.h"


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
      piece += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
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

bool isPathForm(std::string_view text) { return text.find_first_of(":\\/") != std::string_view::npos; }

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

std::optional<std::string> findCandidate(const std::string& base,
                                         const std::vector<std::string>& extensions,
                                         const ProgramFiles& files) {
  auto matches = [&](const std::string& p) { return files.kind(p) == PathKind::File; };
  if ((extensions.empty() || hasExtension(base)) && matches(base)) return base;
  for (const std::string& ext : extensions) {
    std::string candidate = base + ext;
    if (matches(candidate)) return candidate;
  }
  return std::nullopt;
}

namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

// Lexical cleaning by Windows rules (until the shared path helpers take
// over): '/' and '\' separate, the result uses '\', the volume stays, runs
// of separators collapse, "." goes, ".." removes the element before it.
std::string cleanWindowsPath(std::string_view path) {
  std::string volume;
  size_t pos = 0;
  if (path.size() >= 2 && path[1] == ':') {
    volume = std::string(path.substr(0, 2));
    pos = 2;
  } else if (path.size() >= 2 && isSep(path[0]) && isSep(path[1])) {
    // \\server\share
    size_t i = 2;
    for (int part = 0; part < 2; ++part) {
      while (i < path.size() && !isSep(path[i])) ++i;
      if (part == 0 && i < path.size()) ++i;
    }
    volume = std::string(path.substr(0, i));
    for (char& c : volume) if (c == '/') c = '\\';
    pos = i;
  }
  const bool rooted = pos < path.size() && isSep(path[pos]);
  std::vector<std::string> parts;
  size_t i = pos;
  while (i < path.size()) {
    while (i < path.size() && isSep(path[i])) ++i;
    size_t j = i;
    while (j < path.size() && !isSep(path[j])) ++j;
    std::string elem(path.substr(i, j - i));
    i = j;
    if (elem.empty() || elem == ".") continue;
    if (elem == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(elem);
      }
      continue;
    }
    parts.push_back(std::move(elem));
  }
  std::string out = volume;
  if (rooted) out += '\\';
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '\\';
    out += parts[k];
  }
  return out.empty() ? std::string(".") : out;
}

// A drive letter with a root, or a network share.
bool isAbsoluteWindowsPath(std::string_view path) {
  if (path.size() >= 3 && path[1] == ':' && isSep(path[2])) return true;
  return path.size() >= 2 && isSep(path[0]) && isSep(path[1]);
}

LookupResult found(std::string path) { return {LookupResult::Outcome::Found, std::move(path)}; }
LookupResult refused(std::string path) { return {LookupResult::Outcome::Refused, std::move(path)}; }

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
    if (auto match = findCandidate(text, extensions, files)) return found(std::move(*match));
    return {};
  }

  std::optional<std::string> inCurrentDir;
  if (!env.noDefaultCurrentDirectory) inCurrentDir = findCandidate(text, extensions, files);

  if (env.path) {
    for (const std::string& entry : splitSearchPath(*env.path)) {
      std::optional<std::string> match = findCandidate(joinEntry(entry, program), extensions, files);
      if (!match) continue;
      if (inCurrentDir && !files.sameFile(*inCurrentDir, *match)) return refused(*inCurrentDir);
      if (isAbsoluteWindowsPath(*match)) return found(std::move(*match));
      return refused(std::move(*match));
    }
  }
  if (inCurrentDir) return refused(std::move(*inCurrentDir));
  return {};
}

}  // namespace launcher
