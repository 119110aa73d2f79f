// The parser: an explicit state machine over the token stream. Nesting is
// kept on explicit stacks (states and collection start marks), never on the
// call stack, so deep documents cost heap memory only.
//
// Each state fills the caller's event in place and returns true, or returns
// false on a problem: its own problems are stored in `error` there and then,
// a null token from the scanner leaves `error` to be taken from the scanner
// once, in `next`. So no event is moved and no error is copied on the way.
#include "config/yaml/parser.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
  DocumentContent,      // after "---"
  BareDocumentContent,  // a document without "---"
  DocumentEnd,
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
  Failed,  // after a problem, which `error` keeps
};

// A set of token types, one bit each.
using TokenSet = std::uint32_t;
static_assert(static_cast<unsigned>(TokenType::Scalar) < 32, "a token type's bit");

template <class... Types>
constexpr TokenSet tokenSet(Types... types) {
  return ((TokenSet{1} << static_cast<unsigned>(types)) | ...);
}
constexpr bool contains(TokenSet set, TokenType type) {
  return (set >> static_cast<unsigned>(type)) & 1;
}

// Where a node stands, as the tokens that can begin its content there: a
// scalar, and which collection starts.
enum class NodeContext : TokenSet {
  Flow = tokenSet(TokenType::Scalar, TokenType::FlowSequenceStart, TokenType::FlowMappingStart),
  Block = Flow | tokenSet(TokenType::BlockSequenceStart, TokenType::BlockMappingStart),
  // Also a sequence of "-" entries at the key's column.
  BlockOrIndentlessSequence = Block | tokenSet(TokenType::BlockEntry),
};
constexpr bool beginsContent(NodeContext context, TokenType type) {
  return contains(static_cast<TokenSet>(context), type);
}

// The tokens at which a node is empty, by the place where it would stand.
constexpr TokenSet kEndsBlockEntry = tokenSet(TokenType::BlockEntry, TokenType::BlockEnd);
constexpr TokenSet kEndsIndentlessEntry =
    tokenSet(TokenType::BlockEntry, TokenType::Key, TokenType::Value, TokenType::BlockEnd);
constexpr TokenSet kEndsBlockKeyOrValue =
    tokenSet(TokenType::Key, TokenType::Value, TokenType::BlockEnd);
constexpr TokenSet kEndsFlowKey =
    tokenSet(TokenType::Value, TokenType::FlowEntry, TokenType::FlowMappingEnd);
constexpr TokenSet kEndsFlowValue = tokenSet(TokenType::FlowEntry, TokenType::FlowMappingEnd);
constexpr TokenSet kEndsPairKey =
    tokenSet(TokenType::Value, TokenType::FlowEntry, TokenType::FlowSequenceEnd);
constexpr TokenSet kEndsPairValue = tokenSet(TokenType::FlowEntry, TokenType::FlowSequenceEnd);
// The tokens that begin a document of their own rather than a bare one.
constexpr TokenSet kExplicitDocument =
    tokenSet(TokenType::VersionDirective, TokenType::TagDirective, TokenType::DocumentStart,
             TokenType::StreamEnd);
// The tokens at which an explicit document's content is empty.
constexpr TokenSet kEndsDocumentContent = kExplicitDocument | tokenSet(TokenType::DocumentEnd);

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

