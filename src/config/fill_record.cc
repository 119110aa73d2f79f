#include "config/fill_record.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "config/quote.h"
#include "config/yaml/resolve.h"

namespace launcher {
namespace {

using yaml::Node;
using yaml::NodeKind;
using yaml::NodeTree;
using yaml::sameText;

constexpr std::uint32_t kNone = UINT32_MAX;

// The type names that value errors give the members (the records' names are
// in kRecords), and the key of a merge. Constants, so that no call is made
// to measure them.
constexpr std::string_view kStringType = "string";
constexpr std::string_view kBoolType = "bool";
constexpr std::string_view kListType = "[]string";
constexpr std::string_view kMergeKey = "<<";

// The outcome of reading a value into a member.
enum class Got { Value, None, Fatal };

// A word that a flag takes, kept in place: the table takes a few bytes a
// word.
struct FlagWord {
  template <std::size_t kSize>
  constexpr FlagWord(const char (&word)[kSize]) : size(kSize - 1) {
    for (std::size_t i = 0; i < size; ++i) text[i] = word[i];
  }
  std::uint8_t size;
  char text[5] = {};
};

// The words that a flag takes: the boolean words, which only a plain
// scalar can be, then the further words, which any text can be; in each
// group first the words for true, then as many for false.
constexpr FlagWord kFlagWords[] = {
    "true", "True", "TRUE", "false", "False", "FALSE",                //
    "y",    "Y",    "yes",  "Yes",   "YES",   "on",    "On",  "ON",   //
    "n",    "N",    "no",   "No",    "NO",    "off",   "Off", "OFF",  //
};
constexpr std::size_t kBoolWords = 6;
constexpr std::size_t kTextWords = std::size(kFlagWords) - kBoolWords;

// The records that mappings fill: the root and its two sections, each of
// which the configuration holds once.
enum class Record : std::uint8_t { AppConf, UpdateSection, TavoApplicationSection };

// What the filling knows of each record type: the name that value errors
// give it, and the keys of its members in record order.
struct RecordInfo {
  std::string_view name;
  std::span<const std::string_view> keys;
};

constexpr std::string_view kAppConfKeys[] = {"baseDir", "update", "tavoApplication"};
constexpr std::string_view kUpdateKeys[] = {"rollUpdate", "cleanAfterUpdate"};
constexpr std::string_view kApplicationKeys[] = {
    "javaExecutable",       "jvmOpts",
    "platformBootstrap",    "platformUpdateUrl",
    "applicationUpdateUrl", "applicationArguments",
};
constexpr RecordInfo kRecords[] = {
    {"AppConf", kAppConfKeys},
    {"UpdateSection", kUpdateKeys},
    {"TavoApplicationSection", kApplicationKeys},
};

const RecordInfo& recordInfo(Record record) { return kRecords[static_cast<std::size_t>(record)]; }

// The share of aliased reads allowed among all reads so far.
double allowedAliasShare(std::uint64_t reads) {
  constexpr double kLow = 400000, kHigh = 4000000;
  if (reads <= kLow) return 0.99;
  if (reads >= kHigh) return 0.10;
  return 0.99 - 0.89 * ((double(reads) - kLow) / (kHigh - kLow));
}

// "line <n>: ", the start of every value error. Lines count as 64-bit
// numbers, as elsewhere in the reader, so that one conversion serves all.
std::string linePrefix(std::uint32_t line) {
  std::string text = "line ";
  text.append(std::to_string(std::uint64_t{line})).append(": ");
  return text;
}

bool isMergeKey(const NodeTree& t, const Node& key) {
  if (key.kind != NodeKind::Scalar || !sameText(key.value, kMergeKey)) return false;
  const std::string_view tag = t.tagOf(key);
  return tag.empty() ? key.style == yaml::ScalarStyle::Plain : sameText(tag, yaml::kMergeTag);
}

constexpr std::string_view kMergeError =
    "yaml: map merge requires map or sequence of maps as the value";

// Reads the tree into the record. Nothing here recurses: mappings that fill
// a record (the root, the sections and every mapping merged into them) are
// worked through on an explicit stack; all other values are read in place.
class RecordFiller {
 public:
  // With `movable`, the texts of nodes that are read only once are taken
  // out of the tree.
  RecordFiller(const NodeTree& t, AppConf& c, NodeTree* movable = nullptr)
      : t_(t), movable_(movable), conf_(c) {
    stack_.reserve(8);
  }

