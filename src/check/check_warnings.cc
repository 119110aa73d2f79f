#include "check/check_warnings.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "check/check_report.h"
#include "config/fill_record.h"
#include "config/quote.h"
#include "config/record_table.h"
#include "config/yaml/compose.h"
#include "config/yaml/parser.h"
#include "config/yaml/resolve.h"
#include "platform/ascii.h"
#include "platform/utf.h"
#include "update/update_dir.h"

namespace launcher {
namespace {

using yaml::Node;
using yaml::NodeKind;
using yaml::NodeTree;

// A mapping that fills a record: where it stands (the keys that lead to it,
// joined with dots; empty for the root) and the keys the filling matches.
struct KnownSection {
  std::string path;
  std::vector<ConfKey> keys;
  std::size_t parent;         // the section whose key opens this one (the root: itself)
  std::string_view openedBy;  // that key
};

// Every record the configuration fills, the root first, each with its keys
// from the filling's own tables.
std::vector<KnownSection> knownSections() {
  std::vector<KnownSection> sections;
  sections.push_back({"", confKeys(ConfRecord::AppConf), 0, {}});
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::vector<ConfKey> keys = sections[i].keys;
    for (const ConfKey& key : keys) {
      if (!key.section) continue;
      std::string path = sections[i].path;
      if (!path.empty()) path += '.';
      path += key.key;
      sections.push_back({std::move(path), confKeys(*key.section), i, key.key});
    }
  }
  return sections;
}

// How far an unknown key may be from a known one to be taken for it: one
// edit for short keys, up to three for long ones.
std::size_t allowedDistance(std::string_view known) {
  return std::clamp<std::size_t>(known.size() / 4, 1, 3);
}

// The known key of `keys` nearest to `key` within its allowed distance
// (the first of equally near ones), or nullptr.
const ConfKey* nearestKey(std::string_view key, const std::vector<ConfKey>& keys) {
  const ConfKey* best = nullptr;
  std::size_t bestDistance = SIZE_MAX;
  for (const ConfKey& known : keys) {
    const std::size_t d = keyDistance(key, known.key);
    if (d <= allowedDistance(known.key) && d < bestDistance) {
      best = &known;
      bestDistance = d;
    }
  }
  return best;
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
  explicit UnknownKeys(const NodeTree& t) : t_(t), sections_(knownSections()) {
    seen_.assign(sections_.size(), std::vector<bool>(t.nodes.size(), false));
  }

  std::vector<std::string> run() {
    if (t_.hasDocument) enter(t_.root, 0);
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
  // Queues node `idx` (through an alias) to be walked for section `s` (an
  // index into sections_) when it is a mapping not walked for it yet.
  void enter(std::uint32_t idx, std::size_t s) {
    const std::uint32_t target = t_.at(idx).kind == NodeKind::Alias ? t_.at(idx).first : idx;
    if (t_.at(target).kind != NodeKind::Mapping || seen_[s][target]) return;
    seen_[s][target] = true;
    pending_.emplace_back(target, s);
  }

  void merge(std::uint32_t value, std::size_t s) {
    const Node& v = t_.resolved(value);
    if (v.kind != NodeKind::Sequence) return enter(value, s);
    for (std::uint32_t entry : t_.childrenOf(v)) enter(entry, s);
  }

  // The section that key `k` of section `s` opens.
  std::size_t opened(std::size_t s, const ConfKey& k) const {
    for (std::size_t i = 1; i < sections_.size(); ++i) {
      if (sections_[i].parent == s && sections_[i].openedBy == k.key) return i;
    }
    return s;  // not reached: knownSections lists every section key
  }

  // The text the filling reads a key as, or nullopt for a key it skips
  // (a null key) or does not read as a plain text (other tags).
  std::optional<std::string_view> keyText(const Node& key) const {
    if (key.kind != NodeKind::Scalar) return std::nullopt;
    const std::string_view tag = t_.tagOf(key);
    if (tag.empty()) {
      if (key.style == yaml::ScalarStyle::Plain &&
          yaml::resolvePlain(key.value) == yaml::kNullTag) {
        return std::nullopt;
      }
      return key.value;
    }
    if (tag == yaml::kStrTag) return key.value;
    return std::nullopt;
  }

  // What an unknown key in section `s` most likely means: a key of the same
  // section, else a key of another one (named with its section), else empty.
  std::string suggestion(std::string_view key, std::size_t s) const {
    if (const ConfKey* own = nearestKey(key, sections_[s].keys)) return quote(own->key);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      if (i == s) continue;
      const ConfKey* near = nearestKey(key, sections_[i].keys);
      if (near == nullptr) continue;
      const std::string& path = sections_[i].path;
      return quote(near->key) + (path.empty() ? " at the top level" : " in " + path);
    }
    return {};
  }

  void walk(std::uint32_t idx, std::size_t s) {
    auto kids = t_.childrenOf(t_.at(idx));
    for (std::size_t i = 0; i + 1 < kids.size(); i += 2) {
      const Node& key = t_.resolved(kids[i]);
      if (isMergeKey(t_, key)) {
        merge(kids[i + 1], s);
        continue;
      }
      const std::optional<std::string_view> name = keyText(key);
      if (!name) continue;
      const std::vector<ConfKey>& known = sections_[s].keys;
      const auto match = std::find_if(known.begin(), known.end(),
                                      [&](const ConfKey& k) { return k.key == *name; });
      if (match != known.end()) {
        if (match->section) enter(kids[i + 1], opened(s, *match));
        continue;
      }
      const std::uint32_t line = t_.at(kids[i]).line;
      std::string text =
          "warning: line " + std::to_string(std::uint64_t{line}) + ": unknown key " + quote(*name);
      if (!sections_[s].path.empty()) text.append(" in ").append(sections_[s].path);
      text += " is skipped";
      const std::string meant = suggestion(*name, s);
      if (!meant.empty()) text.append("; did you mean ").append(meant).append("?");
      found_.emplace_back(line, std::move(text));
    }
  }

  const NodeTree& t_;
  const std::vector<KnownSection> sections_;
  std::vector<std::vector<bool>> seen_;  // per section, the mappings walked for it
  std::vector<std::pair<std::uint32_t, std::size_t>> pending_;  // mapping, section
  std::vector<std::pair<std::uint32_t, std::string>> found_;    // line, warning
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

// The texts of `record`, keys written after `prefix`, each text member
// under its dotted key, each item of a list of texts under the list's key and
// its place from 1 ("tavoApplication.jvmOpts 2").
template <class R, class Visit>
void visitTexts(const R& record, const std::string& prefix, const Visit& visit) {
  for (const record_table::Field<R>& f : record_table::kRecordInfo<R>.fields) {
    const std::string key = prefix + std::string(f.key);
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(record.*member)>;
          if constexpr (std::is_same_v<T, std::string>) {
            visit(key, record.*member);
          } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            const std::vector<std::string>& items = record.*member;
            for (std::size_t i = 0; i < items.size(); ++i) {
              visit(key + " " + std::to_string(i + 1), items[i]);
            }
          } else if constexpr (record_table::kindOf<T>() == ConfValueKind::Section) {
            visitTexts(record.*member, key + ".", visit);
          }
        },
        f.member);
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
  visitTexts(conf, "", [&](std::string_view key, std::string_view text) {
    // A message for the user may run over several lines.
    controlCharacters(key, text, key == "launcher.failureMessage", out);
  });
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
