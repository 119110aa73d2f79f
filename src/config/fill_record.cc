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
#include <variant>
#include <vector>

#include "config/quote.h"
#include "config/record_table.h"
#include "config/yaml/resolve.h"

namespace launcher {
namespace {

using yaml::Node;
using yaml::NodeKind;
using yaml::NodeTree;
using yaml::ScalarValue;
using namespace record_table;

constexpr std::uint32_t kNone = UINT32_MAX;

// The type names that value errors give the members (the records' names
// are in kRecordInfo), and the key of a merge.
constexpr std::string_view kStringType = "string";
constexpr std::string_view kBoolType = "bool";
constexpr std::string_view kListType = "[]string";
constexpr std::string_view kExitCodeType = "ExitCode";
constexpr std::string_view kExitCodeRange = " (1 to 4294967295, or -2147483648 to -1)";
constexpr std::string_view kMergeKey = "<<";

constexpr std::string_view kMergeError =
    "yaml: map merge requires map or sequence of maps as the value";

// The words beyond the boolean words (which resolve to !!bool) that a flag
// takes, plain or quoted.
constexpr std::string_view kTrueWords[] = {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON"};
constexpr std::string_view kFalseWords[] = {"n", "N", "no", "No", "NO", "off", "Off", "OFF"};

// The member of AppConf that holds section S.
template <class S>
constexpr S AppConf::*sectionMember() {
  for (const Field<AppConf>& f : kAppConfFields) {
    if (const auto* m = std::get_if<S AppConf::*>(&f.member)) return *m;
  }
  return nullptr;
}
template <class S>
constexpr S AppConf::*kSectionMember = sectionMember<S>();

// The outcome of reading a value into a member.
enum class Got { Value, None, Fatal };

// The share of aliased reads allowed among all reads so far.
double allowedAliasShare(std::uint64_t reads) {
  constexpr double kLow = 400000, kHigh = 4000000;
  if (reads <= kLow) return 0.99;
  if (reads >= kHigh) return 0.10;
  return 0.99 - 0.89 * ((double(reads) - kLow) / (kHigh - kLow));
}

// "line <n>: ", the start of every value error.
std::string linePrefix(std::uint32_t line) {
  std::string text = "line ";
  text.append(std::to_string(std::uint64_t{line})).append(": ");
  return text;
}

bool isMergeKey(const NodeTree& t, const Node& key) {
  if (key.kind != NodeKind::Scalar || key.value != kMergeKey) return false;
  const std::string_view tag = t.tagOf(key);
  return tag.empty() ? key.style == yaml::ScalarStyle::Plain : tag == yaml::kMergeTag;
}

// Reads one of kTrueWords or kFalseWords into `out`.
bool flagWord(std::string_view word, bool& out) {
  for (std::size_t i = 0; i < std::size(kTrueWords); ++i) {
    if (kTrueWords[i] == word || kFalseWords[i] == word) {
      out = kTrueWords[i] == word;
      return true;
    }
  }
  return false;
}

// The 32-bit pattern of an exit code: 1 to 4294967295 as it is, -2147483648
// to -1 as its two's complement. False for any other number.
bool exitCodePattern(const yaml::IntValue& number, std::uint32_t& out) {
  constexpr std::uint64_t kMostPositive = UINT32_MAX, kMostNegative = std::uint64_t{1} << 31;
  const std::uint64_t most = number.negative ? kMostNegative : kMostPositive;
  if (number.magnitude == 0 || number.magnitude > most) return false;
  const std::uint64_t pattern = number.negative ? 0 - number.magnitude : number.magnitude;
  out = static_cast<std::uint32_t>(pattern);
  return true;
}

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
    if (!countRead() || !startRecord(t_.root, ConfRecord::AppConf)) return *fatal_;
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
    ConfRecord record;
    std::uint32_t node;
    std::uint32_t next;   // mapping: index of the next key; merge list: entries left
    std::uint32_t alias;  // the alias through which the mapping was reached, or kNone
    std::uint32_t done;   // members already set from this mapping, one bit per row
  };