  Status run() {
    if (!t_.hasDocument) return Status::success();
    // The document itself counts as one node read.
    if (!count() || !startRecord(t_.root, Record::AppConf)) return *fatal_;
    while (!stack_.empty()) {
      if (!step()) return *fatal_;
    }
    if (errors_.empty()) return Status::success();
    std::string text = "yaml: unmarshal errors:";
    for (const std::string& line : errors_) text.append("\n  ").append(line);
    if (unlisted_ > 0) {
      text.append("\n  (").append(std::to_string(unlisted_)).append(" more errors not listed)");
    }
    return Error(std::move(text));
  }

 private:
  // A mapping being read into a record, or a merge list whose entries are
  // being applied from the last to the first.
  struct Frame {
    bool mergeList;
    Record record;
    std::uint32_t node;
    std::uint32_t next;   // mapping: index of the next key; merge list: entries left
    std::uint32_t alias;  // the alias through which the mapping was reached, or kNone
    std::uint32_t done;   // members already set from this mapping, one bit each
  };

  struct Entered {
    std::uint32_t node = kNone;   // the node to read (an alias's target)
    std::uint32_t alias = kNone;  // the alias followed, if any
  };

  bool fail(std::string text) {
    fatal_ = Error(std::move(text));
    return false;
  }

  // Counts one node read and applies the aliasing limit, which only a
  // document with more than 100 aliased reads among over 1000 can reach.
  [[gnu::always_inline]] bool count() {
    ++reads_;
    if (aliasDepth_ > 0) ++aliasedReads_;
    return aliasedReads_ <= 100 || reads_ <= 1000 || aliasShareAllowed();
  }

  [[gnu::noinline]] bool aliasShareAllowed() {
    if (double(aliasedReads_) / double(reads_) <= allowedAliasShare(reads_)) return true;
    return fail("yaml: document contains excessive aliasing");
  }

  // Starts reading node `idx`: counts it and, for an alias, follows it to
  // its node, which then counts as aliased until leave().
  [[gnu::always_inline]] bool enter(std::uint32_t idx, Entered& e) {
    e = {idx, kNone};
    if (!count()) return false;
    return t_.at(idx).kind != NodeKind::Alias || enterAlias(e);
  }

  [[gnu::noinline]] bool enterAlias(Entered& e) {
    const Node& n = t_.at(e.node);
    if (active_.empty()) active_.assign(t_.nodes.size(), 0);
    if (active_[e.node]) return fail("yaml: anchor '" + n.value + "' value contains itself");
    active_[e.node] = 1;
    ++aliasDepth_;
    e = {n.first, e.node};
    return count();
  }

  void leave(const Entered& e) {
    if (e.alias == kNone) return;
    active_[e.alias] = 0;
    --aliasDepth_;
  }

  // Whether another error line is still listed: up to kMaxValueErrorLines
  // lines and kMaxValueErrorBytes bytes (the first line always).
  bool listable(std::size_t pending = 0, std::size_t pendingBytes = 0) const {
    return errors_.size() + pending < kMaxValueErrorLines &&
           ((errors_.empty() && pending == 0) || errorBytes_ + pendingBytes < kMaxValueErrorBytes);
  }

  void addError(std::string line) {
    if (listable()) {
      errorBytes_ += line.size();
      errors_.push_back(std::move(line));
    } else {
      ++unlisted_;
    }
  }

  void typeError(const Node& n, std::string_view type) {
    if (!listable()) {
      ++unlisted_;
      return;
    }
    std::string_view tag = yaml::nodeTag(t_, n);
    std::string line = linePrefix(n.line);
    line.append("cannot unmarshal ").append(tag);
    if (tag != yaml::kSeqTag && tag != yaml::kMapTag) {
      line += " `";
      if (n.value.size() > 10) {
        line.append(n.value, 0, 7).append("...");
      } else {
        line += n.value;
      }
      line += '`';
    }
    line.append(" into ").append(type);
    addError(std::move(line));
  }

