#include "check/check_warnings.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "check/check_report.h"
#include "config/quote.h"
#include "config/yaml/compose.h"
#include "config/yaml/parser.h"
#include "config/yaml/resolve.h"
#include "platform/ascii.h"
#include "platform/utf.h"
#include "platform/winpath.h"

namespace launcher {
namespace {

using yaml::Node;
using yaml::NodeKind;
using yaml::NodeTree;

// KNOWN KEYS: the mappings that fill a record and the keys the record filling
// matches in each. This list stands in for the filling's own tables and must
// name the same keys.
enum class Section : std::uint8_t { Root, Update, TavoApplication, Launcher };

struct SectionKeys {
  std::string_view name;  // the key that opens the section; empty for the root
  std::span<const std::string_view> keys;
};

constexpr std::string_view kRootKeys[] = {"baseDir", "update", "tavoApplication", "launcher"};
constexpr std::string_view kUpdateKeys[] = {"rollUpdate", "cleanAfterUpdate", "deferWhileInUse",
                                            "restartExitCode"};
constexpr std::string_view kApplicationKeys[] = {"javaExecutable",       "jvmOpts",
                                                 "platformBootstrap",    "platformUpdateUrl",
                                                 "applicationUpdateUrl", "applicationArguments",
                                                 "forwardArguments",     "userOptionsFile"};
constexpr std::string_view kLauncherKeys[] = {"failureMessage", "supportUrl", "logFile"};

constexpr SectionKeys kSections[] = {
    {"", kRootKeys},
    {"update", kUpdateKeys},
    {"tavoApplication", kApplicationKeys},
    {"launcher", kLauncherKeys},
};
constexpr std::size_t kSectionCount = std::size(kSections);

const SectionKeys& sectionKeys(Section s) { return kSections[static_cast<std::size_t>(s)]; }

// The section that root key `name` opens, if it opens one.
std::optional<Section> sectionOpenedBy(std::string_view name) {
  for (std::size_t i = 1; i < kSectionCount; ++i) {
    if (kSections[i].name == name) return static_cast<Section>(i);
  }
  return std::nullopt;
}

// How far an unknown key may be from a known one to be taken for it: one
// edit for short keys, up to three for long ones.
std::size_t allowedDistance(std::string_view known) {
  return std::clamp<std::size_t>(known.size() / 4, 1, 3);
}

// The known key of `keys` nearest to `key` within its allowed distance
// (the first of equally near ones), or empty.
std::string_view nearestKey(std::string_view key, std::span<const std::string_view> keys) {
  std::string_view best;
  std::size_t bestDistance = SIZE_MAX;
  for (std::string_view known : keys) {
    const std::size_t d = keyDistance(key, known);
    if (d <= allowedDistance(known) && d < bestDistance) {
      best = known;
      bestDistance = d;
    }
  }
  return best;
}

// What an unknown key in `section` most likely means: a key of the same
// section, else a key of another one (named with its section), else empty.
std::string suggestion(std::string_view key, Section section) {
  const std::string_view own = nearestKey(key, sectionKeys(section).keys);
  if (!own.empty()) return quote(own);
  for (const SectionKeys& other : kSections) {
    if (&other == &sectionKeys(section)) continue;
    const std::string_view near = nearestKey(key, other.keys);
    if (near.empty()) continue;
    std::string text = quote(near);
    text.append(other.name.empty() ? " at the top level" : " in " + std::string(other.name));
    return text;
  }
  return {};
}

bool isMergeKey(const NodeTree& t, const Node& key) {
  if (key.kind != NodeKind::Scalar || key.value != "<<") return false;
  const std::string_view tag = t.tagOf(key);
  return tag.empty() ? key.style == yaml::ScalarStyle::Plain : tag == yaml::kMergeTag;
}

// Walks the mappings that fill a record as the filling does: the root, the
// mappings of the section keys, and every mapping merged into one of them.
// Each mapping is walked once per section, however often aliases reach it.
class UnknownKeys {
 public:
  explicit UnknownKeys(const NodeTree& t) : t_(t), seen_(t.nodes.size(), 0) {}