  struct Entered {
    std::uint32_t node = kNone;   // the node to read (an alias's target)
    std::uint32_t alias = kNone;  // the alias followed, if any
  };

  // The repeated keys of a mapping.
  struct Duplicates {
    std::uint64_t total = 0;         // repeated-key pairs in the mapping
    std::vector<std::string> lines;  // the first of their error lines
  };

  // The keys of a mapping, numbered by their place among its keys, sorted
  // by kind and text with file order kept among equal keys: equal keys form
  // runs.
  struct KeyRuns {
    std::vector<std::uint32_t> sorted;
    std::vector<std::uint32_t> place;   // where each key stands in `sorted`
    std::vector<std::uint32_t> runEnd;  // where the run of each key ends in `sorted`
    std::uint64_t pairs = 0;            // pairs of equal keys
  };

  bool fail(std::string text) {
    fatal_ = Error(std::move(text));
    return false;
  }

  // Counts one node read and applies the aliasing limit, which only a
  // document with more than 100 aliased reads among over 1000 can reach.
  bool countRead() {
    ++reads_;
    if (aliasDepth_ > 0) ++aliasedReads_;
    return aliasedReads_ <= 100 || reads_ <= 1000 || aliasShareAllowed();
  }

  bool aliasShareAllowed() {
    if (double(aliasedReads_) / double(reads_) <= allowedAliasShare(reads_)) return true;
    return fail("yaml: document contains excessive aliasing");
  }

  // Starts reading node `idx`: counts it and, for an alias, follows it to
  // its node, which then counts as aliased until leave().
  bool enter(std::uint32_t idx, Entered& e) {
    e = {idx, kNone};
    if (!countRead()) return false;
    return t_.at(idx).kind != NodeKind::Alias || enterAlias(e);
  }

  bool enterAlias(Entered& e) {
    const Node& n = t_.at(e.node);
    if (active_.empty()) active_.assign(t_.nodes.size(), 0);
    if (active_[e.node]) return fail("yaml: anchor '" + n.value + "' value contains itself");
    active_[e.node] = 1;
    ++aliasDepth_;
    e = {n.first, e.node};
    return countRead();
  }

  void leave(const Entered& e) {
    if (e.alias == kNone) return;
    active_[e.alias] = 0;
    --aliasDepth_;
  }

  // Whether another error line is still listed: up to kMaxValueErrorLines
  // lines and kMaxValueErrorBytes bytes (the first line always), with
  // `pending` lines of `pendingBytes` bytes still to be added.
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

  // "line <n>: cannot unmarshal <tag> `<text>` into <type><detail>", the
  // text cut to 7 bytes and "..." when longer than 10, and left out for a
  // collection.
  void typeError(const Node& n, std::string_view type, std::string_view detail = {}) {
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
    line.append(" into ").append(type).append(detail);
    addError(std::move(line));
  }

  // Lists the repeated keys of mapping `idx`: every pair of keys of the
  // same kind with the same text gives one error line, ordered by the
  // earlier key and then by the later one. Returns true when there was any;
  // such a mapping is not read further. The result is kept, so a mapping
  // reached many times through aliases is compared only once.
  bool duplicateKeys(std::uint32_t idx) {
    if (!mightRepeatKeys(idx)) return false;
    if (duplicateSlot_.empty()) duplicateSlot_.assign(t_.nodes.size(), kNone);
    std::uint32_t& slot = duplicateSlot_[idx];
    if (slot == kNone) {
      slot = static_cast<std::uint32_t>(duplicates_.size());
      duplicates_.push_back(findDuplicates(t_.at(idx)));
    }
    const Duplicates& d = duplicates_[slot];
    for (const std::string& line : d.lines) addError(line);
    unlisted_ += d.total - d.lines.size();
    return d.total > 0;
  }

