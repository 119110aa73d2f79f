#include "config/yaml/compose.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace launcher::yaml {
namespace {

constexpr std::string_view kYamlTagPrefix = "tag:yaml.org,2002:";

constexpr std::uint32_t kNone = ~std::uint32_t{0};

// Finds a text in a list of distinct texts (anchor names, tags). While the
// list is short it is searched entry by entry; past that a hash index keeps
// a document with many names linear.
class NameIndex {
 public:
  // The entry of `names` equal to `name`, or kNone.
  std::uint32_t find(const std::vector<std::string>& names, std::string_view name) const {
    if (slots_.empty()) {
      for (std::uint32_t id = 0; id < names.size(); ++id) {
        if (names[id] == name) return id;
      }
      return kNone;
    }
    for (std::size_t i = hashOf(name);; ++i) {
      const std::uint32_t id = slots_[i & (slots_.size() - 1)];
      if (id == kNone || names[id] == name) return id;
    }
  }

  // Takes in the last entry of `names`, a text that `find` does not know.
  void addLast(const std::vector<std::string>& names) {
    constexpr std::size_t kSearched = 8;
    if (names.size() <= kSearched) return;
    if (2 * names.size() <= slots_.size()) return put(names, names.size() - 1);
    slots_.assign(std::max(4 * kSearched, 2 * slots_.size()), kNone);
    for (std::size_t id = 0; id < names.size(); ++id) put(names, id);
  }

 private:
  static std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

  void put(const std::vector<std::string>& names, std::size_t id) {
    for (std::size_t i = hashOf(names[id]);; ++i) {
      std::uint32_t& slot = slots_[i & (slots_.size() - 1)];
      if (slot == kNone) {
        slot = static_cast<std::uint32_t>(id);
        return;
      }
    }
  }

  // Entry numbers at (or after) their text's hashed place, kNone where
  // free; at most half full. Empty while the list is short.
  std::vector<std::uint32_t> slots_;
};

// Builds the tree from the events of one stream, one event at a time.
class Composer {
 public:
  // Room for a typical configuration's nodes from the start.
  Composer() {
    constexpr std::size_t kTypicalNodes = 64;
    tree_.nodes.reserve(kTypicalNodes);
    tree_.children.reserve(kTypicalNodes);
  }
  // Not copyable: stack_ may point into the object itself.
  Composer(const Composer&) = delete;
  Composer& operator=(const Composer&) = delete;

  // Takes the stream's next event. Returns false once the first document
  // is complete, the stream ends without one, or a problem is found; then
  // `finish` gives the tree or the problem. The event's texts may be taken.
  bool take(Event& e) {
    if (phase_ != Phase::Content) return takeOutsideDocument(e);
    switch (e.type) {
      case EventType::Alias:
        return addAlias(e);
      case EventType::Scalar:
      case EventType::SequenceStart:
      case EventType::MappingStart:
        return addNode(e);
      case EventType::SequenceEnd:
      case EventType::MappingEnd:
        return closeCollection();
      case EventType::DocumentEnd:
        if (openAt_ != kNone || !haveRoot_) return unexpected();
        return false;
      default:
        return unexpected();
    }
  }

  Result<NodeTree> finish() {
    if (error_) return std::move(*error_);
    return std::move(tree_);
  }

 private:
  // Where the stream stands before the document's content.
  enum class Phase { StreamStart, DocumentStart, Content };

  // The problems, which end the composing (and return false).
  bool unexpected() {
    error_ = Error("yaml: unexpected event in the event stream");
    return false;
  }
  bool unknownAnchor(const std::string& name) {
    error_ = Error("yaml: unknown anchor '" + name + "' referenced");
    return false;
  }

  // The stream's start and the document's start, before its content.
  bool takeOutsideDocument(const Event& e) {
    if (phase_ == Phase::StreamStart) {
      if (e.type != EventType::StreamStart) return unexpected();
      phase_ = Phase::DocumentStart;
      return true;
    }
    if (e.type == EventType::StreamEnd) return false;
    if (e.type != EventType::DocumentStart) return unexpected();
    tree_.hasDocument = true;
    phase_ = Phase::Content;
    return true;
  }

  static std::uint32_t lineOf(const Event& e) {
    return static_cast<std::uint32_t>(e.start.line + 1);
  }

  // The number of an explicit tag (not "!"), stored in short form.
  std::uint32_t internTag(const std::string& tag) {
    if (tag == "!") return 0;
    std::string s = shortTag(tag);
    const std::uint32_t known = tagIndex_.find(tree_.tags, s);
    if (known != kNone) return known + 1;
    tree_.tags.push_back(std::move(s));
    tagIndex_.addLast(tree_.tags);
    return static_cast<std::uint32_t>(tree_.tags.size());
  }

  // A node is known under its anchor from its start on, so an alias inside
  // it already refers to it; a later node with the same anchor takes over.
  void nameNode(std::string& anchor, std::uint32_t idx) {
    const std::uint32_t known = anchorIndex_.find(anchorNames_, anchor);
    if (known != kNone) {
      anchorNodes_[known] = idx;
      return;
    }
    anchorNames_.push_back(std::move(anchor));
    anchorNodes_.push_back(idx);
    anchorIndex_.addLast(anchorNames_);
  }