// Makes `out` an event of `type` and nothing else: every field is set, so
// one event object can be filled again and again.
void reset(Event& out, EventType type, const Mark& start, const Mark& end) {
  out.type = type;
  out.start = start;
  out.end = end;
  out.anchor.clear();
  out.tag.clear();
  out.value.clear();
  out.style = ScalarStyle::Plain;
  out.implicit = false;
  out.flow = false;
}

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

  // The step of the current state: true with the event, false on a problem.
  bool step(Event& out);
  // After a step gave false: the problem, kept for good.
  void failed() {
    if (!error) error = scanner.error();  // not a problem of the parser's own
    state = State::Failed;
  }

  bool streamStart(Event& out);
  bool documentStart(Event& out, bool implicit);
  bool documentContent(Event& out);
  bool documentEnd(Event& out);
  bool node(Event& out, NodeContext context, Token* token, State after);
  bool notContent(Event& out, NodeContext context, Token* token, State after);
  bool blockSequenceEntry(Event& out, bool first);
  bool indentlessSequenceEntry(Event& out);
  bool blockMappingKey(Event& out, bool first);
  bool blockMappingValue(Event& out);
  bool flowSequenceEntry(Event& out, bool first);
  bool flowSequenceEntryMappingKey(Event& out);
  bool flowSequenceEntryMappingValue(Event& out);
  bool flowSequenceEntryMappingEnd(Event& out);
  bool flowMappingKey(Event& out, bool first);
  bool flowMappingValue(Event& out, bool empty);

  // Steps shared by the states. A step that gives a token gives null on a
  // problem.
  bool processDirectives();
  Token* skipAndPeek() {
    scanner.skip();
    return scanner.peek();
  }
  Token* pastDocumentEnds(bool& implicit);
  // The token that a collection's entry begins with.
  Token* entryToken(bool first) { return first ? firstEntryToken() : scanner.peek(); }
  Token* firstEntryToken();
  Token* flowEntryToken(bool first, TokenType end, std::string_view problem);
  bool nodeAfterIndicator(Event& out, Token* indicator, State next, NodeContext context,
                          TokenSet noNode);
  bool endCollection(Event& out, Token* token, EventType type, bool flow);
  Token* readProperties(Properties& props);
  bool resolveTag(Properties& props);
  const std::string* tagPrefix(std::string_view handle) const;
  void clearTagDirectives() {
    tagHandles.clear();
    tagPrefixes.clear();
  }

  bool fail(std::string_view problem, const ProblemPlace& place) {
    error = syntaxError(ProblemGroup::Structure, problem, place);
    return false;
  }
  static bool emptyScalar(Event& out, const Mark& mark) {
    reset(out, EventType::Scalar, mark, mark);
    out.implicit = true;
    return true;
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
  // This document's %TAG directives in the order written (a document has
  // few): handle tagHandles[i] stands for prefix tagPrefixes[i]. resolveTag
  // knows the default handles. Vectors of strings, not one of pairs: the
  // program has the code of those already.
  std::vector<std::string> tagHandles;
  std::vector<std::string> tagPrefixes;
  std::optional<Error> error;
};

Parser::Parser(std::string_view input) : impl_(std::make_unique<Impl>(input)) {}
Parser::Parser(std::string&& input) : impl_(std::make_unique<Impl>(std::move(input))) {}
Parser::~Parser() = default;

bool Parser::next(Event& out) {
  if (impl_->step(out)) return true;
  impl_->failed();
  return false;
}

const Error& Parser::error() const { return *impl_->error; }

Result<Event> Parser::next() {
  // The event is filled where the result keeps it; one return, so the
  // result itself is not moved either.
  Result<Event> result{Event()};
  if (!next(*result)) result = *impl_->error;
  return result;
}