  // Compares the keys of mapping `idx` pairwise. Every pair of keys of the
  // same kind with the same text gives one error line, ordered by the
  // earlier key and then by the later one. Returns true when there was any;
  // such a mapping is not read further. The result is kept, so a mapping
  // reached many times through aliases is compared only once.
  bool duplicateKeys(std::uint32_t idx) {
    if (!hasDuplicateKeys(idx)) return false;
    if (duplicateSlot_.empty()) duplicateSlot_.assign(t_.nodes.size(), kNone);
    std::uint32_t& slot = duplicateSlot_[idx];
    if (slot != kNone) {
      const Duplicates& cached = duplicates_[slot];
      for (const std::string& line : cached.lines) addError(line);
      unlisted_ += cached.total - cached.lines.size();
      return cached.total > 0;
    }
    slot = static_cast<std::uint32_t>(duplicates_.size());
    Duplicates& d = duplicates_.emplace_back();
    const Node& m = t_.at(idx);
    auto kids = t_.childrenOf(m);
    std::uint32_t keys = m.count / 2;
    auto key = [&](std::uint32_t i) -> const Node& { return t_.at(kids[2 * i]); };
    // Keys sorted by kind and text, file order kept among equal keys: equal
    // keys form runs. The position breaks ties, so any sort gives this order;
    // the heap sort is the smallest in code.
    std::vector<std::uint32_t> sorted(keys);
    std::iota(sorted.begin(), sorted.end(), 0u);
    auto before = [&](std::uint32_t a, std::uint32_t b) {
      const Node& x = key(a);
      const Node& y = key(b);
      if (x.kind != y.kind) return x.kind < y.kind;
      int order = x.value.compare(y.value);
      return order != 0 ? order < 0 : a < b;
    };
    std::make_heap(sorted.begin(), sorted.end(), before);
    std::sort_heap(sorted.begin(), sorted.end(), before);
    std::vector<std::uint32_t> pos(keys);  // where each key stands in `sorted`
    std::vector<std::uint32_t> runEnd(keys);
    for (std::uint32_t s = 0; s < keys;) {
      std::uint32_t e = s + 1;
      while (e < keys && key(sorted[e]).kind == key(sorted[s]).kind &&
             key(sorted[e]).value == key(sorted[s]).value) {
        ++e;
      }
      std::uint64_t n = e - s;
      d.total += n * (n - 1) / 2;
      for (std::uint32_t k = s; k < e; ++k) pos[sorted[k]] = k, runEnd[sorted[k]] = e;
      s = e;
    }
    if (d.total == 0) return false;
    // Only the lines that can still be listed are made.
    std::size_t bytes = 0;
    for (std::uint32_t i = 0; i < keys && listable(d.lines.size(), bytes); ++i) {
      const Node& earlier = key(i);
      for (std::uint32_t k = pos[i] + 1; k < runEnd[i] && listable(d.lines.size(), bytes); ++k) {
        const Node& later = key(sorted[k]);
        std::string& line = d.lines.emplace_back(linePrefix(later.line));
        line.append("mapping key ").append(quote(later.value)).append(" already defined at line ");
        line.append(std::to_string(std::uint64_t{earlier.line}));
        bytes += d.lines.back().size();
      }
    }
    for (const std::string& line : d.lines) addError(line);
    unlisted_ += d.total - d.lines.size();
    return true;
  }

  // Whether mapping `idx` might repeat a key. A small mapping is checked
  // here, without the memory that the sorting takes; a large one is left to
  // the sorting.
  bool hasDuplicateKeys(std::uint32_t idx) const {
    constexpr std::uint32_t kPairwiseKeys = 8;
    const Node& m = t_.at(idx);
    const std::uint32_t keys = m.count / 2;
    if (keys > kPairwiseKeys) return true;
    auto kids = t_.childrenOf(m);
    // Keys that differ in size or in their last byte differ: a mask of these
    // turns most mappings away before any pair is compared.
    std::uint64_t seen = 0;
    bool clash = false;
    for (std::uint32_t i = 0; i < keys; ++i) {
      const std::string& text = t_.at(kids[2 * i]).value;
      const unsigned last = text.empty() ? 0 : static_cast<unsigned char>(text.back());
      const std::uint64_t bit = std::uint64_t{1} << ((text.size() * 8 + last) % 64);
      clash |= (seen & bit) != 0;
      seen |= bit;
    }
    if (!clash) return false;
    for (std::uint32_t i = 1; i < keys; ++i) {
      const Node& later = t_.at(kids[2 * i]);
      for (std::uint32_t j = 0; j < i; ++j) {
        const Node& earlier = t_.at(kids[2 * j]);
        if (earlier.kind == later.kind && sameText(earlier.value, later.value)) return true;
      }
    }
    return false;
  }

