// The parser: an explicit state machine over the token stream. Nesting is
// kept on explicit stacks (states and collection start marks), never on the
// call stack, so deep documents cost heap memory only.
#include "config/yaml/parser.h"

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

}  // namespace

struct Parser::Impl {
  // The parser keeps its own copy of the input, so that a caller may hand
  // it a temporary.
  explicit Impl(std::string_view in) : input(in), scanner(input) {}

  Result<Event> next();
  Result<Event> dispatch();

  Result<Event> streamStart();
  Result<Event> documentStart(bool implicit);
  Result<Event> documentContent();
  Result<Event> documentEnd();
  Result<Event> node(bool block, bool indentlessSequence);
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

  Status processDirectives();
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
  void push(State s) { states.push_back(s); }
  State pop() {
    State s = states.back();
    states.pop_back();
    return s;
  }

  std::string input;
  Scanner scanner;
  State state = State::StreamStart;
  std::vector<State> states;
  std::vector<Mark> marks;
  std::map<std::string, std::string> tagDirectives;  // handle -> prefix, for this document
  std::optional<Error> error;
};

#define YAML_PEEK(var)                              \
  auto var##Result = scanner.peek();                \
  if (!var##Result) return var##Result.takeError(); \
  Token* var = *var##Result

Parser::Parser(std::string_view input) : impl_(std::make_unique<Impl>(input)) {}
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
      return node(true, false);
    case State::BlockNodeOrIndentlessSequence:
      return node(true, true);
    case State::FlowNode:
      return node(false, false);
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

Result<Event> Parser::Impl::streamStart() {
  YAML_PEEK(token);
  Event e = make(EventType::StreamStart, token->start, token->end);
  scanner.skip();
  state = State::ImplicitDocumentStart;
  return e;
}

Result<Event> Parser::Impl::documentStart(bool implicit) {
  YAML_PEEK(token);
  // Extra "..." lines between documents.
  while (token->type == TokenType::DocumentEnd) {
    scanner.skip();
    implicit = true;
    auto r = scanner.peek();
    if (!r) return r.takeError();
    token = *r;
  }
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
    auto r = scanner.peek();
    if (!r) return r.takeError();
    Token* token = *r;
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
  // The default handles, unless the document redefines them.
  tagDirectives.emplace("!", "!");
  tagDirectives.emplace("!!", "tag:yaml.org,2002:");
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
  return node(true, false);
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

Result<Event> Parser::Impl::node(bool block, bool indentlessSequence) {
  YAML_PEEK(token);
  if (token->type == TokenType::Alias) {
    state = pop();
    Event e = make(EventType::Alias, token->start, token->end);
    e.anchor = std::move(token->value);
    scanner.skip();
    return e;
  }
  Mark start = token->start;
  Mark end = token->start;
  Mark tagMark;
  std::string anchor;
  std::string handle;
  std::string suffix;
  bool hasTag = false;
  for (int i = 0; i < 2; ++i) {
    if (token->type == TokenType::Anchor && anchor.empty()) {
      if (i == 0) start = token->start;
      anchor = std::move(token->value);
    } else if (token->type == TokenType::Tag && !hasTag) {
      if (i == 0) start = token->start;
      hasTag = true;
      tagMark = token->start;
      handle = std::move(token->value);
      suffix = std::move(token->suffix);
    } else {
      break;
    }
    end = token->end;
    scanner.skip();
    auto r = scanner.peek();
    if (!r) return r.takeError();
    token = *r;
  }
  std::string tag;
  if (hasTag) {
    if (handle.empty()) {
      tag = suffix;
    } else {
      auto directive = tagDirectives.find(handle);
      if (directive == tagDirectives.end()) {
        return fail("found undefined tag handle", within(start, tagMark));
      }
      tag = directive->second + suffix;
    }
  }
  auto collection = [&](EventType type, bool flow, State next) {
    Event e = make(type, start, token->end);
    e.anchor = std::move(anchor);
    e.tag = std::move(tag);
    e.implicit = !hasTag;
    e.flow = flow;
    state = next;
    return e;
  };
  switch (token->type) {
    case TokenType::BlockEntry:
      if (indentlessSequence) {
        return collection(EventType::SequenceStart, false, State::IndentlessSequenceEntry);
      }
      break;
    case TokenType::Scalar: {
      Event e = make(EventType::Scalar, start, token->end);
      e.anchor = std::move(anchor);
      e.tag = std::move(tag);
      e.value = std::move(token->value);
      e.style = token->style;
      e.implicit = !hasTag && token->style == ScalarStyle::Plain;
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
    default:
      break;
  }
  if (!anchor.empty() || hasTag) {
    // Properties without content: an empty scalar.
    Event e = make(EventType::Scalar, start, end);
    e.anchor = std::move(anchor);
    e.tag = std::move(tag);
    e.implicit = !hasTag;
    state = pop();
    return e;
  }
  return fail("did not find expected node content", within(start, token->start));
}

Result<Event> Parser::Impl::blockSequenceEntry(bool first) {
  if (first) {
    YAML_PEEK(startToken);
    marks.push_back(startToken->start);
    scanner.skip();
  }
  YAML_PEEK(token);
  if (token->type == TokenType::BlockEntry) {
    Mark mark = token->end;
    scanner.skip();
    YAML_PEEK(after);
    if (after->type != TokenType::BlockEntry && after->type != TokenType::BlockEnd) {
      push(State::BlockSequenceEntry);
      return node(true, false);
    }
    state = State::BlockSequenceEntry;
    return emptyScalar(mark);
  }
  if (token->type == TokenType::BlockEnd) {
    state = pop();
    marks.pop_back();
    Event e = make(EventType::SequenceEnd, token->start, token->end);
    scanner.skip();
    return e;
  }
  return fail("did not find expected '-' indicator", within(marks.back(), token->start));
}

Result<Event> Parser::Impl::indentlessSequenceEntry() {
  YAML_PEEK(token);
  if (token->type == TokenType::BlockEntry) {
    Mark mark = token->end;
    scanner.skip();
    YAML_PEEK(after);
    TokenType t = after->type;
    if (t != TokenType::BlockEntry && t != TokenType::Key && t != TokenType::Value &&
        t != TokenType::BlockEnd) {
      push(State::IndentlessSequenceEntry);
      return node(true, false);
    }
    state = State::IndentlessSequenceEntry;
    return emptyScalar(mark);
  }
  state = pop();
  return make(EventType::SequenceEnd, token->start, token->start);
}

Result<Event> Parser::Impl::blockMappingKey(bool first) {
  if (first) {
    YAML_PEEK(startToken);
    marks.push_back(startToken->start);
    scanner.skip();
  }
  YAML_PEEK(token);
  if (token->type == TokenType::Key) {
    Mark mark = token->end;
    scanner.skip();
    YAML_PEEK(after);
    TokenType t = after->type;
    if (t != TokenType::Key && t != TokenType::Value && t != TokenType::BlockEnd) {
      push(State::BlockMappingValue);
      return node(true, true);
    }
    state = State::BlockMappingValue;
    return emptyScalar(mark);
  }
  if (token->type == TokenType::Value) {
    // An entry with an empty key.
    state = State::BlockMappingValue;
    return emptyScalar(token->start);
  }
  if (token->type == TokenType::BlockEnd) {
    state = pop();
    marks.pop_back();
    Event e = make(EventType::MappingEnd, token->start, token->end);
    scanner.skip();
    return e;
  }
  return fail("did not find expected key", within(marks.back(), token->start));
}

Result<Event> Parser::Impl::blockMappingValue() {
  YAML_PEEK(token);
  if (token->type == TokenType::Value) {
    Mark mark = token->end;
    scanner.skip();
    YAML_PEEK(after);
    TokenType t = after->type;
    if (t != TokenType::Key && t != TokenType::Value && t != TokenType::BlockEnd) {
      push(State::BlockMappingKey);
      return node(true, true);
    }
    state = State::BlockMappingKey;
    return emptyScalar(mark);
  }
  state = State::BlockMappingKey;
  return emptyScalar(token->start);
}

Result<Event> Parser::Impl::flowSequenceEntry(bool first) {
  if (first) {
    YAML_PEEK(startToken);
    marks.push_back(startToken->start);
    scanner.skip();
  }
  YAML_PEEK(token);
  if (token->type != TokenType::FlowSequenceEnd) {
    if (!first) {
      if (token->type != TokenType::FlowEntry) {
        return fail("did not find expected ',' or ']'", within(marks.back(), token->start));
      }
      scanner.skip();
      auto r = scanner.peek();
      if (!r) return r.takeError();
      token = *r;
    }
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
      return node(false, false);
    }
  }
  state = pop();
  marks.pop_back();
  Event e = make(EventType::SequenceEnd, token->start, token->end);
  scanner.skip();
  return e;
}

Result<Event> Parser::Impl::flowSequenceEntryMappingKey() {
  YAML_PEEK(token);
  TokenType t = token->type;
  if (t != TokenType::Value && t != TokenType::FlowEntry && t != TokenType::FlowSequenceEnd) {
    push(State::FlowSequenceEntryMappingValue);
    return node(false, false);
  }
  state = State::FlowSequenceEntryMappingValue;
  return emptyScalar(token->start);
}

Result<Event> Parser::Impl::flowSequenceEntryMappingValue() {
  YAML_PEEK(token);
  if (token->type == TokenType::Value) {
    scanner.skip();
    YAML_PEEK(after);
    if (after->type != TokenType::FlowEntry && after->type != TokenType::FlowSequenceEnd) {
      push(State::FlowSequenceEntryMappingEnd);
      return node(false, false);
    }
    state = State::FlowSequenceEntryMappingEnd;
    return emptyScalar(after->start);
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
  if (first) {
    YAML_PEEK(startToken);
    marks.push_back(startToken->start);
    scanner.skip();
  }
  YAML_PEEK(token);
  if (token->type != TokenType::FlowMappingEnd) {
    if (!first) {
      if (token->type != TokenType::FlowEntry) {
        return fail("did not find expected ',' or '}'", within(marks.back(), token->start));
      }
      scanner.skip();
      auto r = scanner.peek();
      if (!r) return r.takeError();
      token = *r;
    }
    if (token->type == TokenType::Key) {
      scanner.skip();
      YAML_PEEK(after);
      TokenType t = after->type;
      if (t != TokenType::Value && t != TokenType::FlowEntry && t != TokenType::FlowMappingEnd) {
        push(State::FlowMappingValue);
        return node(false, false);
      }
      state = State::FlowMappingValue;
      return emptyScalar(after->start);
    }
    if (token->type == TokenType::Value) {
      // An entry with an empty key.
      state = State::FlowMappingValue;
      return emptyScalar(token->start);
    }
    if (token->type != TokenType::FlowMappingEnd) {
      push(State::FlowMappingEmptyValue);
      return node(false, false);
    }
  }
  state = pop();
  marks.pop_back();
  Event e = make(EventType::MappingEnd, token->start, token->end);
  e.flow = true;
  scanner.skip();
  return e;
}

Result<Event> Parser::Impl::flowMappingValue(bool empty) {
  YAML_PEEK(token);
  if (empty) {
    state = State::FlowMappingKey;
    return emptyScalar(token->start);
  }
  if (token->type == TokenType::Value) {
    scanner.skip();
    YAML_PEEK(after);
    if (after->type != TokenType::FlowEntry && after->type != TokenType::FlowMappingEnd) {
      push(State::FlowMappingKey);
      return node(false, false);
    }
    state = State::FlowMappingKey;
    return emptyScalar(after->start);
  }
  state = State::FlowMappingKey;
  return emptyScalar(token->start);
}

}  // namespace launcher::yaml
