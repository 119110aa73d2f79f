#include "config/yaml/compose.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/yaml/event_format.h"
#include "config/yaml/parser.h"
#include "support/result_matchers.h"

namespace launcher::yaml {
namespace {

using testing::ErrorIs;
using testing::IsOk;

// Hand-made event streams: each event is a letter and its text.
//   S value   scalar (plain)       A name   alias
//   [ / ]     sequence start/end   { / }    mapping start/end
//   & name    anchor for the next node        ! tag  tag for the next node
//   ( / )     document start/end   ^ / $    stream start/end
struct Feed {
  std::vector<Event> events;
  std::size_t pulled = 0;

  explicit Feed(std::vector<std::pair<char, std::string>> script) {
    std::string anchor, tag;
    std::size_t line = 0;
    for (const auto& entry : script) {
      const char what = entry.first;
      const std::string& text = entry.second;
      Event e;
      e.start.line = line++;
      switch (what) {
        case '&':
          anchor = text;
          continue;
        case '!':
          tag = text;
          continue;
        case '^':
          e.type = EventType::StreamStart;
          break;
        case '$':
          e.type = EventType::StreamEnd;
          break;
        case '(':
          e.type = EventType::DocumentStart;
          break;
        case ')':
          e.type = EventType::DocumentEnd;
          break;
        case 'S':
          e.type = EventType::Scalar, e.value = text;
          break;
        case 'A':
          e.type = EventType::Alias, e.anchor = text;
          break;
        case '[':
          e.type = EventType::SequenceStart;
          break;
        case ']':
          e.type = EventType::SequenceEnd;
          break;
        case '{':
          e.type = EventType::MappingStart;
          break;
        case '}':
          e.type = EventType::MappingEnd;
          break;
      }
      if (what != 'A') e.anchor = std::exchange(anchor, {});
      e.tag = std::exchange(tag, {});
      events.push_back(std::move(e));
    }
  }