  std::vector<std::string> run() {
    if (t_.hasDocument) enter(t_.root, Section::Root);
    while (!pending_.empty()) {
      const auto [node, section] = pending_.back();
      pending_.pop_back();
      walk(node, section);
    }
    std::stable_sort(found_.begin(), found_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> lines;
    for (auto& [line, text] : found_) lines.push_back(std::move(text));
    return lines;
  }

 private:
  // Queues node `idx` (through an alias) to be walked for `section` when it
  // is a mapping not walked for it yet.
  void enter(std::uint32_t idx, Section section) {
    const std::uint32_t target = t_.at(idx).kind == NodeKind::Alias ? t_.at(idx).first : idx;
    if (t_.at(target).kind != NodeKind::Mapping) return;
    const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(section));
    if (seen_[target] & bit) return;
    seen_[target] |= bit;
    pending_.emplace_back(target, section);
  }

  void merge(std::uint32_t value, Section section) {
    const Node& v = t_.resolved(value);
    if (v.kind != NodeKind::Sequence) return enter(value, section);
    for (std::uint32_t entry : t_.childrenOf(v)) enter(entry, section);
  }

  // The text the filling reads a key as, or nullopt for a key it skips
  // (a null key) or does not read as a plain text (other tags).
  std::optional<std::string_view> keyText(const Node& key) const {
    if (key.kind != NodeKind::Scalar) return std::nullopt;
    const std::string_view tag = t_.tagOf(key);
    if (tag.empty()) {
      if (key.style == yaml::ScalarStyle::Plain && yaml::isNullWord(key.value)) return std::nullopt;
      return key.value;
    }
    if (tag == yaml::kStrTag) return key.value;
    return std::nullopt;
  }

  void walk(std::uint32_t idx, Section section) {
    auto kids = t_.childrenOf(t_.at(idx));
    for (std::size_t i = 0; i + 1 < kids.size(); i += 2) {
      const Node& key = t_.resolved(kids[i]);
      if (isMergeKey(t_, key)) {
        merge(kids[i + 1], section);
        continue;
      }
      const std::optional<std::string_view> name = keyText(key);
      if (!name) continue;
      const std::span<const std::string_view> known = sectionKeys(section).keys;
      if (std::find(known.begin(), known.end(), *name) != known.end()) {
        if (section == Section::Root) {
          if (const std::optional<Section> opened = sectionOpenedBy(*name)) {
            enter(kids[i + 1], *opened);
          }
        }
        continue;
      }
      std::string line = "warning: line " + std::to_string(std::uint64_t{t_.at(kids[i]).line}) +
                         ": unknown key " + quote(*name);
      if (section != Section::Root) line.append(" in ").append(sectionKeys(section).name);
      line += " is skipped";
      const std::string meant = suggestion(*name, section);
      if (!meant.empty()) line.append("; did you mean ").append(meant).append("?");
      found_.emplace_back(t_.at(kids[i]).line, std::move(line));
    }
  }

  const NodeTree& t_;
  std::vector<std::uint8_t> seen_;  // per node, a bit for each section it was walked for
  std::vector<std::pair<std::uint32_t, Section>> pending_;
  std::vector<std::pair<std::uint32_t, std::string>> found_;  // line, warning
};

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

// A warning when `text` holds control characters (with `lineBreaks`, line
// feeds are allowed), listing each distinct one as an escape.
void controlCharacters(std::string_view key, std::string_view text, bool lineBreaks,
                       std::vector<std::string>& out) {
  std::vector<std::string> shown;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Decoded d = decodeUtf8(text, pos);
    if (d.problem == Utf8Problem::None && isControl(d.cp) && !(lineBreaks && d.cp == '\n')) {
      // The escape as a quoted text shows it, without the quotes.
      std::string escape = quote(text.substr(pos, d.length));
      escape = escape.substr(1, escape.size() - 2);
      if (std::find(shown.begin(), shown.end(), escape) == shown.end()) shown.push_back(escape);
    }
    pos += std::max<std::size_t>(d.length, 1);
  }
  if (shown.empty()) return;
  std::string line = "warning: ";
  line.append(key).append(shown.size() == 1 ? " holds a control character ("
                                            : " holds control characters (");
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i > 0) line += ' ';
    line += shown[i];
  }
  line +=
      "): in double quotes a backslash starts an escape; write Windows paths plain or in single "
      "quotes";
  out.push_back(std::move(line));
}

