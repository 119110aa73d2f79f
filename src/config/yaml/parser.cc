// The parser: an explicit state machine over the token stream. Nesting is
// kept on an explicit stack (of the collections being read), never on the
// call stack, so deep documents cost heap memory only.
//
// Each state fills the caller's event in place and returns true, or returns
// false on a problem: its own problems are stored in `error` there and then,
// a null token from the scanner leaves `error` to be taken from the scanner
// once, in `next`. So no event is moved and no error is copied on the way.
#include "config/yaml/parser.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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
  BlockSequenceEntry,
  IndentlessSequenceEntry,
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

// A collection being read: where it starts, for the problems found inside,
// and the state that follows its end.
struct Level {
  Mark start;
  State after;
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

// Where the node after an indicator stands, by the state that follows it:
// the tokens that begin its content, and those at which it is empty.
struct IndicatorPlace {
  NodeContext context;
  TokenSet noNode;
};
constexpr IndicatorPlace placeAfterIndicator(State next) {
  switch (next) {
    case State::BlockSequenceEntry:
      return {NodeContext::Block, kEndsBlockEntry};
    case State::IndentlessSequenceEntry:
      return {NodeContext::Block, kEndsIndentlessEntry};
    case State::BlockMappingKey:
    case State::BlockMappingValue:
      return {NodeContext::BlockOrIndentlessSequence, kEndsBlockKeyOrValue};
    case State::FlowSequenceEntryMappingEnd:
      return {NodeContext::Flow, kEndsPairValue};
    case State::FlowMappingValue:
      return {NodeContext::Flow, kEndsFlowKey};
    case State::FlowMappingKey:
      return {NodeContext::Flow, kEndsFlowValue};
    default:  // no indicator leads there
      return {NodeContext::Flow, 0};
  }
}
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
// one event object can be filled again and again. `setAllButValue` leaves
// the value, for a scalar, whose value is set next.
void setAllButValue(Event& out, EventType type, const Mark& start, const Mark& end,
                    ScalarStyle style, bool implicit) {
  out.type = type;
  out.start = start;
  out.end = end;
  out.anchor.clear();
  out.tag.clear();
  out.style = style;
  out.implicit = implicit;
  out.flow = false;
}
void reset(Event& out, EventType type, const Mark& start, const Mark& end) {
  setAllButValue(out, type, start, end, ScalarStyle::Plain, false);
  out.value.clear();
}

}  // namespace

struct Parser::Impl {
  // Both make room for a typical document's nesting from the start.
  explicit Impl(std::string_view in) : scanner(in) { levels.reserve(Scanner::kTypicalDepth); }
  // Reads the text it keeps (`owned` is set up before `scanner`).
  explicit Impl(std::string&& in) : owned(std::move(in)), scanner(owned) {
    levels.reserve(Scanner::kTypicalDepth);
  }

  // The step of the current state: true with the event, false on a problem.
  bool step(Event& out);
  // The steps of the states inside block and flow collections.
  bool blockStep(Event& out, Token* token);
  bool flowStep(Event& out, Token* token);
  // Past the indicator at `token`: the node after it, after which the
  // parser goes on in state `next`.
  bool afterIndicator(Event& out, Token* token, State next);
  // After a step gave false: the problem, kept for good.
  void failed() {
    if (!error) error = scanner.error();  // not a problem of the parser's own
    state = State::Failed;
  }

  bool streamStart(Event& out, Token* token);
  bool documentStart(Event& out, bool implicit);
  bool documentEnd(Event& out, Token* token);
  bool node(Event& out, NodeContext context, Token* token);
  bool collectionStart(Event& out, Token* token);
  bool notContent(Event& out, NodeContext context, Token* token);
  bool flowSequenceEntry(Event& out, Token* token);

  // Steps shared by the states. A step that gives a token gives null on a
  // problem.
  bool processDirectives();
  Token* skipAndPeek() {
    scanner.skip();
    return scanner.peek();
  }
  Token* pastDocumentEnds(bool& implicit);
  // The token that a flow collection's entry begins with: after the first
  // entry, the one after a ',' unless the collection ends with `end`.
  Token* flowEntryToken(Token* token, bool first, TokenType end);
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
  // A problem inside the innermost collection, at `token`.
  bool failInside(std::string_view problem, const Token* token) {
    return fail(problem, within(levels.back().start, token->start));
  }
  // Closes the innermost collection and returns to the state after it.
  void popLevel() {
    state = levels.back().after;
    levels.pop_back();
  }
  // An empty scalar at `mark`, after which the parser goes on in state `next`.
  bool emptyNode(Event& out, const Mark& mark, State next) {
    state = next;
    reset(out, EventType::Scalar, mark, mark);
    out.implicit = true;
    return true;
  }