  Result<NodeTree> compose() {
    return composeFirstDocument([this]() -> Result<Event> {
      if (pulled >= events.size()) return Error("pulled past the end");
      return events[pulled++];
    });
  }
};

// A tree with every field of every node, or the error text.
std::string describe(const Result<NodeTree>& t) {
  if (!t) return "error: " + t.error().text;
  std::string out = t->hasDocument ? "root " + std::to_string(t->root) + "\n" : "no document\n";
  for (const Node& n : t->nodes) {
    out += std::to_string(static_cast<int>(n.kind)) + " style " +
           std::to_string(static_cast<int>(n.style)) + (n.flow ? " flow" : "") +
           (n.shared ? " shared" : "") + " tag " + std::string(t->tagOf(n)) + " line " +
           std::to_string(n.line) + " first " + std::to_string(n.first) + " count " +
           std::to_string(n.count) + " value " + n.value + "\n";
  }
  out += "children";
  for (std::uint32_t c : t->children) out += " " + std::to_string(c);
  return out;
}

// Composing from the parser itself gives what composing from its returned
// events gives, and leaves the parser right after the first document.
TEST(YamlCompose, FromParserEqualsFromReturnedEvents) {
  struct Case {
    std::string input;
    std::string next;  // the formatted event after the first document's end
  };
  const Case cases[] = {
      {"a: &x 1\nb: *x\nc: !!str 2\nd:\n  - 'long quoted text over sixteen bytes'\n  -\n"
       "e: [&y {k: v}, *y, !local t]\n",
       "-STR"},
      {"--- &r\n- a\n- *r\n--- second\n", "+DOC ---"},
      {"# nothing\n", "-STR"},
      {"a: *nowhere\n", ""},
      {"a: [,]\n", ""},
      // A root scalar; scalars after a shared collection closes, in one
      // that is not shared.
      {"plain root\n", "-STR"},
      {"a: &m {b: [c], d: e}\nf: g\nh: [i, {j: k}, l]\n", "-STR"},
  };
  // More scalars in one collection than the first stack and node list hold.
  std::string many = "&s [";
  for (int i = 0; i < 100; ++i) many += "v" + std::to_string(i) + ", ";
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({many + "end]\n", "-STR"});
  for (const Case& c : all) {
    Parser returned(c.input);
    const std::string expected = describe(composeFirstDocument([&] { return returned.next(); }));
    Parser parser(c.input);
    EXPECT_EQ(describe(composeFirstDocument(parser)), expected) << c.input;
    if (c.next.empty()) continue;  // an error: nothing follows
    Event e;
    ASSERT_TRUE(parser.next(e)) << c.input;
    EXPECT_EQ(formatEvent(e), c.next) << c.input;
  }
}

TEST(YamlCompose, BuildsTreeAndStopsAtFirstDocumentEnd) {
  Feed f({{'^', ""},
          {'(', ""},
          {'{', ""},
          {'S', "k"},
          {'[', ""},
          {'S', "a"},
          {'S', "b"},
          {']', ""},
          {'S', "m"},
          {'{', ""},
          {'}', ""},
          {'}', ""},
          {')', ""},
          // A second document that must not be pulled.
          {'(', ""},
          {'S', "x"},
          {')', ""},
          {'$', ""}});
  auto t = f.compose();
  ASSERT_THAT(t, IsOk());
  EXPECT_EQ(f.pulled, 13u);
  ASSERT_TRUE(t->hasDocument);
  const Node& root = t->at(t->root);
  ASSERT_EQ(root.kind, NodeKind::Mapping);
  ASSERT_EQ(root.count, 4u);
  auto kids = t->childrenOf(root);
  EXPECT_EQ(t->at(kids[0]).value, "k");
  EXPECT_EQ(t->at(kids[0]).line, 4u);
  const Node& seq = t->at(kids[1]);
  ASSERT_EQ(seq.kind, NodeKind::Sequence);
  ASSERT_EQ(seq.count, 2u);
  EXPECT_EQ(t->at(t->childrenOf(seq)[0]).value, "a");
  EXPECT_EQ(t->at(t->childrenOf(seq)[1]).value, "b");
  EXPECT_EQ(t->at(kids[3]).kind, NodeKind::Mapping);
  EXPECT_EQ(t->at(kids[3]).count, 0u);
}

TEST(YamlCompose, StreamWithoutDocument) {
  Feed f({{'^', ""}, {'$', ""}});
  auto t = f.compose();
  ASSERT_THAT(t, IsOk());
  EXPECT_FALSE(t->hasDocument);
}

TEST(YamlCompose, AliasRefersToMostRecentAnchor) {
  Feed f({{'^', ""},
          {'(', ""},
          {'[', ""},
          {'&', "a"},
          {'S', "one"},
          {'A', "a"},
          {'&', "a"},
          {'S', "two"},
          {'A', "a"},
          {']', ""},
          {')', ""}});
  auto t = f.compose();
  ASSERT_THAT(t, IsOk());
  auto kids = t->childrenOf(t->at(t->root));
  ASSERT_EQ(kids.size(), 4u);
  EXPECT_EQ(t->at(kids[1]).kind, NodeKind::Alias);
  EXPECT_EQ(t->at(kids[1]).value, "a");
  EXPECT_EQ(t->resolved(kids[1]).value, "one");
  EXPECT_EQ(t->resolved(kids[3]).value, "two");
}

TEST(YamlCompose, AliasInsideItsOwnNodeIsKept) {
  Feed f({{'^', ""}, {'(', ""}, {'&', "a"}, {'[', ""}, {'A', "a"}, {']', ""}, {')', ""}});
  auto t = f.compose();
  ASSERT_THAT(t, IsOk());
  EXPECT_EQ(t->childrenOf(t->at(t->root)).size(), 1u);
  EXPECT_EQ(t->at(t->childrenOf(t->at(t->root))[0]).first, t->root);
}

TEST(YamlCompose, UnknownAnchorEndsComposing) {
  Feed f({{'^', ""},
          {'(', ""},
          {'[', ""},
          {'A', "later"},
          {'&', "later"},
          {'S', "x"},
          {']', ""},
          {')', ""}});
  auto t = f.compose();
  EXPECT_THAT(t, ErrorIs("yaml: unknown anchor 'later' referenced"));
  EXPECT_EQ(f.pulled, 4u);
}

TEST(YamlCompose, ParserErrorPassesUnchanged) {
  std::size_t calls = 0;
  auto t = composeFirstDocument([&]() -> Result<Event> {
    if (calls++ == 0) return Event{};
    return Error("yaml: line 3: did not find expected key");
  });
  EXPECT_THAT(t, ErrorIs("yaml: line 3: did not find expected key"));
}

TEST(YamlCompose, TagsInShortForm) {
  Feed f({{'^', ""},
          {'(', ""},
          {'[', ""},
          {'!', "tag:yaml.org,2002:str"},
          {'S', "a"},
          {'!', "!"},
          {'S', "b"},
          {'!', "!local"},
          {'S', "c"},
          {'S', "d"},
          {']', ""},
          {')', ""}});
  auto t = f.compose();
  ASSERT_THAT(t, IsOk());
  auto kids = t->childrenOf(t->at(t->root));
  EXPECT_EQ(t->tagOf(t->at(kids[0])), "!!str");
  EXPECT_EQ(t->tagOf(t->at(kids[1])), "");  // the non-specific tag counts as none
  EXPECT_EQ(t->tagOf(t->at(kids[2])), "!local");
  EXPECT_EQ(t->tagOf(t->at(kids[3])), "");
  EXPECT_EQ(shortTag("tag:example.com,2000:x"), "tag:example.com,2000:x");
}

// Past a handful of names the anchors and tags are found through an index:
// every alias still finds its latest anchor, an unknown one still fails, and
// each distinct tag is stored once.
TEST(YamlCompose, ManyAnchorsAndTags) {
  constexpr int kNames = 100;
  std::vector<std::pair<char, std::string>> script{{'^', ""}, {'(', ""}, {'[', ""}};
  for (int i = 0; i < kNames; ++i) {
    script.push_back({'&', "a" + std::to_string(i)});
    script.push_back({'!', "!t" + std::to_string(i % 40)});
    script.push_back({'S', "v" + std::to_string(i)});
  }
  script.push_back({'&', "a7"});  // takes over once the index is in use
  script.push_back({'S', "again"});
  for (int i = 0; i < kNames; ++i) script.push_back({'A', "a" + std::to_string(i)});
  std::vector<std::pair<char, std::string>> unknown = script;
  script.push_back({']', ""});
  script.push_back({')', ""});
  unknown.push_back({'A', "a100"});

  Feed f(std::move(script));
  auto t = f.compose();
  ASSERT_THAT(t, IsOk());
  auto kids = t->childrenOf(t->at(t->root));
  ASSERT_EQ(kids.size(), std::size_t(2 * kNames + 1));
  for (int i = 0; i < kNames; ++i) {
    const std::uint32_t alias = kids[kNames + 1 + i];
    EXPECT_EQ(t->at(alias).value, "a" + std::to_string(i));
    EXPECT_EQ(t->resolved(alias).value, i == 7 ? "again" : "v" + std::to_string(i)) << i;
    const Node& tagged = t->at(kids[i]);
    EXPECT_EQ(t->tagOf(tagged), "!t" + std::to_string(i % 40));
    EXPECT_EQ(tagged.tag, t->at(kids[i % 40]).tag);
  }
  EXPECT_EQ(t->tags.size(), 40u);

  Feed g(std::move(unknown));
  EXPECT_THAT(g.compose(), ErrorIs("yaml: unknown anchor 'a100' referenced"));
}

TEST(YamlCompose, DeepNestingIsFlat) {
  constexpr int kDepth = 30000;
  std::vector<std::pair<char, std::string>> script{{'^', ""}, {'(', ""}};
  // Sequences and single-key mappings alternate, a scalar at the bottom.
  for (int i = 0; i < kDepth; ++i) {
    script.push_back({i % 2 ? '{' : '[', ""});
    if (i % 2) script.push_back({'S', "k"});
  }
  script.push_back({'S', "leaf"});
  for (int i = kDepth - 1; i >= 0; --i) script.push_back({i % 2 ? '}' : ']', ""});
  script.push_back({')', ""});
  Feed f(std::move(script));
  auto t = f.compose();
  ASSERT_THAT(t, IsOk());
  EXPECT_EQ(t->nodes.size(), std::size_t(kDepth + kDepth / 2 + 1));
  std::uint32_t n = t->root;
  for (int i = 0; i < kDepth; ++i) {
    const Node& c = t->at(n);
    ASSERT_EQ(c.kind, i % 2 ? NodeKind::Mapping : NodeKind::Sequence);
    n = t->childrenOf(c).back();
  }
  EXPECT_EQ(t->at(n).value, "leaf");
  // The tree goes away flat as well when `t` ends here.
}

}  // namespace
}  // namespace launcher::yaml