  const Node& keyOf(const Node& mapping, std::uint32_t i) const {
    return t_.at(t_.childrenOf(mapping)[2 * i]);
  }

  // The repeated keys of `mapping`, with the lines of as many as can still
  // be listed.
  Duplicates findDuplicates(const Node& mapping) const {
    const KeyRuns runs = keyRuns(mapping);
    Duplicates d;
    d.total = runs.pairs;
    std::size_t bytes = 0;
    const std::uint32_t keys = mapping.count / 2;
    for (std::uint32_t i = 0; i < keys && listable(d.lines.size(), bytes); ++i) {
      const Node& earlier = keyOf(mapping, i);
      for (std::uint32_t k = runs.place[i] + 1;
           k < runs.runEnd[i] && listable(d.lines.size(), bytes); ++k) {
        const Node& later = keyOf(mapping, runs.sorted[k]);
        std::string& line = d.lines.emplace_back(linePrefix(later.line));
        line.append("mapping key ").append(quote(later.value)).append(" already defined at line ");
        line.append(std::to_string(std::uint64_t{earlier.line}));
        bytes += line.size();
      }
    }
    return d;
  }

  KeyRuns keyRuns(const Node& mapping) const {
    const std::uint32_t keys = mapping.count / 2;
    KeyRuns runs{std::vector<std::uint32_t>(keys), std::vector<std::uint32_t>(keys),
                 std::vector<std::uint32_t>(keys)};
    std::iota(runs.sorted.begin(), runs.sorted.end(), 0u);
    auto same = [&](std::uint32_t a, std::uint32_t b) {
      const Node& x = keyOf(mapping, a);
      const Node& y = keyOf(mapping, b);
      return x.kind == y.kind && x.value == y.value;
    };
    // The place breaks ties, so the order is total.
    std::sort(runs.sorted.begin(), runs.sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
      const Node& x = keyOf(mapping, a);
      const Node& y = keyOf(mapping, b);
      if (x.kind != y.kind) return x.kind < y.kind;
      int order = x.value.compare(y.value);
      return order != 0 ? order < 0 : a < b;
    });
    for (std::uint32_t s = 0; s < keys;) {
      std::uint32_t e = s + 1;
      while (e < keys && same(runs.sorted[e], runs.sorted[s])) ++e;
      const std::uint64_t n = e - s;
      runs.pairs += n * (n - 1) / 2;
      for (std::uint32_t k = s; k < e; ++k) {
        runs.place[runs.sorted[k]] = k;
        runs.runEnd[runs.sorted[k]] = e;
      }
      s = e;
    }
    return runs;
  }

  // Whether mapping `idx` might repeat a key. A small mapping is checked
  // here, without the memory that the sorting takes; a large one is left to
  // the sorting.
  bool mightRepeatKeys(std::uint32_t idx) const {
    constexpr std::uint32_t kPairwiseKeys = 8;
    const Node& m = t_.at(idx);
    const std::uint32_t keys = m.count / 2;
    if (keys > kPairwiseKeys) return true;
    for (std::uint32_t i = 1; i < keys; ++i) {
      const Node& later = keyOf(m, i);
      for (std::uint32_t j = 0; j < i; ++j) {
        const Node& earlier = keyOf(m, j);
        if (earlier.kind == later.kind && earlier.value == later.value) return true;
      }
    }
    return false;
  }

  // Reads node `idx` for a member of type `type`, following an alias: a
  // scalar is resolved and handed to `scalar`, a sequence to `sequence`
  // (nullptr: a value error, as for a mapping); a mapping is a value error
  // unless its keys repeat. This is the one way every key and value but a
  // record's mapping is read.
  template <class OnScalar, class OnSequence>
  Got read(std::uint32_t idx, std::string_view type, OnScalar scalar, OnSequence sequence) {
    Entered e;
    if (!enter(idx, e)) return Got::Fatal;
    const Node& n = t_.at(e.node);
    Got got = Got::None;
    if (n.kind == NodeKind::Scalar) {
      Result<ScalarValue> r = yaml::resolveScalar(t_, n, bytes_);
      if (!r) return fail(r.takeError().text), Got::Fatal;
      got = scalar(n, *r);
    } else if (n.kind == NodeKind::Sequence) {
      if constexpr (std::is_null_pointer_v<OnSequence>) {
        typeError(n, type);
      } else {
        got = sequence(n);
      }
    } else if (!duplicateKeys(e.node)) {
      typeError(n, type);
    }
    leave(e);
    return got;
  }

