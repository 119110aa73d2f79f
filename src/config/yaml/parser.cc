// The parser: an explicit state machine over the token stream. Nesting is
// kept on explicit stacks (states and collection start marks), never on the
// call stack, so deep documents cost heap memory only.
#include "config/yaml/parser.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/yaml/scanner.h"
#include "config/yaml/syntax_error.h"

namespace launcher::yaml {

namespace {

enum class State {
  StreamStart,
  ImplicitDocumentStart,
  DocumentStart,
  DocumentContent,
  DocumentEnd,
  BlockNode,
  BlockNodeOrIndentlessSequence,
  FlowNode,
  BlockSequenceFirstEntry,
  BlockSequenceEntry,
  IndentlessSequenceEntry,
  BlockMappingFirstKey,
  BlockMappingKey,
  BlockMappingValue,
  FlowSequenceFirstEntry,
  FlowSequenceEntry,
  FlowSequenceEntryMappingKey,
  FlowSequenceEntryMappingValue,
  FlowSequenceEntryMappingEnd,
  FlowMappingFirstKey,
  FlowMappingKey,
  FlowMappingValue,
  FlowMappingEmptyValue,
  End,
};

// Where a node stands: which collection starts it may begin with.
enum class NodeContext {
  Block,                      // any collection
  BlockOrIndentlessSequence,  // also a sequence of "-" entries at the key's column
  Flow,                       // flow collections only
};

// The anchor and tag that may stand before a node's content, in either order.
struct Properties {
  Mark start;  // of the node: its first property, else its content
  Mark end;    // of its last property
  Mark tagMark;
  std::string anchor;
  bool hasTag = false;
  std::string handle;  // "" for a verbatim tag
  std::string suffix;
  std::string tag;  // the full tag, once resolved
};

}  // namespace

struct Parser::Impl {
  explicit Impl(std::string_view in) : Impl(std::string(), in) {}
  explicit Impl(std::string&& in) : Impl(std::move(in), std::string_view()) {}
  // Reads `view`, or `text` when `view` is empty.
  Impl(std::string&& text, std::string_view view)
      : owned(std::move(text)), scanner(view.empty() ? std::string_view(owned) : view) {
    states.reserve(Scanner::kTypicalDepth);
    marks.reserve(Scanner::kTypicalDepth);
  }

  Result<Event> next();
  Result<Event> dispatch();

  Result<Event> streamStart();
  Result<Event> documentStart(bool implicit);
  Result<Event> documentContent();
  Result<Event> documentEnd();
  Result<Event> node(NodeContext context);
  Result<Event> blockSequenceEntry(bool first);
  Result<Event> indentlessSequenceEntry();
  Result<Event> blockMappingKey(bool first);
  Result<Event> blockMappingValue();
  Result<Event> flowSequenceEntry(bool first);
  Result<Event> flowSequenceEntryMappingKey();
  Result<Event> flowSequenceEntryMappingValue();
  Result<Event> flowSequenceEntryMappingEnd();
  Result<Event> flowMappingKey(bool first);
  Result<Event> flowMappingValue(bool empty);

  // Steps shared by the states.
  Status processDirectives();
  Result<Token*> skipAndPeek() {
    scanner.skip();
    return peekToken();
  }
  Result<Token*> peekToken() {
    if (Token* t = scanner.peek()) return t;
    return scanner.error();
  }
  Result<Token*> pastDocumentEnds(bool& implicit);
  Result<Token*> entryToken(bool first);
  Result<Token*> flowEntryToken(bool first, TokenType end, std::string_view problem);
  Result<Event> nodeOrEmpty(State next, NodeContext context,
                            std::initializer_list<TokenType> noNode, Mark emptyAt);
  Result<Event> nodeAfterIndicator(State next, NodeContext context,
                                   std::initializer_list<TokenType> noNode);
  Result<Event> endCollection(EventType type, bool flow);
  Result<Token*> readProperties(Properties& props);
  Status resolveTag(Properties& props);

  Error fail(std::string_view problem, const ProblemPlace& place) {
    return syntaxError(ProblemGroup::Structure, problem, place);
  }
  Event emptyScalar(Mark mark) {
    Event e = make(EventType::Scalar, mark, mark);
    e.implicit = true;
    return e;
  }
  static Event make(EventType type, Mark start, Mark end) {
    Event e;
    e.type = type;
    e.start = start;
    e.end = end;
    return e;
  }
  // An event of the node that `props` stand before, carrying them.
  static Event withProperties(EventType type, Mark end, Properties& props) {
    Event e = make(type, props.start, end);
    e.anchor = std::move(props.anchor);
    e.tag = std::move(props.tag);
    e.implicit = !props.hasTag;
    return e;
  }
  void push(State s) { states.push_back(s); }
  State pop() {
    State s = states.back();
    states.pop_back();
    return s;
  }

