#include "config/yaml/compose.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace launcher::yaml {
namespace {

constexpr std::string_view kYamlTagPrefix = "tag:yaml.org,2002:";

class Composer {
 public:
  // Room for a typical configuration's nodes from the start.
  Composer() {
    constexpr std::size_t kTypicalNodes = 64;
    tree_.nodes.reserve(kTypicalNodes);
    tree_.children.reserve(kTypicalNodes);
    pending_.reserve(kTypicalNodes);
    open_.reserve(16);
  }

  // Takes the stream's next event. Returns false once the first document
  // is complete, the stream ends without one, or a problem is found; then
  // `finish` gives the tree or the problem. The event's texts may be taken.
  bool take(Event& e) {
    if (phase_ != Phase::Content) return begin(e);
    switch (e.type) {
      case EventType::Scalar:
        return place(addNode(NodeKind::Scalar, e));
      case EventType::Alias: {
        auto it = anchors_.find(e.anchor);
        if (it == anchors_.end()) return stop(unknownAnchor(e.anchor));
        std::uint32_t target = it->second;
        std::string name = std::move(e.anchor);
        e.anchor.clear();  // an alias carries no anchor of its own
        e.tag.clear();
        std::uint32_t idx = addNode(NodeKind::Alias, e);
        tree_.nodes[idx].first = target;
        tree_.nodes[idx].value = std::move(name);
        return place(idx);
      }
      case EventType::SequenceStart:
      case EventType::MappingStart: {
        auto kind = e.type == EventType::SequenceStart ? NodeKind::Sequence : NodeKind::Mapping;
        std::uint32_t idx = addNode(kind, e);
        tree_.nodes[idx].flow = e.flow;
        open_.push_back({idx, pending_.size()});
        return true;
      }
      case EventType::SequenceEnd:
      case EventType::MappingEnd: {
        if (open_.empty()) return stop(unexpected());
        Open o = open_.back();
        open_.pop_back();
        Node& n = tree_.nodes[o.node];
        n.first = static_cast<std::uint32_t>(tree_.children.size());
        n.count = static_cast<std::uint32_t>(pending_.size() - o.base);
        tree_.children.insert(tree_.children.end(), pending_.begin() + o.base, pending_.end());
        pending_.resize(o.base);
        return place(o.node);
      }
      case EventType::DocumentEnd:
        if (!open_.empty() || !haveRoot_) return stop(unexpected());
        return false;
      default:
        return stop(unexpected());
    }
  }

  Result<NodeTree> finish() {
    if (error_) return std::move(*error_);
    return std::move(tree_);
  }

 private:
  struct Open {
    std::uint32_t node;
    std::size_t base;  // where the collection's children begin in pending_
  };

  // Where the stream stands before the document's content.
  enum class Phase { StreamStart, DocumentStart, Content };

  static Error unexpected() { return Error("yaml: unexpected event in the event stream"); }
  static Error unknownAnchor(const std::string& name) {
    return Error("yaml: unknown anchor '" + name + "' referenced");
  }
  bool stop(Error error) {
    error_ = std::move(error);
    return false;
  }

  // The stream's start and the document's start, before its content.
  bool begin(const Event& e) {
    if (phase_ == Phase::StreamStart) {
      if (e.type != EventType::StreamStart) return stop(unexpected());
      phase_ = Phase::DocumentStart;
      return true;
    }
    if (e.type == EventType::StreamEnd) return false;
    if (e.type != EventType::DocumentStart) return stop(unexpected());
    tree_.hasDocument = true;
    phase_ = Phase::Content;
    return true;
  }

  std::uint32_t internTag(const std::string& tag) {
    if (tag.empty() || tag == "!") return 0;
    std::string s = shortTag(tag);
    auto [it, inserted] = tagIds_.try_emplace(s, static_cast<std::uint32_t>(tree_.tags.size()));
    if (inserted) tree_.tags.push_back(std::move(s));
    return it->second;
  }

  std::uint32_t addNode(NodeKind kind, Event& e) {
    auto idx = static_cast<std::uint32_t>(tree_.nodes.size());
    Node& n = tree_.nodes.emplace_back();
    n.kind = kind;
    n.style = e.style;
    n.line = static_cast<std::uint32_t>(e.start.line + 1);
    n.tag = internTag(e.tag);
    n.shared = !e.anchor.empty() || (!open_.empty() && tree_.nodes[open_.back().node].shared);
    if (kind == NodeKind::Scalar) n.value = std::move(e.value);
    // A node is known under its anchor from its start on, so an alias inside
    // it already refers to it; a later node with the same anchor takes over.
    if (!e.anchor.empty()) anchors_[std::move(e.anchor)] = idx;
    return idx;
  }

  // Puts a finished node into its parent, or makes it the root.
  bool place(std::uint32_t idx) {
    if (!open_.empty()) {
      pending_.push_back(idx);
      return true;
    }
    if (haveRoot_) return stop(unexpected());
    haveRoot_ = true;
    tree_.root = idx;
    return true;
  }

  NodeTree tree_;
  std::vector<Open> open_;
  std::vector<std::uint32_t> pending_;  // children of the open collections
  std::unordered_map<std::string, std::uint32_t> anchors_;
  std::unordered_map<std::string, std::uint32_t> tagIds_;
  bool haveRoot_ = false;
  Phase phase_ = Phase::StreamStart;
  std::optional<Error> error_;
};

}  // namespace

std::string shortTag(const std::string& tag) {
  if (tag.starts_with(kYamlTagPrefix)) return "!!" + tag.substr(kYamlTagPrefix.size());
  return tag;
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