  // What begin() found at a member's node.
  enum class Found { Fatal, Scalar, Sequence, Neither };

  // Starts reading node `idx` for a member of type `type`, following an
  // alias into `e`: a scalar is resolved into `value`, a sequence is
  // reported when `sequences` are read, and anything else is a value error
  // unless its keys repeat. After anything but Fatal, the caller calls
  // leave(e).
  Found begin(std::uint32_t idx, std::string_view type, bool sequences, Entered& e,
              yaml::ScalarValue& value) {
    if (!enter(idx, e)) return Found::Fatal;
    const Node& n = t_.at(e.node);
    if (n.kind == NodeKind::Scalar) {
      Result<yaml::ScalarValue> r = yaml::resolveScalar(t_, n, bytes_);
      if (!r) return fail(r.takeError().text), Found::Fatal;
      value = *r;
      return Found::Scalar;
    }
    if (n.kind == NodeKind::Sequence && sequences) return Found::Sequence;
    if (n.kind == NodeKind::Sequence || !duplicateKeys(e.node)) typeError(n, type);
    return Found::Neither;
  }

  // Reads node `idx` for a member of type `type`, following an alias: a
  // scalar is resolved and handed to `scalar`, a sequence to `sequence`
  // (nullptr: a value error, as for a mapping).
  template <class OnScalar, class OnSequence>
  Got read(std::uint32_t idx, std::string_view type, OnScalar scalar, OnSequence sequence) {
    constexpr bool kSequences = !std::is_null_pointer_v<OnSequence>;
    Entered e;
    yaml::ScalarValue value;
    Got got = Got::None;
    switch (begin(idx, type, kSequences, e, value)) {
      case Found::Fatal:
        return Got::Fatal;
      case Found::Scalar:
        got = scalar(t_.at(e.node), value);
        break;
      case Found::Sequence:
        if constexpr (kSequences) got = sequence(t_.at(e.node));
        break;
      case Found::Neither:
        break;
    }
    leave(e);
    return got;
  }

  // Whether node `n` is read as it stands: a scalar without a tag, so no
  // alias to follow and nothing to resolve beyond the null words.
  static bool untaggedScalar(const Node& n) { return n.kind == NodeKind::Scalar && n.tag == 0; }
  [[gnu::always_inline]] static bool nullWord(const Node& n) {
    // A null word has at most 4 bytes: longer texts are turned away here.
    return n.style == yaml::ScalarStyle::Plain && n.value.size() <= 4 && yaml::isNullWord(n.value);
  }

  // A text member or a list item. Most are untagged scalars, read here
  // without the general way through read().
  Got text(std::uint32_t idx, std::string& out) {
    const Node& plain = t_.at(idx);
    if (untaggedScalar(plain)) {
      if (!count()) return Got::Fatal;
      if (nullWord(plain)) return Got::None;
      return takeText(plain, out);
    }
    return read(
        idx, kStringType,
        [&](const Node& n, yaml::ScalarValue& r) {
          if (r.isNull) return Got::None;
          if (!r.decoded) return takeText(n, out);
          out = std::move(bytes_);
          return Got::Value;
        },
        nullptr);
  }

  // The text of scalar `n` into `out`: taken out of the tree where no alias
  // can reach the node again, else copied.
  [[gnu::always_inline]] Got takeText(const Node& n, std::string& out) {
    if (movable_ && !n.shared) {
      out = std::move(movable_->nodes[static_cast<std::size_t>(&n - t_.nodes.data())].value);
    } else {
      out = n.value;
    }
    return Got::Value;
  }