  std::string owned;  // the text when the parser keeps it
  Scanner scanner;
  State state = State::StreamStart;
  std::vector<State> states;
  std::vector<Mark> marks;
  // Handle -> prefix, as this document's directives give them; resolveTag
  // knows the default handles.
  std::map<std::string, std::string> tagDirectives;
  std::optional<Error> error;
};

// Evaluates `expr`, a Result<Token*>: returns its error, or names its token `var`.
#define YAML_TOKEN(var, expr)                       \
  auto var##Result = (expr);                        \
  if (!var##Result) return var##Result.takeError(); \
  Token* var = *var##Result

#define YAML_PEEK(var)         \
  Token* var = scanner.peek(); \
  if (!var) return scanner.error()

Parser::Parser(std::string_view input) : impl_(std::make_unique<Impl>(input)) {}
Parser::Parser(std::string&& input) : impl_(std::make_unique<Impl>(std::move(input))) {}
Parser::~Parser() = default;

Result<Event> Parser::next() { return impl_->next(); }

Result<Event> Parser::Impl::next() {
  if (error) return *error;
  if (state == State::End) return make(EventType::StreamEnd, Mark{}, Mark{});
  Result<Event> r = dispatch();
  if (!r) error = r.error();
  return r;
}

Result<Event> Parser::Impl::dispatch() {
  switch (state) {
    case State::StreamStart:
      return streamStart();
    case State::ImplicitDocumentStart:
      return documentStart(true);
    case State::DocumentStart:
      return documentStart(false);
    case State::DocumentContent:
      return documentContent();
    case State::DocumentEnd:
      return documentEnd();
    case State::BlockNode:
      return node(NodeContext::Block);
    case State::BlockNodeOrIndentlessSequence:
      return node(NodeContext::BlockOrIndentlessSequence);
    case State::FlowNode:
      return node(NodeContext::Flow);
    case State::BlockSequenceFirstEntry:
      return blockSequenceEntry(true);
    case State::BlockSequenceEntry:
      return blockSequenceEntry(false);
    case State::IndentlessSequenceEntry:
      return indentlessSequenceEntry();
    case State::BlockMappingFirstKey:
      return blockMappingKey(true);
    case State::BlockMappingKey:
      return blockMappingKey(false);
    case State::BlockMappingValue:
      return blockMappingValue();
    case State::FlowSequenceFirstEntry:
      return flowSequenceEntry(true);
    case State::FlowSequenceEntry:
      return flowSequenceEntry(false);
    case State::FlowSequenceEntryMappingKey:
      return flowSequenceEntryMappingKey();
    case State::FlowSequenceEntryMappingValue:
      return flowSequenceEntryMappingValue();
    case State::FlowSequenceEntryMappingEnd:
      return flowSequenceEntryMappingEnd();
    case State::FlowMappingFirstKey:
      return flowMappingKey(true);
    case State::FlowMappingKey:
      return flowMappingKey(false);
    case State::FlowMappingValue:
      return flowMappingValue(false);
    case State::FlowMappingEmptyValue:
      return flowMappingValue(true);
    case State::End:
      break;
  }
  return make(EventType::StreamEnd, Mark{}, Mark{});
}

// ---- steps shared by the states ------------------------------------------------

// The first token after any "..." lines; after one, a bare document may follow.
Result<Token*> Parser::Impl::pastDocumentEnds(bool& implicit) {
  for (;;) {
    YAML_PEEK(token);
    if (token->type != TokenType::DocumentEnd) return token;
    implicit = true;
    scanner.skip();
  }
}

// The token that a collection's entry begins with. Before the first entry
// the collection's start token is skipped, and its place kept for the
// problems found inside the collection.
Result<Token*> Parser::Impl::entryToken(bool first) {
  if (first) {
    YAML_PEEK(start);
    marks.push_back(start->start);
    scanner.skip();
  }
  return peekToken();
}

// The same for a flow collection, whose entries after the first follow a
// ',' unless the collection ends with `end`.
Result<Token*> Parser::Impl::flowEntryToken(bool first, TokenType end, std::string_view problem) {
  YAML_TOKEN(token, entryToken(first));
  if (first || token->type == end) return token;
  if (token->type != TokenType::FlowEntry) return fail(problem, within(marks.back(), token->start));
  return skipAndPeek();
}

// The node that begins at the current token, read in state `next`'s place;
// or, when the token is one of `noNode`, an empty scalar at `emptyAt`.
Result<Event> Parser::Impl::nodeOrEmpty(State next, NodeContext context,
                                        std::initializer_list<TokenType> noNode, Mark emptyAt) {
  YAML_PEEK(token);
  if (std::find(noNode.begin(), noNode.end(), token->type) == noNode.end()) {
    push(next);
    return node(context);
  }
  state = next;
  return emptyScalar(emptyAt);
}

// The same after the indicator at the current token ('-', '?' or ':'),
// which is skipped. An empty block node stands at the indicator's end, an
// empty flow node at the token after it.
Result<Event> Parser::Impl::nodeAfterIndicator(State next, NodeContext context,
                                               std::initializer_list<TokenType> noNode) {
  YAML_PEEK(indicator);
  const Mark indicatorEnd = indicator->end;
  YAML_TOKEN(after, skipAndPeek());
  return nodeOrEmpty(next, context, noNode,
                     context == NodeContext::Flow ? after->start : indicatorEnd);
}

// The end of the collection at the current token.
Result<Event> Parser::Impl::endCollection(EventType type, bool flow) {
  YAML_PEEK(token);
  state = pop();
  marks.pop_back();
  Event e = make(type, token->start, token->end);
  e.flow = flow;
  scanner.skip();
  return e;
}

// Reads the anchor and tag before a node's content and returns the token
// that follows them.
Result<Token*> Parser::Impl::readProperties(Properties& props) {
  YAML_PEEK(first);
  props.start = props.end = first->start;
  for (;;) {
    YAML_PEEK(token);
    if (token->type == TokenType::Anchor && props.anchor.empty()) {
      props.anchor = std::move(token->value);
    } else if (token->type == TokenType::Tag && !props.hasTag) {
      props.hasTag = true;
      props.tagMark = token->start;
      props.handle = std::move(token->value);
      props.suffix = std::move(token->suffix);
    } else {
      return token;
    }
    props.end = token->end;
    scanner.skip();
  }
}

// The full tag: a verbatim tag as written, a shorthand after the prefix
// that the document gives its handle.
Status Parser::Impl::resolveTag(Properties& props) {
  if (!props.hasTag) return Status::success();
  if (props.handle.empty()) {
    props.tag = std::move(props.suffix);
    return Status::success();
  }
  std::string_view prefix;
  if (auto directive = tagDirectives.find(props.handle); directive != tagDirectives.end()) {
    prefix = directive->second;
  } else if (props.handle == "!") {
    prefix = "!";  // the default handles, unless the document redefines them
  } else if (props.handle == "!!") {
    prefix = "tag:yaml.org,2002:";
  } else {
    return fail("found undefined tag handle", within(props.start, props.tagMark));
  }
  props.tag.reserve(prefix.size() + props.suffix.size());
  props.tag.append(prefix).append(props.suffix);
  return Status::success();
}

// ---- the states ----------------------------------------------------------------

Result<Event> Parser::Impl::streamStart() {
  YAML_PEEK(token);
  Event e = make(EventType::StreamStart, token->start, token->end);
  scanner.skip();
  state = State::ImplicitDocumentStart;
  return e;
}

Result<Event> Parser::Impl::documentStart(bool implicit) {
  YAML_TOKEN(token, pastDocumentEnds(implicit));
  TokenType t = token->type;
  if (implicit && t != TokenType::VersionDirective && t != TokenType::TagDirective &&
      t != TokenType::DocumentStart && t != TokenType::StreamEnd) {
    // A bare document: the default tag handles only.
    tagDirectives.clear();
    if (Status st = processDirectives(); !st) return st.takeError();
    push(State::DocumentEnd);
    state = State::BlockNode;
    Event e = make(EventType::DocumentStart, token->start, token->start);
    e.implicit = true;
    return e;
  }
  if (t == TokenType::StreamEnd) {
    Event e = make(EventType::StreamEnd, token->start, token->end);
    state = State::End;
    return e;
  }
  Mark start = token->start;
  tagDirectives.clear();
  if (Status st = processDirectives(); !st) return st.takeError();
  YAML_PEEK(marker);
  if (marker->type != TokenType::DocumentStart) {
    return fail("did not find expected <document start>", at(marker->start));
  }
  push(State::DocumentEnd);
  state = State::DocumentContent;
  Event e = make(EventType::DocumentStart, start, marker->end);
  scanner.skip();
  return e;
}

Status Parser::Impl::processDirectives() {
  bool versionSeen = false;
  for (;;) {
    YAML_PEEK(token);
    if (token->type == TokenType::VersionDirective) {
      if (versionSeen) return fail("found duplicate %YAML directive", at(token->start));
      if (token->major != 1 || token->minor != 1) {
        return fail("found incompatible YAML document", at(token->start));
      }
      versionSeen = true;
    } else if (token->type == TokenType::TagDirective) {
      if (!tagDirectives.emplace(token->value, token->suffix).second) {
        return fail("found duplicate %TAG directive", at(token->start));
      }
    } else {
      break;
    }
    scanner.skip();
  }
  return Status::success();
}

Result<Event> Parser::Impl::documentContent() {
  YAML_PEEK(token);
  TokenType t = token->type;
  if (t == TokenType::VersionDirective || t == TokenType::TagDirective ||
      t == TokenType::DocumentStart || t == TokenType::DocumentEnd || t == TokenType::StreamEnd) {
    state = pop();
    return emptyScalar(token->start);
  }
  return node(NodeContext::Block);
}

Result<Event> Parser::Impl::documentEnd() {
  YAML_PEEK(token);
  Event e = make(EventType::DocumentEnd, token->start, token->start);
  e.implicit = true;
  // After an explicit "..." a bare document may follow; otherwise the next
  // document needs its "---".
  state = State::DocumentStart;
  if (token->type == TokenType::DocumentEnd) {
    e.end = token->end;
    e.implicit = false;
    if (!token->contentFollows) state = State::ImplicitDocumentStart;
    scanner.skip();
  }
  return e;
}

Result<Event> Parser::Impl::node(NodeContext context) {
  YAML_PEEK(token);
  if (token->type == TokenType::Alias) {
    state = pop();
    Event e = make(EventType::Alias, token->start, token->end);
    e.anchor = std::move(token->value);
    scanner.skip();
    return e;
  }
  Properties props;
  YAML_TOKEN(content, readProperties(props));
  if (Status st = resolveTag(props); !st) return st.takeError();
  // A collection's start event; its first entry's state skips the token.
  auto collection = [&](EventType type, bool flow, State next) {
    Event e = withProperties(type, content->end, props);
    e.flow = flow;
    state = next;
    return e;
  };
  const bool block = context != NodeContext::Flow;
  switch (content->type) {
    case TokenType::Scalar: {
      Event e = withProperties(EventType::Scalar, content->end, props);
      e.value = std::move(content->value);
      e.style = content->style;
      e.implicit = e.implicit && content->style == ScalarStyle::Plain;
      state = pop();
      scanner.skip();
      return e;
    }
    case TokenType::FlowSequenceStart:
      return collection(EventType::SequenceStart, true, State::FlowSequenceFirstEntry);
    case TokenType::FlowMappingStart:
      return collection(EventType::MappingStart, true, State::FlowMappingFirstKey);
    case TokenType::BlockSequenceStart:
      if (block) return collection(EventType::SequenceStart, false, State::BlockSequenceFirstEntry);
      break;
    case TokenType::BlockMappingStart:
      if (block) return collection(EventType::MappingStart, false, State::BlockMappingFirstKey);
      break;
    case TokenType::BlockEntry:
      if (context == NodeContext::BlockOrIndentlessSequence) {
        return collection(EventType::SequenceStart, false, State::IndentlessSequenceEntry);
      }
      break;
    default:
      break;
  }
  if (!props.anchor.empty() || props.hasTag) {
    // Properties without content: an empty scalar.
    state = pop();
    return withProperties(EventType::Scalar, props.end, props);
  }
  return fail("did not find expected node content", within(props.start, content->start));
}

Result<Event> Parser::Impl::blockSequenceEntry(bool first) {
  YAML_TOKEN(token, entryToken(first));
  if (token->type == TokenType::BlockEntry) {
    return nodeAfterIndicator(State::BlockSequenceEntry, NodeContext::Block,
                              {TokenType::BlockEntry, TokenType::BlockEnd});
  }
  if (token->type == TokenType::BlockEnd) return endCollection(EventType::SequenceEnd, false);
  return fail("did not find expected '-' indicator", within(marks.back(), token->start));
}

Result<Event> Parser::Impl::indentlessSequenceEntry() {
  YAML_PEEK(token);
  if (token->type == TokenType::BlockEntry) {
    return nodeAfterIndicator(
        State::IndentlessSequenceEntry, NodeContext::Block,
        {TokenType::BlockEntry, TokenType::Key, TokenType::Value, TokenType::BlockEnd});
  }
  state = pop();
  return make(EventType::SequenceEnd, token->start, token->start);
}

Result<Event> Parser::Impl::blockMappingKey(bool first) {
  YAML_TOKEN(token, entryToken(first));
  if (token->type == TokenType::Key) {
    return nodeAfterIndicator(State::BlockMappingValue, NodeContext::BlockOrIndentlessSequence,
                              {TokenType::Key, TokenType::Value, TokenType::BlockEnd});
  }
  if (token->type == TokenType::Value) {
    // An entry with an empty key.
    state = State::BlockMappingValue;
    return emptyScalar(token->start);
  }
  if (token->type == TokenType::BlockEnd) return endCollection(EventType::MappingEnd, false);
  return fail("did not find expected key", within(marks.back(), token->start));
}

Result<Event> Parser::Impl::blockMappingValue() {
  YAML_PEEK(token);
  if (token->type == TokenType::Value) {
    return nodeAfterIndicator(State::BlockMappingKey, NodeContext::BlockOrIndentlessSequence,
                              {TokenType::Key, TokenType::Value, TokenType::BlockEnd});
  }
  state = State::BlockMappingKey;
  return emptyScalar(token->start);
}

Result<Event> Parser::Impl::flowSequenceEntry(bool first) {
  YAML_TOKEN(token,
             flowEntryToken(first, TokenType::FlowSequenceEnd, "did not find expected ',' or ']'"));
  if (token->type == TokenType::Key || token->type == TokenType::Value) {
    // A single pair; ": x" has an empty key.
    Event e = make(EventType::MappingStart, token->start, token->end);
    e.implicit = true;
    e.flow = true;
    state = State::FlowSequenceEntryMappingKey;
    if (token->type == TokenType::Key) scanner.skip();
    return e;
  }
  if (token->type != TokenType::FlowSequenceEnd) {
    push(State::FlowSequenceEntry);
    return node(NodeContext::Flow);
  }
  return endCollection(EventType::SequenceEnd, false);
}

Result<Event> Parser::Impl::flowSequenceEntryMappingKey() {
  YAML_PEEK(token);
  return nodeOrEmpty(State::FlowSequenceEntryMappingValue, NodeContext::Flow,
                     {TokenType::Value, TokenType::FlowEntry, TokenType::FlowSequenceEnd},
                     token->start);
}

Result<Event> Parser::Impl::flowSequenceEntryMappingValue() {
  YAML_PEEK(token);
  if (token->type == TokenType::Value) {
    return nodeAfterIndicator(State::FlowSequenceEntryMappingEnd, NodeContext::Flow,
                              {TokenType::FlowEntry, TokenType::FlowSequenceEnd});
  }
  state = State::FlowSequenceEntryMappingEnd;
  return emptyScalar(token->start);
}

Result<Event> Parser::Impl::flowSequenceEntryMappingEnd() {
  YAML_PEEK(token);
  state = State::FlowSequenceEntry;
  Event e = make(EventType::MappingEnd, token->start, token->start);
  e.flow = true;
  return e;
}

Result<Event> Parser::Impl::flowMappingKey(bool first) {
  YAML_TOKEN(token,
             flowEntryToken(first, TokenType::FlowMappingEnd, "did not find expected ',' or '}'"));
  if (token->type == TokenType::Key) {
    return nodeAfterIndicator(State::FlowMappingValue, NodeContext::Flow,
                              {TokenType::Value, TokenType::FlowEntry, TokenType::FlowMappingEnd});
  }
  if (token->type == TokenType::Value) {
    // An entry with an empty key.
    state = State::FlowMappingValue;
    return emptyScalar(token->start);
  }
  if (token->type != TokenType::FlowMappingEnd) {
    push(State::FlowMappingEmptyValue);
    return node(NodeContext::Flow);
  }
  return endCollection(EventType::MappingEnd, true);
}

Result<Event> Parser::Impl::flowMappingValue(bool empty) {
  YAML_PEEK(token);
  if (!empty && token->type == TokenType::Value) {
    return nodeAfterIndicator(State::FlowMappingKey, NodeContext::Flow,
                              {TokenType::FlowEntry, TokenType::FlowMappingEnd});
  }
  state = State::FlowMappingKey;
  return emptyScalar(token->start);
}

}  // namespace launcher::yaml