bool Parser::Impl::step(Event& out) {
  switch (state) {
    case State::StreamStart:
      return streamStart(out);
    case State::ImplicitDocumentStart:
      return documentStart(out, true);
    case State::DocumentStart:
      return documentStart(out, false);
    case State::DocumentContent:
      return documentContent(out);
    case State::DocumentEnd:
      return documentEnd(out);
    case State::BareDocumentContent:
      return node(out, NodeContext::Block, scanner.peek(), State::DocumentEnd);
    case State::BlockSequenceFirstEntry:
      return blockSequenceEntry(out, true);
    case State::BlockSequenceEntry:
      return blockSequenceEntry(out, false);
    case State::IndentlessSequenceEntry:
      return indentlessSequenceEntry(out);
    case State::BlockMappingFirstKey:
      return blockMappingKey(out, true);
    case State::BlockMappingKey:
      return blockMappingKey(out, false);
    case State::BlockMappingValue:
      return blockMappingValue(out);
    case State::FlowSequenceFirstEntry:
      return flowSequenceEntry(out, true);
    case State::FlowSequenceEntry:
      return flowSequenceEntry(out, false);
    case State::FlowSequenceEntryMappingKey:
      return flowSequenceEntryMappingKey(out);
    case State::FlowSequenceEntryMappingValue:
      return flowSequenceEntryMappingValue(out);
    case State::FlowSequenceEntryMappingEnd:
      return flowSequenceEntryMappingEnd(out);
    case State::FlowMappingFirstKey:
      return flowMappingKey(out, true);
    case State::FlowMappingKey:
      return flowMappingKey(out, false);
    case State::FlowMappingValue:
      return flowMappingValue(out, false);
    case State::FlowMappingEmptyValue:
      return flowMappingValue(out, true);
    case State::End:
      break;
    case State::Failed:
      return false;
  }
  // After the stream's end: its end again, without a place.
  reset(out, EventType::StreamEnd, Mark{}, Mark{});
  return true;
}

// ---- steps shared by the states ------------------------------------------------

// The first token after any "..." lines; after one, a bare document may follow.
Token* Parser::Impl::pastDocumentEnds(bool& implicit) {
  for (;;) {
    Token* token = scanner.peek();
    if (!token || token->type != TokenType::DocumentEnd) return token;
    implicit = true;
    scanner.skip();
  }
}

// Before the first entry the collection's start token is skipped, and its
// place kept for the problems found inside the collection.
Token* Parser::Impl::firstEntryToken() {
  Token* start = scanner.peek();
  if (!start) return nullptr;
  marks.push_back(start->start);
  return skipAndPeek();
}

// The same for a flow collection, whose entries after the first follow a
// ',' unless the collection ends with `end`.
Token* Parser::Impl::flowEntryToken(bool first, TokenType end, std::string_view problem) {
  Token* token = entryToken(first);
  if (!token || first || token->type == end) return token;
  if (token->type != TokenType::FlowEntry) {
    fail(problem, within(marks.back(), token->start));
    return nullptr;
  }
  return skipAndPeek();
}

// The node after the indicator ('-', '?' or ':'), which is skipped, read
// in state `next`'s place; or, when the token after it is one of `noNode`,
// an empty scalar. An empty block node stands at the indicator's end, an
// empty flow node at the token after it.
bool Parser::Impl::nodeAfterIndicator(Event& out, Token* indicator, State next, NodeContext context,
                                      TokenSet noNode) {
  const Mark indicatorEnd = indicator->end;
  Token* token = skipAndPeek();
  if (!token) return false;
  if (!contains(noNode, token->type)) return node(out, context, token, next);
  state = next;
  return emptyScalar(out, context == NodeContext::Flow ? token->start : indicatorEnd);
}

// The end of the collection at `token`.
bool Parser::Impl::endCollection(Event& out, Token* token, EventType type, bool flow) {
  state = pop();
  marks.pop_back();
  reset(out, type, token->start, token->end);
  out.flow = flow;
  scanner.skip();
  return true;
}

// Reads the anchor and tag before a node's content and returns the token
// that follows them.
Token* Parser::Impl::readProperties(Properties& props) {
  Token* token = scanner.peek();
  if (!token) return nullptr;
  props.start = props.end = token->start;
  for (;;) {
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
    token = skipAndPeek();
    if (!token) return nullptr;
  }
}