void listControlCharacters(std::string_view key, const std::vector<std::string>& items,
                           std::vector<std::string>& out) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    controlCharacters(std::string(key) + " " + std::to_string(i + 1), items[i], false, out);
  }
}

// Warnings about files a launch needs that are not there.
void fileWarnings(const AppConf& conf, const NoteProbes& probes, std::vector<std::string>& out) {
  if (!probes.pathInfo) return;
  auto missing = [&](std::string_view key, const std::string& path) {
    if (path.empty()) return;
    const Result<PathInfo> info = probes.pathInfo(path);
    if (!info && isNotExist(info.error())) {
      out.push_back("warning: " + describeValue(std::string(key) + " doesn't exist", path));
    }
  };
  missing("baseDir", conf.BaseDir);
  missing("platformBootstrap", conf.TavoApplication.PlatformBootstrap);
  if (!conf.Update.RollUpdate || !probes.list) return;
  const std::string updateDir = joinUpdateDir(conf.BaseDir);
  const Result<PathInfo> info = probes.pathInfo(updateDir);
  if (!info || !info->isDir()) return;
  const Result<std::vector<DirEntry>> entries = probes.list(updateDir);
  if (!entries) return;
  // The roll skips links: only files and folders are rolled in.
  const bool copiesSomething = std::any_of(entries->begin(), entries->end(), [](const DirEntry& e) {
    return e.kind == EntryKind::file || e.kind == EntryKind::folder;
  });
  if (!copiesSomething) {
    out.push_back("warning: " +
                  describeValue("update folder holds neither files nor folders", updateDir));
  }
}

}  // namespace

std::size_t keyDistance(std::string_view a, std::string_view b) {
  // One row of the distance table at a time.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = asciiLower(a[i - 1]) == asciiLower(b[j - 1]);
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> unknownKeyWarnings(const yaml::NodeTree& tree) {
  return UnknownKeys(tree).run();
}

std::vector<std::string> controlCharacterWarnings(const AppConf& conf) {
  std::vector<std::string> out;
  const TavoApplicationSection& app = conf.TavoApplication;
  controlCharacters("baseDir", conf.BaseDir, false, out);
  controlCharacters("tavoApplication.javaExecutable", app.JavaExecutable, false, out);
  listControlCharacters("tavoApplication.jvmOpts", app.JvmOpts, out);
  controlCharacters("tavoApplication.platformBootstrap", app.PlatformBootstrap, false, out);
  controlCharacters("tavoApplication.platformUpdateUrl", app.PlatformUpdateUrl, false, out);
  controlCharacters("tavoApplication.applicationUpdateUrl", app.ApplicationUpdateUrl, false, out);
  listControlCharacters("tavoApplication.applicationArguments", app.ApplicationArguments, out);
  controlCharacters("tavoApplication.userOptionsFile", app.UserOptionsFile, false, out);
  // A message for the user may run over several lines.
  controlCharacters("launcher.failureMessage", conf.Launcher.FailureMessage, true, out);
  controlCharacters("launcher.supportUrl", conf.Launcher.SupportUrl, false, out);
  controlCharacters("launcher.logFile", conf.Launcher.LogFile, false, out);
  return out;
}

CheckNotes checkNotes(const std::string& confPath, const AppConf& conf, const NoteProbes& probes) {
  CheckNotes notes;
  if (!conf.Launcher.LogFile.empty()) {
    const std::string logFile =
        probes.environment ? expandEnvironmentReferences(conf.Launcher.LogFile, probes.environment)
                           : conf.Launcher.LogFile;
    notes.facts.push_back(describeValue("log file", logFile));
  }
  if (probes.readBytes) {
    // The file loaded a moment ago; should it no longer read as a document,
    // its keys are not looked at again.
    const Result<std::string> bytes = probes.readBytes(confPath);
    if (bytes) {
      yaml::Parser parser(*bytes);
      const Result<NodeTree> tree = yaml::composeFirstDocument(parser);
      if (tree) notes.warnings = unknownKeyWarnings(*tree);
    }
  }
  for (std::string& line : controlCharacterWarnings(conf))
    notes.warnings.push_back(std::move(line));
  fileWarnings(conf, probes, notes.warnings);
  return notes;
}

}  // namespace launcher