  // A text member or a list item: a scalar's text, or nothing for a null.
  Got readValue(std::uint32_t idx, std::string& out) {
    return read(
        idx, kStringType,
        [&](const Node& n, const ScalarValue& r) {
          if (r.isNull) return Got::None;
          takeText(n, r, out);
          return Got::Value;
        },
        nullptr);
  }

  // The text of scalar `n` into `out`: the decoded bytes of a !!binary
  // scalar; else the node's text, taken out of the tree where no alias can
  // reach the node again, or copied.
  void takeText(const Node& n, const ScalarValue& r, std::string& out) {
    if (r.decoded) {
      out = std::move(bytes_);
    } else if (movable_ && !n.shared) {
      out = std::move(movable_->nodes[static_cast<std::size_t>(&n - t_.nodes.data())].value);
    } else {
      out = n.value;
    }
  }

  // A key, read as a text: `name` views the node's text, or for a !!binary
  // key its bytes, which are kept in keyBytes_ so that they outlive the
  // decoding of the value. A null key is skipped with its value.
  Got keyName(std::uint32_t idx, std::string_view& name) {
    return read(
        idx, kStringType,
        [&](const Node& n, const ScalarValue& r) {
          if (r.isNull) return Got::None;
          if (r.decoded) {
            keyBytes_.swap(bytes_);
            name = keyBytes_;
          } else {
            name = n.value;
          }
          return Got::Value;
        },
        nullptr);
  }

  // A flag: a boolean word, or one of the further flag words as any text.
  Got readValue(std::uint32_t idx, bool& out) {
    return read(
        idx, kBoolType,
        [&](const Node& n, const ScalarValue& r) {
          if (r.isNull) return Got::None;
          if (r.isBool) {
            out = r.boolValue;
            return Got::Value;
          }
          if (r.isText && flagWord(r.text, out)) return Got::Value;
          typeError(n, kBoolType);
          return Got::None;
        },
        nullptr);
  }

  // An exit code: an integer, as its 32-bit pattern.
  Got readValue(std::uint32_t idx, std::uint32_t& out) {
    return read(
        idx, kExitCodeType,
        [&](const Node& n, const ScalarValue& r) {
          if (r.isNull) return Got::None;
          const std::optional<yaml::IntValue> number =
              r.isInt ? yaml::intValue(n.value) : std::nullopt;
          if (number && exitCodePattern(*number, out)) return Got::Value;
          typeError(n, kExitCodeType, number ? kExitCodeRange : std::string_view());
          return Got::None;
        },
        nullptr);
  }