// The full tag: a verbatim tag as written, a shorthand after the prefix
// that the document gives its handle.
bool Parser::Impl::resolveTag(Properties& props) {
  if (!props.hasTag) return true;
  if (props.handle.empty()) {
    props.tag = std::move(props.suffix);
    return true;
  }
  std::string_view prefix;
  if (const std::string* directive = tagPrefix(props.handle)) {
    prefix = *directive;
  } else if (props.handle == "!") {
    prefix = "!";  // the default handles, unless the document redefines them
  } else if (props.handle == "!!") {
    prefix = "tag:yaml.org,2002:";
  } else {
    return fail("found undefined tag handle", within(props.start, props.tagMark));
  }
  props.tag.reserve(prefix.size() + props.suffix.size());
  props.tag.append(prefix).append(props.suffix);
  return true;
}

// The prefix that this document's directives give `handle`, or null.
const std::string* Parser::Impl::tagPrefix(std::string_view handle) const {
  for (std::size_t i = 0; i != tagHandles.size(); ++i) {
    if (tagHandles[i] == handle) return &tagPrefixes[i];
  }
  return nullptr;
}

// ---- the states ----------------------------------------------------------------

bool Parser::Impl::streamStart(Event& out) {
  Token* token = scanner.peek();
  if (!token) return false;
  reset(out, EventType::StreamStart, token->start, token->end);
  scanner.skip();
  state = State::ImplicitDocumentStart;
  return true;
}

bool Parser::Impl::documentStart(Event& out, bool implicit) {
  Token* token = pastDocumentEnds(implicit);
  if (!token) return false;
  if (implicit && !contains(kExplicitDocument, token->type)) {
    // A bare document: the default tag handles only, as it has no directives.
    clearTagDirectives();
    state = State::BareDocumentContent;
    reset(out, EventType::DocumentStart, token->start, token->start);
    out.implicit = true;
    return true;
  }
  if (token->type == TokenType::StreamEnd) {
    reset(out, EventType::StreamEnd, token->start, token->end);
    state = State::End;
    return true;
  }
  Mark start = token->start;
  clearTagDirectives();
  if (!processDirectives()) return false;
  Token* marker = scanner.peek();
  if (!marker) return false;
  if (marker->type != TokenType::DocumentStart) {
    return fail("did not find expected <document start>", at(marker->start));
  }
  state = State::DocumentContent;
  reset(out, EventType::DocumentStart, start, marker->end);
  scanner.skip();
  return true;
}

bool Parser::Impl::processDirectives() {
  bool versionSeen = false;
  for (;;) {
    Token* token = scanner.peek();
    if (!token) return false;
    if (token->type == TokenType::VersionDirective) {
      if (versionSeen) return fail("found duplicate %YAML directive", at(token->start));
      if (token->major != 1 || token->minor != 1) {
        return fail("found incompatible YAML document", at(token->start));
      }
      versionSeen = true;
    } else if (token->type == TokenType::TagDirective) {
      if (tagPrefix(token->value)) return fail("found duplicate %TAG directive", at(token->start));
      tagHandles.push_back(token->value);
      tagPrefixes.push_back(token->suffix);
    } else {
      return true;
    }
    scanner.skip();
  }
}

bool Parser::Impl::documentContent(Event& out) {
  Token* token = scanner.peek();
  if (!token) return false;
  if (contains(kEndsDocumentContent, token->type)) {
    state = State::DocumentEnd;
    return emptyScalar(out, token->start);
  }
  return node(out, NodeContext::Block, token, State::DocumentEnd);
}

bool Parser::Impl::documentEnd(Event& out) {
  Token* token = scanner.peek();
  if (!token) return false;
  reset(out, EventType::DocumentEnd, token->start, token->start);
  out.implicit = true;
  // After an explicit "..." a bare document may follow; otherwise the next
  // document needs its "---".
  state = State::DocumentStart;
  if (token->type == TokenType::DocumentEnd) {
    out.end = token->end;
    out.implicit = false;
    if (!token->contentFollows) state = State::ImplicitDocumentStart;
    scanner.skip();
  }
  return true;
}