  std::string owned;  // the text when the parser keeps it
  Scanner scanner;
  State state = State::StreamStart;
  std::vector<Level> levels;  // the collections being read, the innermost last
  // This document's %TAG directives in the order written (a document has
  // few): handle tagHandles[i] stands for prefix tagPrefixes[i]. resolveTag
  // knows the default handles.
  std::vector<std::string> tagHandles;
  std::vector<std::string> tagPrefixes;
  std::optional<Error> error;
};

// Each state looks at the head token once, and most end in one of three
// ways: with a node there, with an empty scalar there, or past an indicator
// ('-', '?' or ':') with the node after it, where most nodes are read. The
// other ways are the last calls of their steps.
bool Parser::Impl::step(Event& out) {
  // After the stream's end the head stays the end's token, and after a
  // problem no token matters: those states look at the head as well.
  Token* token = scanner.peek();
  if (!token) return false;
  switch (state) {
    case State::StreamStart:
      return streamStart(out, token);
    case State::ImplicitDocumentStart:
      return documentStart(out, true);
    case State::DocumentStart:
      return documentStart(out, false);
    case State::DocumentContent:
      if (contains(kEndsDocumentContent, token->type)) {
        return emptyNode(out, token->start, State::DocumentEnd);
      }
      [[fallthrough]];
    case State::BareDocumentContent:
      state = State::DocumentEnd;
      return node(out, NodeContext::Block, token);
    case State::DocumentEnd:
      return documentEnd(out, token);
    case State::BlockSequenceEntry:
    case State::IndentlessSequenceEntry:
    case State::BlockMappingKey:
    case State::BlockMappingValue:
      return blockStep(out, token);
    case State::End:
      // After the stream's end: its end again, without a place.
      reset(out, EventType::StreamEnd, Mark{}, Mark{});
      return true;
    case State::Failed:
      return false;
    default:
      return flowStep(out, token);
  }
}

bool Parser::Impl::blockStep(Event& out, Token* token) {
  const TokenType type = token->type;
  switch (state) {
    case State::BlockSequenceEntry:
      if (type == TokenType::BlockEntry) return afterIndicator(out, token, state);
      if (type == TokenType::BlockEnd) {
        return endCollection(out, token, EventType::SequenceEnd, false);
      }
      return failInside("did not find expected '-' indicator", token);
    case State::IndentlessSequenceEntry:
      if (type == TokenType::BlockEntry) return afterIndicator(out, token, state);
      popLevel();
      reset(out, EventType::SequenceEnd, token->start, token->start);
      return true;
    case State::BlockMappingKey:
      if (type == TokenType::Key) return afterIndicator(out, token, State::BlockMappingValue);
      // An entry with an empty key.
      if (type == TokenType::Value) return emptyNode(out, token->start, State::BlockMappingValue);
      if (type == TokenType::BlockEnd) {
        return endCollection(out, token, EventType::MappingEnd, false);
      }
      return failInside("did not find expected key", token);
    default:  // State::BlockMappingValue
      if (type == TokenType::Value) return afterIndicator(out, token, State::BlockMappingKey);
      return emptyNode(out, token->start, State::BlockMappingKey);
  }
}

bool Parser::Impl::flowStep(Event& out, Token* token) {
  const TokenType type = token->type;
  switch (state) {
    case State::FlowSequenceFirstEntry:
    case State::FlowSequenceEntry:
      return flowSequenceEntry(out, token);
    case State::FlowSequenceEntryMappingKey:
      // The pair's key, or an empty one.
      if (contains(kEndsPairKey, type)) {
        return emptyNode(out, token->start, State::FlowSequenceEntryMappingValue);
      }
      state = State::FlowSequenceEntryMappingValue;
      return node(out, NodeContext::Flow, token);
    case State::FlowSequenceEntryMappingValue:
      if (type == TokenType::Value) {
        return afterIndicator(out, token, State::FlowSequenceEntryMappingEnd);
      }
      return emptyNode(out, token->start, State::FlowSequenceEntryMappingEnd);
    case State::FlowSequenceEntryMappingEnd:
      state = State::FlowSequenceEntry;
      reset(out, EventType::MappingEnd, token->start, token->start);
      out.flow = true;
      return true;
    case State::FlowMappingFirstKey:
    case State::FlowMappingKey:
      token = flowEntryToken(token, state == State::FlowMappingFirstKey, TokenType::FlowMappingEnd);
      if (!token) return false;
      if (token->type == TokenType::Key) return afterIndicator(out, token, State::FlowMappingValue);
      // An entry with an empty key.
      if (token->type == TokenType::Value) {
        return emptyNode(out, token->start, State::FlowMappingValue);
      }
      if (token->type != TokenType::FlowMappingEnd) {
        state = State::FlowMappingEmptyValue;
        return node(out, NodeContext::Flow, token);
      }
      return endCollection(out, token, EventType::MappingEnd, true);
    case State::FlowMappingValue:
      if (type == TokenType::Value) return afterIndicator(out, token, State::FlowMappingKey);
      return emptyNode(out, token->start, State::FlowMappingKey);
    default:  // State::FlowMappingEmptyValue
      return emptyNode(out, token->start, State::FlowMappingKey);
  }
}