  // A list of texts: a sequence, whose null items are dropped, or a null
  // for an empty list.
  Got readValue(std::uint32_t idx, std::vector<std::string>& out) {
    return read(
        idx, kListType,
        [&](const Node& n, const ScalarValue& r) {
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
            const Got g = readValue(child, out.emplace_back());
            if (g == Got::Fatal) return Got::Fatal;
            if (g != Got::Value) out.pop_back();
          }
          return Got::Value;
        });
  }

  // A section: its mapping is read into the section's record.
  template <class Section>
  Got readValue(std::uint32_t idx, Section&) {
    return startRecord(idx, kRecordInfo<Section>.record) ? Got::Value : Got::Fatal;
  }

  // The record object of type R in the configuration.
  template <class R>
  R& recordObject() {
    if constexpr (std::is_same_v<R, AppConf>) {
      return conf_;
    } else {
      return conf_.*kSectionMember<R>;
    }
  }

  // Starts reading node `idx` into `record`: a mapping is pushed to be
  // worked through; a null leaves the record as it is; anything else is a
  // value error.
  bool startRecord(std::uint32_t idx, ConfRecord record) {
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
      if (!r->isNull) typeError(n, confRecordName(record));
    } else {
      typeError(n, confRecordName(record));
    }
    leave(e);
    return true;
  }

  // Applies the value of a merge key to `record`.
  bool merge(std::uint32_t idx, ConfRecord record) {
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
    return f.mergeList ? stepMergeList(f) : stepMapping(f);
  }

  // Applies the next entry of a merge list, from the last to the first.
  bool stepMergeList(Frame& f) {
    if (f.next == 0) {
      stack_.pop_back();
      return true;
    }
    const std::uint32_t entry = t_.childrenOf(t_.at(f.node))[--f.next];
    if (t_.resolved(entry).kind != NodeKind::Mapping) return fail(std::string(kMergeError));
    return startRecord(entry, f.record);
  }

  // Reads the next key of a mapping and its value.
  bool stepMapping(Frame& f) {
    const Node& m = t_.at(f.node);
    if (f.next >= m.count) {
      leave({f.node, f.alias});
      stack_.pop_back();
      return true;
    }
    auto kids = t_.childrenOf(m);
    const std::uint32_t k = kids[f.next];
    const std::uint32_t v = kids[f.next + 1];
    f.next += 2;
    const Node& keyNode = t_.at(k);
    if (isMergeKey(t_, keyNode)) return merge(v, f.record);
    std::string_view name;
    const Got g = keyName(k, name);
    if (g != Got::Value) return g != Got::Fatal;
    return forRecord(f.record, [&](auto type) {
      using R = typename decltype(type)::type;
      return readField(recordObject<R>(), f, name, keyNode.line, v);
    });
  }

  // Reads node `value` into the member of `record` whose key is `name`. An
  // unknown key is skipped, its value not read; a member reached a second
  // time in the same mapping is a value error.
  template <class R>
  bool readField(R& record, Frame& frame, std::string_view name, std::uint32_t keyLine,
                 std::uint32_t value) {
    const auto fields = kRecordInfo<R>.fields;
    std::size_t i = 0;
    while (i < fields.size() && fields[i].key != name) ++i;
    if (i == fields.size()) return true;
    const std::uint32_t bit = 1u << i;
    if (frame.done & bit) {
      std::string line = linePrefix(keyLine);
      line.append("field ").append(name).append(" already set in type ");
      line.append(kRecordInfo<R>.name);
      addError(std::move(line));
      return true;
    }
    frame.done |= bit;
    // Reading a section pushes a frame: `frame` is not used after this.
    return std::visit([&](auto member) { return readValue(value, record.*member) != Got::Fatal; },
                      fields[i].member);
  }

  const NodeTree& t_;
  NodeTree* movable_;  // t_ itself, when its texts may be taken
  AppConf& conf_;
  std::vector<char> active_;  // aliases being followed (made at the first alias)
  std::string bytes_;         // the decoded bytes of the !!binary scalar just read
  std::string keyBytes_;      // the decoded bytes of the !!binary key being filled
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

std::string_view confRecordName(ConfRecord record) {
  return forRecord(record,
                   [](auto type) { return kRecordInfo<typename decltype(type)::type>.name; });
}

std::vector<ConfKey> confKeys(ConfRecord record) {
  return forRecord(record, [](auto type) {
    using R = typename decltype(type)::type;
    std::vector<ConfKey> keys;
    for (const Field<R>& f : kRecordInfo<R>.fields) {
      keys.push_back({f.key, f.kind, std::visit([](auto m) { return sectionOf(m); }, f.member)});
    }
    return keys;
  });
}

}  // namespace launcher