// The node at `token` (null: the scanner's problem), after which the
// parser goes on in state `after`. Most nodes are content without
// properties: a scalar, or a collection's start, whose first entry's state
// skips its token and below which `after` waits on the stack.
bool Parser::Impl::node(Event& out, NodeContext context, Token* token, State after) {
  if (!token) return false;
  if (!beginsContent(context, token->type)) return notContent(out, context, token, after);
  EventType type = EventType::SequenceStart;
  State next;
  switch (token->type) {
    case TokenType::Scalar:
      reset(out, EventType::Scalar, token->start, token->end);
      out.value = std::move(token->value);
      out.style = token->style;
      out.implicit = token->style == ScalarStyle::Plain;
      state = after;
      scanner.skip();
      return true;
    case TokenType::FlowSequenceStart:
      next = State::FlowSequenceFirstEntry;
      break;
    case TokenType::FlowMappingStart:
      type = EventType::MappingStart;
      next = State::FlowMappingFirstKey;
      break;
    case TokenType::BlockSequenceStart:
      next = State::BlockSequenceFirstEntry;
      break;
    case TokenType::BlockMappingStart:
      type = EventType::MappingStart;
      next = State::BlockMappingFirstKey;
      break;
    default:  // a "-" entry at its key's column
      next = State::IndentlessSequenceEntry;
      break;
  }
  reset(out, type, token->start, token->end);
  out.implicit = true;
  out.flow = next == State::FlowSequenceFirstEntry || next == State::FlowMappingFirstKey;
  push(after);
  state = next;
  return true;
}

// A node that does not begin with its content: an alias, a node with
// properties, or no node at all.
bool Parser::Impl::notContent(Event& out, NodeContext context, Token* token, State after) {
  if (token->type == TokenType::Alias) {
    state = after;
    reset(out, EventType::Alias, token->start, token->end);
    out.anchor = std::move(token->value);
    scanner.skip();
    return true;
  }
  Properties props;
  if (token->type == TokenType::Anchor || token->type == TokenType::Tag) {
    token = readProperties(props);
    if (!token || !resolveTag(props)) return false;
  } else {
    props.start = token->start;
  }
  if (beginsContent(context, token->type)) {
    node(out, context, token, after);
    out.start = props.start;
    if (props.hasTag) out.implicit = false;
  } else if (!props.anchor.empty() || props.hasTag) {
    // Properties without content: an empty scalar.
    state = after;
    reset(out, EventType::Scalar, props.start, props.end);
    out.implicit = !props.hasTag;
  } else {
    return fail("did not find expected node content", within(props.start, token->start));
  }
  out.anchor = std::move(props.anchor);
  out.tag = std::move(props.tag);
  return true;
}

bool Parser::Impl::blockSequenceEntry(Event& out, bool first) {
  Token* token = entryToken(first);
  if (!token) return false;
  if (token->type == TokenType::BlockEntry) {
    return nodeAfterIndicator(out, token, State::BlockSequenceEntry, NodeContext::Block,
                              kEndsBlockEntry);
  }
  if (token->type == TokenType::BlockEnd) {
    return endCollection(out, token, EventType::SequenceEnd, false);
  }
  return fail("did not find expected '-' indicator", within(marks.back(), token->start));
}

bool Parser::Impl::indentlessSequenceEntry(Event& out) {
  Token* token = scanner.peek();
  if (!token) return false;
  if (token->type == TokenType::BlockEntry) {
    return nodeAfterIndicator(out, token, State::IndentlessSequenceEntry, NodeContext::Block,
                              kEndsIndentlessEntry);
  }
  state = pop();
  reset(out, EventType::SequenceEnd, token->start, token->start);
  return true;
}

bool Parser::Impl::blockMappingKey(Event& out, bool first) {
  Token* token = entryToken(first);
  if (!token) return false;
  if (token->type == TokenType::Key) {
    return nodeAfterIndicator(out, token, State::BlockMappingValue,
                              NodeContext::BlockOrIndentlessSequence, kEndsBlockKeyOrValue);
  }
  if (token->type == TokenType::Value) {
    // An entry with an empty key.
    state = State::BlockMappingValue;
    return emptyScalar(out, token->start);
  }
  if (token->type == TokenType::BlockEnd) {
    return endCollection(out, token, EventType::MappingEnd, false);
  }
  return fail("did not find expected key", within(marks.back(), token->start));
}