  // Reads `word` into `out` when it is one of kFlagWords from `from` on.
  static bool flagWord(std::string_view word, std::size_t from, bool& out) {
    for (std::size_t i = from; i < std::size(kFlagWords); ++i) {
      const FlagWord& w = kFlagWords[i];
      if (!sameText(std::string_view(w.text, w.size), word)) continue;
      out = i < kBoolWords ? i < kBoolWords / 2 : i < kBoolWords + kTextWords / 2;
      return true;
    }
    return false;
  }

  // A flag. Most are untagged words, read here without resolving them.
  Got flag(std::uint32_t idx, bool& out) {
    const Node& word = t_.at(idx);
    if (untaggedScalar(word) &&
        flagWord(word.value, word.style == yaml::ScalarStyle::Plain ? 0 : kBoolWords, out)) {
      return count() ? Got::Value : Got::Fatal;
    }
    return read(
        idx, kBoolType,
        [&](const Node& n, const yaml::ScalarValue& r) {
          if (r.isBool) {
            out = r.boolValue;
          } else if (!r.isText || !flagWord(r.text, kBoolWords, out)) {
            if (!r.isNull) typeError(n, kBoolType);
            return Got::None;
          }
          return Got::Value;
        },
        nullptr);
  }

  Got list(std::uint32_t idx, std::vector<std::string>& out) {
    return read(
        idx, kListType,
        [&](const Node& n, const yaml::ScalarValue& r) {
          if (!r.isNull) {
            typeError(n, kListType);
            return Got::None;
          }
          out.clear();
          return Got::Value;
        },
        [&](const Node& n) {
          // The items are read in place; one that is null is dropped again.
          // A fatal error ends the load, so a list left half read is never
          // seen.
          out.clear();
          out.reserve(n.count);
          for (std::uint32_t child : t_.childrenOf(n)) {
            Got g = text(child, out.emplace_back());
            if (g == Got::Fatal) return Got::Fatal;
            if (g != Got::Value) out.pop_back();
          }
          return Got::Value;
        });
  }

  // Starts reading node `idx` into `record`: a mapping is pushed to be
  // worked through; a null leaves the record as it is; anything else is a
  // value error.
  bool startRecord(std::uint32_t idx, Record record) {
    Entered e;
    if (!enter(idx, e)) return false;
    const Node& n = t_.at(e.node);
    if (n.kind == NodeKind::Mapping) {
      if (duplicateKeys(e.node)) {
        leave(e);
      } else {
        stack_.push_back({false, record, e.node, 0, e.alias, 0});
      }
      return true;
    }
    if (n.kind == NodeKind::Scalar) {
      auto r = yaml::resolveScalar(t_, n, bytes_);
      if (!r) return fail(r.takeError().text);
      if (!r->isNull) typeError(n, recordInfo(record).name);
    } else {
      typeError(n, recordInfo(record).name);
    }
    leave(e);
    return true;
  }

  // Applies the value of a merge key to `record`.
  bool merge(std::uint32_t idx, Record record) {
    const Node& v = t_.at(idx);
    switch (v.kind) {
      case NodeKind::Mapping:
        return startRecord(idx, record);
      case NodeKind::Alias:
        if (t_.at(v.first).kind != NodeKind::Mapping) return fail(std::string(kMergeError));
        return startRecord(idx, record);
      case NodeKind::Sequence:
        stack_.push_back({true, record, idx, v.count, kNone, 0});
        return true;
      case NodeKind::Scalar:
        break;
    }
    return fail(std::string(kMergeError));
  }

