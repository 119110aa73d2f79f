#include "config/yaml/compose.h"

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

  Result<NodeTree> run(const std::function<Result<Event>()>& nextEvent) {
    auto first = nextEvent();
    if (!first) return first.takeError();
    if (first->type != EventType::StreamStart) return unexpected();
    auto start = nextEvent();
    if (!start) return start.takeError();
    if (start->type == EventType::StreamEnd) return std::move(tree_);
    if (start->type != EventType::DocumentStart) return unexpected();
    tree_.hasDocument = true;
    for (;;) {
      auto ev = nextEvent();
      if (!ev) return ev.takeError();
      Event& e = *ev;
      switch (e.type) {
        case EventType::Scalar:
          if (Status s = place(addNode(NodeKind::Scalar, e)); !s) return s.takeError();
          break;
        case EventType::Alias: {
          auto it = anchors_.find(e.anchor);
          if (it == anchors_.end()) {
            return Error("yaml: unknown anchor '" + e.anchor + "' referenced");
          }
          std::uint32_t target = it->second;
          std::string name = std::move(e.anchor);
          e.anchor.clear();  // an alias carries no anchor of its own
          e.tag.clear();
          std::uint32_t idx = addNode(NodeKind::Alias, e);
          tree_.nodes[idx].first = target;
          tree_.nodes[idx].value = std::move(name);
          if (Status s = place(idx); !s) return s.takeError();
          break;
        }
        case EventType::SequenceStart:
        case EventType::MappingStart: {
          auto kind = e.type == EventType::SequenceStart ? NodeKind::Sequence : NodeKind::Mapping;
          std::uint32_t idx = addNode(kind, e);
          tree_.nodes[idx].flow = e.flow;
          open_.push_back({idx, pending_.size()});
          break;
        }
        case EventType::SequenceEnd:
        case EventType::MappingEnd: {
          if (open_.empty()) return unexpected();
          Open o = open_.back();
          open_.pop_back();
          Node& n = tree_.nodes[o.node];
          n.first = static_cast<std::uint32_t>(tree_.children.size());
          n.count = static_cast<std::uint32_t>(pending_.size() - o.base);
          tree_.children.insert(tree_.children.end(), pending_.begin() + o.base, pending_.end());
          pending_.resize(o.base);
          if (Status s = place(o.node); !s) return s.takeError();
          break;
        }
        case EventType::DocumentEnd:
          if (!open_.empty() || !haveRoot_) return unexpected();
          return std::move(tree_);
        default:
          return unexpected();
      }
    }
  }

 private:
  struct Open {
    std::uint32_t node;
    std::size_t base;  // where the collection's children begin in pending_
  };

  static Error unexpected() { return Error("yaml: unexpected event in the event stream"); }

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
  Status place(std::uint32_t idx) {
    if (!open_.empty()) {
      pending_.push_back(idx);
      return Status::success();
    }
    if (haveRoot_) return unexpected();
    haveRoot_ = true;
    tree_.root = idx;
    return Status::success();
  }

  NodeTree tree_;
  std::vector<Open> open_;
  std::vector<std::uint32_t> pending_;  // children of the open collections
  std::unordered_map<std::string, std::uint32_t> anchors_;
  std::unordered_map<std::string, std::uint32_t> tagIds_;
  bool haveRoot_ = false;
};

}  // namespace

std::string shortTag(const std::string& tag) {
  if (tag.starts_with(kYamlTagPrefix)) return "!!" + tag.substr(kYamlTagPrefix.size());
  return tag;
}

Result<NodeTree> composeFirstDocument(const std::function<Result<Event>()>& nextEvent) {
  return Composer().run(nextEvent);
}

}  // namespace launcher::yaml