bool Parser::Impl::blockMappingValue(Event& out) {
  Token* token = scanner.peek();
  if (!token) return false;
  if (token->type == TokenType::Value) {
    return nodeAfterIndicator(out, token, State::BlockMappingKey,
                              NodeContext::BlockOrIndentlessSequence, kEndsBlockKeyOrValue);
  }
  state = State::BlockMappingKey;
  return emptyScalar(out, token->start);
}

bool Parser::Impl::flowSequenceEntry(Event& out, bool first) {
  Token* token =
      flowEntryToken(first, TokenType::FlowSequenceEnd, "did not find expected ',' or ']'");
  if (!token) return false;
  if (token->type == TokenType::Key || token->type == TokenType::Value) {
    // A single pair; ": x" has an empty key.
    reset(out, EventType::MappingStart, token->start, token->end);
    out.implicit = true;
    out.flow = true;
    state = State::FlowSequenceEntryMappingKey;
    if (token->type == TokenType::Key) scanner.skip();
    return true;
  }
  if (token->type != TokenType::FlowSequenceEnd) {
    return node(out, NodeContext::Flow, token, State::FlowSequenceEntry);
  }
  return endCollection(out, token, EventType::SequenceEnd, false);
}

bool Parser::Impl::flowSequenceEntryMappingKey(Event& out) {
  Token* token = scanner.peek();
  if (!token) return false;
  // The pair's key, or an empty one.
  if (!contains(kEndsPairKey, token->type)) {
    return node(out, NodeContext::Flow, token, State::FlowSequenceEntryMappingValue);
  }
  state = State::FlowSequenceEntryMappingValue;
  return emptyScalar(out, token->start);
}

bool Parser::Impl::flowSequenceEntryMappingValue(Event& out) {
  Token* token = scanner.peek();
  if (!token) return false;
  if (token->type == TokenType::Value) {
    return nodeAfterIndicator(out, token, State::FlowSequenceEntryMappingEnd, NodeContext::Flow,
                              kEndsPairValue);
  }
  state = State::FlowSequenceEntryMappingEnd;
  return emptyScalar(out, token->start);
}

bool Parser::Impl::flowSequenceEntryMappingEnd(Event& out) {
  Token* token = scanner.peek();
  if (!token) return false;
  state = State::FlowSequenceEntry;
  reset(out, EventType::MappingEnd, token->start, token->start);
  out.flow = true;
  return true;
}

bool Parser::Impl::flowMappingKey(Event& out, bool first) {
  Token* token =
      flowEntryToken(first, TokenType::FlowMappingEnd, "did not find expected ',' or '}'");
  if (!token) return false;
  if (token->type == TokenType::Key) {
    return nodeAfterIndicator(out, token, State::FlowMappingValue, NodeContext::Flow, kEndsFlowKey);
  }
  if (token->type == TokenType::Value) {
    // An entry with an empty key.
    state = State::FlowMappingValue;
    return emptyScalar(out, token->start);
  }
  if (token->type != TokenType::FlowMappingEnd) {
    return node(out, NodeContext::Flow, token, State::FlowMappingEmptyValue);
  }
  return endCollection(out, token, EventType::MappingEnd, true);
}

bool Parser::Impl::flowMappingValue(Event& out, bool empty) {
  Token* token = scanner.peek();
  if (!token) return false;
  if (!empty && token->type == TokenType::Value) {
    return nodeAfterIndicator(out, token, State::FlowMappingKey, NodeContext::Flow, kEndsFlowValue);
  }
  state = State::FlowMappingKey;
  return emptyScalar(out, token->start);
}

}  // namespace launcher::yaml