  // One step of the frame on top of the stack.
  bool step() {
    Frame& f = stack_.back();
    const Node& m = t_.at(f.node);
    auto kids = t_.childrenOf(m);
    const Record record = f.record;
    if (f.mergeList) {
      if (f.next == 0) {
        stack_.pop_back();
        return true;
      }
      std::uint32_t entry = kids[--f.next];
      const Node& en = t_.at(entry);
      const Node& target = en.kind == NodeKind::Alias ? t_.at(en.first) : en;
      if (target.kind != NodeKind::Mapping) return fail(std::string(kMergeError));
      return startRecord(entry, record);
    }
    if (f.next >= m.count) {
      leave({f.node, f.alias});
      stack_.pop_back();
      return true;
    }
    std::uint32_t k = kids[f.next];
    std::uint32_t v = kids[f.next + 1];
    f.next += 2;
    const Node& keyNode = t_.at(k);
    if (isMergeKey(t_, keyNode)) return merge(v, record);
    // A key is read as a text; most are untagged scalars, whose text is
    // used where it stands.
    std::string_view name = keyNode.value;
    std::string taken;
    if (untaggedScalar(keyNode)) {
      if (!count()) return false;
      if (nullWord(keyNode)) return true;
    } else {
      Got g = text(k, taken);
      if (g != Got::Value) return g != Got::Fatal;
      name = taken;
    }
    return fillMember(record, f, name, keyNode.line, v);
  }

  // Fills the member of `record` whose key is `name` from node `value`. An
  // unknown key is skipped, its value not read; a member reached a second
  // time in the same mapping is a value error.
  bool fillMember(Record record, Frame& frame, std::string_view name, std::uint32_t keyLine,
                  std::uint32_t value) {
    const RecordInfo& info = recordInfo(record);
    std::size_t i = 0;
    while (i < info.keys.size() && !sameText(info.keys[i], name)) ++i;
    if (i == info.keys.size()) return true;
    std::uint32_t bit = 1u << i;
    if (frame.done & bit) {
      std::string line = linePrefix(keyLine);
      line.append("field ").append(name).append(" already set in type ").append(info.name);
      addError(std::move(line));
      return true;
    }
    frame.done |= bit;
    return fill(record, i, value);
  }

  // Reads node `idx` into member `i` of `record` (in the order of the
  // record's keys) by the member's kind.
  bool fill(Record record, std::size_t i, std::uint32_t idx) {
    UpdateSection& u = conf_.Update;
    TavoApplicationSection& a = conf_.TavoApplication;
    switch (record) {
      case Record::AppConf:
        if (i == 0) return text(idx, conf_.BaseDir) != Got::Fatal;
        return startRecord(idx, i == 1 ? Record::UpdateSection : Record::TavoApplicationSection);
      case Record::UpdateSection:
        return flag(idx, i == 0 ? u.RollUpdate : u.CleanAfterUpdate) != Got::Fatal;
      case Record::TavoApplicationSection:
        break;
    }
    if (i == 1 || i == 5)
      return list(idx, i == 1 ? a.JvmOpts : a.ApplicationArguments) != Got::Fatal;
    std::string* const texts[] = {&a.JavaExecutable, nullptr, &a.PlatformBootstrap,
                                  &a.PlatformUpdateUrl, &a.ApplicationUpdateUrl};
    return text(idx, *texts[i]) != Got::Fatal;
  }

  struct Duplicates {
    std::uint64_t total = 0;         // repeated-key pairs in the mapping
    std::vector<std::string> lines;  // the first of their error lines
  };

  const NodeTree& t_;
  NodeTree* movable_;  // t_ itself, when its texts may be taken
  AppConf& conf_;
  std::vector<char> active_;  // aliases being followed (made at the first alias)
  std::string bytes_;         // the decoded bytes of the !!binary scalar just read
  std::vector<Frame> stack_;
  // Mappings with repeated keys: for each node, its entry in duplicates_,
  // or kNone (made at the first such mapping).
  std::vector<std::uint32_t> duplicateSlot_;
  std::vector<Duplicates> duplicates_;
  std::vector<std::string> errors_;
  std::size_t errorBytes_ = 0;
  std::uint64_t unlisted_ = 0;
  std::uint64_t reads_ = 0;
  std::uint64_t aliasedReads_ = 0;
  std::uint32_t aliasDepth_ = 0;
  std::optional<Error> fatal_;
};

}  // namespace

Status fillAppConf(const yaml::NodeTree& tree, AppConf& conf) {
  return RecordFiller(tree, conf).run();
}

Status fillAppConf(yaml::NodeTree&& tree, AppConf& conf) {
  return RecordFiller(tree, conf, &tree).run();
}

}  // namespace launcher