// The indicator is skipped; an empty scalar stands where no node follows
// it: an empty block node at the indicator's end, an empty flow node at the
// token after it.
bool Parser::Impl::afterIndicator(Event& out, Token* token, State next) {
  state = next;
  const Mark indicatorEnd = token->end;
  token = skipAndPeek();
  if (!token) return false;
  const IndicatorPlace place = placeAfterIndicator(next);
  if (!contains(place.noNode, token->type)) return node(out, place.context, token);
  return emptyNode(out, place.context == NodeContext::Flow ? token->start : indicatorEnd, next);
}

Parser::Parser(std::string_view input) : impl_(std::make_unique<Impl>(input)) {}
Parser::Parser(std::string&& input) : impl_(std::make_unique<Impl>(std::move(input))) {}
Parser::~Parser() = default;

bool Parser::next(Event& out) {
  Impl& impl = *impl_;
  if (impl.step(out)) return true;
  impl.failed();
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

Token* Parser::Impl::flowEntryToken(Token* token, bool first, TokenType end) {
  if (first || token->type == end) return token;
  if (token->type != TokenType::FlowEntry) {
    using namespace std::string_view_literals;
    failInside(end == TokenType::FlowSequenceEnd ? "did not find expected ',' or ']'"sv
                                                 : "did not find expected ',' or '}'"sv,
               token);
    return nullptr;
  }
  return skipAndPeek();
}

// The end of the collection at `token`.
bool Parser::Impl::endCollection(Event& out, Token* token, EventType type, bool flow) {
  popLevel();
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

bool Parser::Impl::streamStart(Event& out, Token* token) {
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

bool Parser::Impl::documentEnd(Event& out, Token* token) {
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

// The node at `token`, after which the parser goes on in the current
// state. Most nodes are content without properties, and most of those
// scalars.
bool Parser::Impl::node(Event& out, NodeContext context, Token* token) {
  const TokenType type = token->type;
  if (!beginsContent(context, type)) return notContent(out, context, token);
  if (type != TokenType::Scalar) return collectionStart(out, token);
  setAllButValue(out, EventType::Scalar, token->start, token->end, token->style,
                 token->style == ScalarStyle::Plain);
  out.value = std::move(token->value);
  scanner.skip();
  return true;
}

// A collection's start token is skipped at once and its place kept; a "-"
// entry at its key's column is left for the sequence's state.
bool Parser::Impl::collectionStart(Event& out, Token* token) {
  const TokenType type = token->type;
  EventType event = EventType::SequenceStart;
  State first = State::IndentlessSequenceEntry;
  switch (type) {
    case TokenType::FlowSequenceStart:
      first = State::FlowSequenceFirstEntry;
      break;
    case TokenType::FlowMappingStart:
      event = EventType::MappingStart;
      first = State::FlowMappingFirstKey;
      break;
    case TokenType::BlockSequenceStart:
      first = State::BlockSequenceEntry;
      break;
    case TokenType::BlockMappingStart:
      event = EventType::MappingStart;
      first = State::BlockMappingKey;
      break;
    default:  // a "-" entry
      break;
  }
  reset(out, event, token->start, token->end);
  out.implicit = true;
  out.flow = type == TokenType::FlowSequenceStart || type == TokenType::FlowMappingStart;
  levels.push_back({token->start, state});
  state = first;
  if (type != TokenType::BlockEntry) scanner.skip();
  return true;
}

// A node that does not begin with its content: an alias, a node with
// properties, or no node at all.
bool Parser::Impl::notContent(Event& out, NodeContext context, Token* token) {
  if (token->type == TokenType::Alias) {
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
    node(out, context, token);
    out.start = props.start;
    if (props.hasTag) out.implicit = false;
  } else if (!props.anchor.empty() || props.hasTag) {
    // Properties without content: an empty scalar.
    reset(out, EventType::Scalar, props.start, props.end);
    out.implicit = !props.hasTag;
  } else {
    return fail("did not find expected node content", within(props.start, token->start));
  }
  out.anchor = std::move(props.anchor);
  out.tag = std::move(props.tag);
  return true;
}

bool Parser::Impl::flowSequenceEntry(Event& out, Token* token) {
  token = flowEntryToken(token, state == State::FlowSequenceFirstEntry, TokenType::FlowSequenceEnd);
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
    state = State::FlowSequenceEntry;
    return node(out, NodeContext::Flow, token);
  }
  return endCollection(out, token, EventType::SequenceEnd, false);
}

}  // namespace launcher::yaml
