// The node tree of one YAML document, built from the parser's events.
//
// Nodes live in one vector and refer to each other by index: a collection
// lists its children as a run of indexes in `NodeTree::children`, an alias
// holds the index of the node it stands for. Nothing in the tree owns
// another node, so taking it down is flat however deep the document nests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/yaml/event.h"

namespace launcher::yaml {

enum class NodeKind : std::uint8_t { Scalar, Sequence, Mapping, Alias };

struct Node {
  Node() = default;
  // A scalar or alias as the composer makes it.
  Node(NodeKind k, ScalarStyle s, bool isFlow, bool isShared, std::uint32_t tagId,
       std::uint32_t atLine, std::uint32_t firstIndex, std::string&& text)
      : kind(k),
        style(s),
        flow(isFlow),
        shared(isShared),
        tag(tagId),
        line(atLine),
        first(firstIndex),
        value(std::move(text)) {}
  // A collection as the composer makes it, before its children are known.
  Node(NodeKind k, ScalarStyle s, bool isFlow, bool isShared, std::uint32_t tagId,
       std::uint32_t atLine)
      : kind(k), style(s), flow(isFlow), shared(isShared), tag(tagId), line(atLine) {}

  NodeKind kind = NodeKind::Scalar;
  ScalarStyle style = ScalarStyle::Plain;
  bool flow = false;        // collection written in flow style
  bool shared = false;      // an alias may refer to it: it, or a collection
                            // around it, carries an anchor
  std::uint32_t tag = 0;    // 1 + index into NodeTree::tags; 0 when no tag was given
  std::uint32_t line = 0;   // line of the node's start, counted from 1
  std::uint32_t first = 0;  // collection: first index into NodeTree::children;
                            // alias: the node it stands for
  std::uint32_t count = 0;  // collection: number of children (mapping: keys
                            // and values alternating)
  std::string value;        // scalar: its text; alias: the anchor's name;
                            // collection: empty
};

struct NodeTree {
  std::vector<Node> nodes;
  std::vector<std::uint32_t> children;
  // Explicit tags in short form ("!!str", "!local", "tag:example.com,2000:x"),
  // each once; the non-specific tag "!" counts as no tag and is not listed.
  std::vector<std::string> tags;
  bool hasDocument = false;  // false for a stream without any document
  std::uint32_t root = 0;    // valid when hasDocument

  const Node& at(std::uint32_t i) const { return nodes[i]; }
  // The node's explicit tag, or the empty text.
  std::string_view tagOf(const Node& n) const {
    return n.tag == 0 ? std::string_view() : std::string_view(tags[n.tag - 1]);
  }
  std::span<const std::uint32_t> childrenOf(const Node& n) const {
    return {children.data() + n.first, n.count};
  }
  // The node an alias stands for, or the node itself.
  const Node& resolved(std::uint32_t i) const {
    const Node& n = nodes[i];
    return n.kind == NodeKind::Alias ? nodes[n.first] : n;
  }
};

}  // namespace launcher::yaml