  // An alias carries no tag or anchor of its own; its text is the anchor's
  // name, and it refers to the node that carries the anchor now.
  bool addAlias(Event& e) {
    const std::uint32_t anchor = anchorIndex_.find(anchorNames_, e.anchor);
    if (anchor == kNone) return unknownAnchor(e.anchor);
    const auto idx = static_cast<std::uint32_t>(tree_.nodes.size());
    tree_.nodes.emplace_back(NodeKind::Alias, e.style, false, inShared_, 0u, lineOf(e),
                             anchorNodes_[anchor], std::move(e.anchor));
    return place(idx);
  }

  // The one way a scalar or a collection enters the tree: a scalar goes
  // into its parent, a collection opens and takes its children until
  // closeCollection().
  bool addNode(Event& e) {
    const auto idx = static_cast<std::uint32_t>(tree_.nodes.size());
    const bool anchored = !e.anchor.empty();
    const std::uint32_t tag = e.tag.empty() ? 0 : internTag(e.tag);
    const bool shared = anchored || inShared_;
    if (e.type == EventType::Scalar) {
      tree_.nodes.emplace_back(NodeKind::Scalar, e.style, false, shared, tag, lineOf(e), 0u,
                               std::move(e.value));
    } else {
      auto kind = e.type == EventType::SequenceStart ? NodeKind::Sequence : NodeKind::Mapping;
      tree_.nodes.emplace_back(kind, e.style, e.flow, shared, tag, lineOf(e));
    }
    if (anchored) nameNode(e.anchor, idx);
    if (e.type == EventType::Scalar) return place(idx);
    const std::uint32_t at = stackSize_;
    push(idx);
    push(openAt_);
    openAt_ = at;
    inShared_ = shared;
    return true;
  }

  // Ends the innermost open collection: its children move from the stack
  // into the tree, and it is placed into the collection around it.
  bool closeCollection() {
    if (openAt_ == kNone) return unexpected();
    const std::uint32_t idx = stack_[openAt_];
    const std::uint32_t outer = stack_[openAt_ + 1];
    const std::uint32_t* kids = stack_ + openAt_ + 2;
    const std::uint32_t* end = stack_ + stackSize_;
    Node& n = tree_.nodes[idx];
    n.first = static_cast<std::uint32_t>(tree_.children.size());
    n.count = static_cast<std::uint32_t>(end - kids);
    tree_.children.insert(tree_.children.end(), kids, end);
    stackSize_ = openAt_;
    openAt_ = outer;
    inShared_ = outer != kNone && tree_.nodes[stack_[outer]].shared;
    return place(idx);
  }

  void push(std::uint32_t entry) {
    if (stackSize_ == stackRoom_) growStack();
    stack_[stackSize_++] = entry;
  }

  void growStack() {
    stackRoom_ *= 2;
    grownStack_.resize(stackRoom_);
    if (stack_ == firstStack_) std::copy(firstStack_, firstStack_ + stackSize_, grownStack_.data());
    stack_ = grownStack_.data();
  }

  // Puts a finished node into its parent, or makes it the root.
  bool place(std::uint32_t idx) {
    if (openAt_ != kNone) {
      push(idx);
      return true;
    }
    if (haveRoot_) return unexpected();
    haveRoot_ = true;
    tree_.root = idx;
    return true;
  }

  NodeTree tree_;
  // The open collections, innermost last: for each its node, where the
  // collection around it begins in this stack (kNone for none), then the
  // children it has so far.
  // Its first stackSize_ entries are in use. It starts in firstStack_ and
  // moves to grownStack_ when that is full.
  std::uint32_t* stack_ = firstStack_;
  std::uint32_t stackSize_ = 0;
  std::uint32_t stackRoom_ = kFirstStack;
  std::vector<std::uint32_t> grownStack_;
  static constexpr std::uint32_t kFirstStack = 64;
  std::uint32_t firstStack_[kFirstStack];
  std::uint32_t openAt_ = kNone;  // where the innermost open collection begins
  bool inShared_ = false;         // whether that collection is shared
  // The anchors seen so far and the node each names now.
  std::vector<std::string> anchorNames_;
  std::vector<std::uint32_t> anchorNodes_;
  NameIndex anchorIndex_;
  NameIndex tagIndex_;  // of tree_.tags
  bool haveRoot_ = false;
  Phase phase_ = Phase::StreamStart;
  std::optional<Error> error_;
};

}  // namespace

std::string shortTag(const std::string& tag) {
  if (!tag.starts_with(kYamlTagPrefix)) return tag;
  return std::string("!!").append(tag, kYamlTagPrefix.size());
}

Result<NodeTree> composeFirstDocument(Parser& parser) {
  Composer composer;
  Event event;  // filled again for each event
  while (parser.next(event)) {
    if (!composer.take(event)) return composer.finish();
  }
  return parser.error();
}

Result<NodeTree> composeFirstDocument(const std::function<Result<Event>()>& nextEvent) {
  Composer composer;
  for (;;) {
    Result<Event> event = nextEvent();
    if (!event) return event.takeError();
    if (!composer.take(*event)) return composer.finish();
  }
}

}  // namespace launcher::yaml
