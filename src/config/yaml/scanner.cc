#include "config/yaml/scanner.h"

#include <algorithm>
#include <string>

#include "config/yaml/chars.h"
#include "platform/utf.h"

// Scanner steps return false on a problem, which `fail` has recorded.
#define YAML_TRY(expr)         \
  do {                         \
    if (!(expr)) return false; \
  } while (0)

namespace launcher::yaml {

// Room for a typical document's nesting and lookahead from the start.
Scanner::Scanner(std::string_view input) : input_(input), tokens_(kTypicalQueue) {
  indents_.reserve(kTypicalDepth);
  simpleKeys_.reserve(kTypicalDepth);
}

// ---- characters ----------------------------------------------------------

void Scanner::advanceLine() {
  if (at() == '\r' && at(1) == '\n') {
    pos_ += 2;
    mark_.index += 2;
  } else if (const std::size_t length = breakAt()) {
    pos_ += length;
    mark_.index += 1;
  } else {
    return;
  }
  ++mark_.line;
  mark_.column = 0;
}

void Scanner::copyChar(std::string& out) {
  out.append(input_.text(pos_), utf8SequenceLength(at()));
  advance();
}

void Scanner::copyRun(const Run& run, std::string& out) {
  out.append(input_.text(pos_), run.bytes);
  advanceRun(run);
}

bool Scanner::measurePlainRun(Run& run) {
  const bool flow = flowLevel_ > 0;
  const ByteSet& taken = flow ? kPlainFlowRunBytes : kPlainRunBytes;
  // Whether the run goes on over the character `k` bytes ahead, which is
  // decoded with the one after it.
  return extendRun(run, 2, taken, [&](std::size_t k) {
    const unsigned char c = at(k);
    if (c >= 0x80) return breakAt(k) == 0;
    // A ':' ends the run before a blank, a break or the end, and inside a
    // flow also before a flow indicator.
    if (c == ':') return !(blankOrEndAt(k + 1) || (flow && isFlowIndicator(at(k + 1))));
    return taken[c];
  });
}

// Appends a line break: CR LF, CR, LF and NEL become a line feed; the line
// and paragraph separators are kept.
void Scanner::readLine(std::string& out) {
  if (breakAt() == 3) {
    out.append(input_.text(pos_), 3);
  } else {
    out += '\n';
  }
  advanceLine();
}

bool Scanner::atDocumentIndicator() const {
  const unsigned char c = at();
  return mark_.column == 0 && (c == '-' || c == '.') && at(1) == c && at(2) == c && blankOrEndAt(3);
}

// True when only blanks precede the current position on its line. The
// line's characters before it are `mark_.column`, at least as many bytes:
// those bytes are all blanks only when they are the whole line.
bool Scanner::inLineIndentation() const {
  for (std::size_t i = pos_ - mark_.column; i < pos_; ++i) {
    if (!isBlank(input_.byte(i))) return false;
  }
  return true;
}

bool Scanner::atComment() const {
  return at() == '#' && (pos_ == 0 || mark_.column == 0 || isBlank(input_.byte(pos_ - 1)));
}

bool Scanner::contentAt(std::size_t k) const { return !breakOrEndAt(k) && at(k) != '#'; }

bool Scanner::lookPastBlanks(std::size_t from, std::size_t& end) {
  for (end = from;; ++end) {
    YAML_TRY(ensureChars(end + 1));
    if (!isBlank(at(end))) return true;
  }
}

bool Scanner::skipBlanks() {
  for (;;) {
    YAML_TRY(ensureChars(1));
    if (!isBlank(at())) return true;
    advanceAscii(1);
  }
}

bool Scanner::skipToLineEnd() {
  Run line;
  YAML_TRY(extendRun(line, 1, kLineBytes, [&](std::size_t k) { return !breakOrEndAt(k); }));
  advanceRun(line);
  return true;
}

bool Scanner::finishLine(Mark start) {
  YAML_TRY(skipBlanks());
  if (atComment()) YAML_TRY(skipToLineEnd());
  if (!breakOrEndAt()) return fail("did not find expected comment or line break", start);
  return true;
}

bool Scanner::failDepth(Mark context) {
  return fail("exceeded max depth of " + std::to_string(kMaxDepth), context);
}

bool Scanner::fail(std::string_view problem, Mark context) {
  error_ = syntaxError(ProblemGroup::Token, problem, within(context, mark_));
  return false;
}

bool Scanner::decodeFailed() {
  error_ = input_.error();
  return false;
}

// ---- token queue -----------------------------------------------------------

Scanner::TokenQueue::TokenQueue(std::size_t capacity)
    : pool_(capacity), ring_(capacity), mask_(capacity - 1) {
  for (std::size_t k = 0; k < capacity; ++k) ring_[k] = k;
}

void Scanner::TokenQueue::grow() {
  // Twice the room. The live numbers go to the front of the new ring in
  // order, the new slots' numbers after them.
  const std::size_t had = ring_.size();
  pool_.resize(2 * had);
  std::vector<std::size_t> grown(2 * had);
  for (std::size_t k = 0; k < had; ++k) grown[k] = slot(k);
  for (std::size_t k = had; k < 2 * had; ++k) grown[k] = k;
  ring_ = std::move(grown);
  mask_ = 2 * had - 1;
  head_ = 0;
}

Token& Scanner::TokenQueue::emplace(std::size_t pos) {
  if (size_ > mask_) grow();
  // The first free number comes round to `pos`.
  const std::size_t free = slot(size_);
  for (std::size_t k = size_; k > pos; --k) slot(k) = slot(k - 1);
  slot(pos) = free;
  ++size_;
  return cleared(pool_[free]);
}

// Fetches until the queue holds the lookahead and its head can no longer
// become a simple key's KEY position.
inline bool Scanner::fetchMoreTokens() {
  for (;;) {
    bool need = tokens_.empty();
    if (!need && !streamEndProduced_ && tokens_.size() < kLookahead) need = true;
    if (!need) {
      YAML_TRY(dropStaleSimpleKeys());
      // Now the lowest live slot holds the possible key with the smallest
      // token number, if any.
      if (const SimpleKey* key = firstLiveKey()) {
        need = key->possible && key->tokenNumber == tokensParsed_;
      }
    }
    if (!need) return true;
    YAML_TRY(fetchNextToken());
  }
}

Token* Scanner::settleHead() {
  if (error_ || !fetchMoreTokens() || error_) return settleFailed();
  headSettled_ = true;
  return &tokens_.front();
}

Token* Scanner::settleFailed() {
  // Every failing step records its problem; this one would be ours.
  if (!error_) error_ = Error("yaml: internal scanner error");
  return nullptr;
}

void Scanner::skip() {
  if (tokens_.empty()) return;
  if (tokens_.front().type == TokenType::StreamEnd) return;  // stays at the end
  tokens_.popFront();
  ++tokensParsed_;
  headSettled_ = false;
}

namespace {

// Whether a ':' right after a token of this kind is a value indicator even
// without a blank after it, in a flow collection.
bool isJsonNode(TokenType type, ScalarStyle style) {
  return type == TokenType::FlowSequenceEnd || type == TokenType::FlowMappingEnd ||
         (type == TokenType::Scalar &&
          (style == ScalarStyle::SingleQuoted || style == ScalarStyle::DoubleQuoted));
}

}  // namespace

void Scanner::append(Token&& t) {
  lastType_ = t.type;
  lastStyle_ = t.style;
  tokens_.emplaceBack() = std::move(t);
}

Token& Scanner::emit(TokenType type, Mark start, ScalarStyle style) {
  lastType_ = type;
  lastStyle_ = style;
  Token& t = tokens_.emplaceBack();
  t.type = type;
  t.start = start;
  t.end = mark_;
  t.style = style;
  return t;
}

void Scanner::insert(std::size_t tokenNumber, TokenType type, Mark mark) {
  Token& t = tokens_.emplace(tokenNumber - tokensParsed_);
  t.type = type;
  t.start = t.end = mark;
  t.style = ScalarStyle::Plain;
}

bool Scanner::fetchNextToken() {
  YAML_TRY(ensureChars(1));
  if (!streamStartProduced_) return fetchStreamStart();
  YAML_TRY(scanToNextToken());
  YAML_TRY(dropStaleSimpleKeys());
  unrollIndent(static_cast<long>(mark_.column));
  YAML_TRY(ensureChars(4));
  const unsigned char c = at();
  // Most tokens are plain scalars that begin with an ordinary character;
  // '.' could begin "...". A byte beyond ASCII begins a plain scalar
  // unless it begins a line break, which scanToNextToken has passed.
  if (!inClass(c, kIndicatorOrBlank) && c != '.' && breakAt() == 0) return fetchPlainScalar();
  if (pastEnd()) return fetchStreamEnd();
  if (mark_.column == 0 && c == '%') return fetchDirective();
  if (atDocumentIndicator()) {
    return fetchDocumentIndicator(c == '-' ? TokenType::DocumentStart : TokenType::DocumentEnd);
  }
  return fetchIndicated(c);
}

bool Scanner::fetchIndicated(unsigned char c) {
  switch (c) {
    case '[':
      return fetchFlowCollectionStart(TokenType::FlowSequenceStart);
    case '{':
      return fetchFlowCollectionStart(TokenType::FlowMappingStart);
    case ']':
      return fetchFlowCollectionEnd(TokenType::FlowSequenceEnd);
    case '}':
      return fetchFlowCollectionEnd(TokenType::FlowMappingEnd);
    case ',':
      return fetchFlowEntry();
    case '*':
      return fetchAnchor(TokenType::Alias);
    case '&':
      return fetchAnchor(TokenType::Anchor);
    case '!':
      return fetchTag();
    case '\'':
      return fetchFlowScalar(true);
    case '"':
      return fetchFlowScalar(false);
    default:
      break;
  }
  // A character after '-', '?' or ':' that lets a plain scalar begin.
  const bool nextSafe = !blankOrEndAt(1) && !(flowLevel_ > 0 && isFlowIndicator(at(1)));
  if (c == '-' && blankOrEndAt(1)) return fetchBlockEntry();
  if (c == '?' && (blankOrEndAt(1) || (flowLevel_ > 0 && !nextSafe))) return fetchKey();
  if (c == ':' && (!nextSafe || (flowLevel_ > 0 && isJsonNode(lastType_, lastStyle_)))) {
    return fetchValue();
  }
  if ((c == '|' || c == '>') && flowLevel_ == 0) return fetchBlockScalar(c == '|');
  const bool indicator = inClass(c, kIndicatorOrBlank) || breakAt() != 0;
  if (!indicator || ((c == '-' || c == '?' || c == ':') && nextSafe)) return fetchPlainScalar();
  return fail("found character that cannot start any token", mark_);
}

// Skips blanks, comments and line breaks up to the next token. A tab is
// skipped except where it would stand in a block line's indentation before
// content; there it is left to be reported.
bool Scanner::scanToNextToken() {
  for (;;) {
    YAML_TRY(ensureChars(1));
    // A byte-order mark at the start of a line is no content.
    if (mark_.column == 0 && at() == 0xEF && at(1) == 0xBB && at(2) == 0xBF) advance();
    YAML_TRY(skipSpacing());
    if (atComment()) YAML_TRY(skipToLineEnd());
    YAML_TRY(ensureChars(2));
    if (breakAt() == 0) return true;
    advanceLine();
    if (flowLevel_ == 0) simpleKeyAllowed_ = true;
  }
}

// The spaces and tabs before the next token on this line; stops before a
// tab that stands in a block line's indentation before content.
bool Scanner::skipSpacing() {
  int indentation = -1;  // whether the blanks here begin the line; -1: not known yet
  for (;;) {
    YAML_TRY(ensureChars(1));
    const unsigned char c = at();
    if (c == ' ') {
      advanceAscii(1);
      continue;
    }
    if (c != '\t') return true;
    if (flowLevel_ == 0 && simpleKeyAllowed_) {
      if (indentation < 0) indentation = inLineIndentation() ? 1 : 0;
      if (indentation == 1) {
        // Indentation: a tab is allowed only on a line that holds nothing else.
        std::size_t k = 0;
        YAML_TRY(lookPastBlanks(0, k));
        if (contentAt(k)) return true;
        advanceAscii(k);
        continue;
      }
    }
    if (flowLevel_ == 0) lastTab_ = mark_;
    advanceAscii(1);
  }
}

// ---- simple keys and indentation ---------------------------------------------

// A possible simple key is ruled out once the scanner has left its line or
// gone too far; a key that had to be one is then an error. Possible keys lie
// on the slot stack in the order of the text, so the stale ones are the
// lowest; slots below `firstLive_` hold no possible key.
bool Scanner::dropStaleSimpleKeys() {
  // The slots are those of the flow levels 0 to flowLevel_.
  while (firstLive_ <= flowLevel_) {
    SimpleKey& key = simpleKeys_[firstLive_];
    if (key.possible) {
      if (!isStale(key)) break;
      if (key.required) return fail("could not find expected ':'", key.mark);
      key.possible = false;
    }
    ++firstLive_;
  }
  return true;
}

bool Scanner::saveSimpleKey() {
  bool required = flowLevel_ == 0 && indent_ == static_cast<long>(mark_.column);
  if (simpleKeyAllowed_) {
    // The key this one replaces must not have been required.
    SimpleKey& key = simpleKeys_.back();
    if (key.possible && key.required) return fail("could not find expected ':'", key.mark);
    key.possible = true;
    key.required = required;
    key.tokenNumber = tokensParsed_ + tokens_.size();
    key.mark = mark_;
    firstLive_ = std::min(firstLive_, flowLevel_);  // the slot of this flow level
  }
  return true;
}

bool Scanner::removeSimpleKey() {
  SimpleKey& key = simpleKeys_.back();
  if (key.possible && key.required) return fail("could not find expected ':'", key.mark);
  key.possible = false;
  return true;
}

bool Scanner::increaseFlowLevel() {
  Mark last = simpleKeys_.back().mark;
  SimpleKey slot;
  slot.mark = mark_;
  simpleKeys_.push_back(slot);
  if (++flowLevel_ > kMaxDepth) {
    return failDepth(last);
  }
  return true;
}

void Scanner::decreaseFlowLevel() {
  if (flowLevel_ == 0) return;
  --flowLevel_;
  simpleKeys_.pop_back();
  firstLive_ = std::min(firstLive_, simpleKeys_.size());
}

// Opens the block collection that rollIndent found; the start token goes
// at `number` when given (in front of a simple key), else at the end of
// the queue.
bool Scanner::openBlock(long column, std::optional<std::size_t> number, TokenType type, Mark mark) {
  if (lastTab_ && lastTab_->line == mark.line && static_cast<long>(lastTab_->column) < column) {
    // A tab between an indicator and a nested block collection would make
    // the collection's indentation ambiguous.
    return fail("found a tab character that violates indentation", mark);
  }
  indents_.push_back(indent_);
  indent_ = column;
  if (indents_.size() > kMaxDepth) {
    return failDepth(simpleKeys_.back().mark);
  }
  if (number) {
    insert(*number, type, mark);
  } else {
    Token& t = emit(type, mark);
    t.end = mark;
  }
  return true;
}

void Scanner::closeBlocks(long column) {
  while (indent_ > column) {
    emit(TokenType::BlockEnd, mark_);
    indent_ = indents_.back();
    indents_.pop_back();
  }
}

// ---- fetchers ------------------------------------------------------------------

bool Scanner::emitIndicator(TokenType type) {
  Mark start = mark_;
  advance();
  emit(type, start);
  return true;
}

bool Scanner::leaveBlockContext() {
  unrollIndent(-1);
  YAML_TRY(removeSimpleKey());
  simpleKeyAllowed_ = false;
  return true;
}

bool Scanner::openBlockHere(TokenType type, std::string_view notAllowed) {
  if (flowLevel_ > 0) return true;
  if (!simpleKeyAllowed_) return fail(notAllowed, mark_);
  return rollIndent(static_cast<long>(mark_.column), std::nullopt, type, mark_);
}

bool Scanner::fetchStreamStart() {
  indent_ = -1;
  simpleKeys_.push_back(SimpleKey{});
  simpleKeyAllowed_ = true;
  streamStartProduced_ = true;
  emit(TokenType::StreamStart, mark_);
  return true;
}

bool Scanner::fetchStreamEnd() {
  // The end counts as the start of a line of its own.
  if (mark_.column != 0) {
    mark_.column = 0;
    ++mark_.line;
  }
  YAML_TRY(leaveBlockContext());
  streamEndProduced_ = true;
  emit(TokenType::StreamEnd, mark_);
  return true;
}

bool Scanner::fetchDirective() {
  YAML_TRY(leaveBlockContext());
  return scanDirective();
}

bool Scanner::fetchDocumentIndicator(TokenType type) {
  YAML_TRY(leaveBlockContext());
  Mark start = mark_;
  advance();
  advance();
  advance();
  Token& t = emit(type, start);
  if (type == TokenType::DocumentEnd) {
    // Only a comment may follow "..." on its line; the parser needs to know
    // without scanning the next token.
    std::size_t k = 0;
    YAML_TRY(lookPastBlanks(0, k));
    t.contentFollows = contentAt(k);
  }
  return true;
}

bool Scanner::fetchFlowCollectionStart(TokenType type) {
  YAML_TRY(saveSimpleKey());
  YAML_TRY(increaseFlowLevel());
  simpleKeyAllowed_ = true;
  return emitIndicator(type);
}

bool Scanner::fetchFlowCollectionEnd(TokenType type) {
  YAML_TRY(removeSimpleKey());
  decreaseFlowLevel();
  simpleKeyAllowed_ = false;
  return emitIndicator(type);
}

bool Scanner::fetchFlowEntry() {
  YAML_TRY(removeSimpleKey());
  simpleKeyAllowed_ = true;
  return emitIndicator(TokenType::FlowEntry);
}

bool Scanner::fetchBlockEntry() {
  YAML_TRY(openBlockHere(TokenType::BlockSequenceStart,
                         "block sequence entries are not allowed in this context"));
  YAML_TRY(removeSimpleKey());
  simpleKeyAllowed_ = true;
  return emitIndicator(TokenType::BlockEntry);
}

bool Scanner::fetchKey() {
  YAML_TRY(
      openBlockHere(TokenType::BlockMappingStart, "mapping keys are not allowed in this context"));
  YAML_TRY(removeSimpleKey());
  simpleKeyAllowed_ = flowLevel_ == 0;
  return emitIndicator(TokenType::Key);
}

bool Scanner::fetchValue() {
  SimpleKey& key = simpleKeys_.back();
  if (key.possible) {
    // The held-back token was a key after all.
    insert(key.tokenNumber, TokenType::Key, key.mark);
    YAML_TRY(rollIndent(static_cast<long>(key.mark.column), key.tokenNumber,
                        TokenType::BlockMappingStart, key.mark));
    key.possible = false;
    simpleKeyAllowed_ = false;
  } else {
    YAML_TRY(openBlockHere(TokenType::BlockMappingStart,
                           "mapping values are not allowed in this context"));
    simpleKeyAllowed_ = flowLevel_ == 0;
  }
  return emitIndicator(TokenType::Value);
}

bool Scanner::fetchAnchor(TokenType type) {
  YAML_TRY(saveSimpleKey());
  simpleKeyAllowed_ = false;
  Mark start = mark_;
  advance();
  Run run;
  YAML_TRY(extendRun(run, 1, kNameBytes, [&](std::size_t k) {
    return at(k) >= 0x80 ? breakAt(k) == 0 : kNameBytes[at(k)];
  }));
  if (run.chars == 0) return fail("did not find expected alphabetic or numeric character", start);
  std::string name;
  copyRun(run, name);
  emit(type, start).value = std::move(name);
  return true;
}

bool Scanner::fetchTag() {
  YAML_TRY(saveSimpleKey());
  simpleKeyAllowed_ = false;
  Mark start = mark_;
  std::string handle;
  std::string suffix;
  YAML_TRY(ensureChars(2));
  if (at(1) == '<') {
    // Verbatim: !<uri>
    advance();
    advance();
    YAML_TRY(scanTagUri(true, false, "", start, suffix));
    YAML_TRY(ensureChars(1));
    if (at() != '>') return fail("did not find the expected '>'", start);
    advance();
  } else {
    YAML_TRY(scanTagHandle(false, start, handle));
    if (handle.size() > 1 && handle.back() == '!') {
      // "!!x" or "!name!x"
      YAML_TRY(scanTagUri(false, false, "", start, suffix));
    } else {
      // "!x": the primary handle with a suffix; a lone "!" is non-specific.
      if (handle.size() > 1 || !blankOrEndAt()) {
        YAML_TRY(scanTagUri(false, false, std::string_view(handle).substr(1), start, suffix));
      }
      handle = "!";
      if (suffix.empty()) {
        handle.clear();
        suffix = "!";
      }
    }
  }
  YAML_TRY(ensureChars(1));
  if (!blankOrEndAt() && !(flowLevel_ > 0 && at() == ',')) {
    return fail("did not find expected whitespace or line break", start);
  }
  Token& t = emit(TokenType::Tag, start);
  t.value = std::move(handle);
  t.suffix = std::move(suffix);
  return true;
}

bool Scanner::fetchBlockScalar(bool literal) {
  YAML_TRY(removeSimpleKey());
  simpleKeyAllowed_ = true;
  return scanBlockScalar(literal);
}

bool Scanner::fetchFlowScalar(bool single) {
  YAML_TRY(saveSimpleKey());
  simpleKeyAllowed_ = false;
  return scanFlowScalar(single);
}

bool Scanner::fetchPlainScalar() {
  YAML_TRY(saveSimpleKey());
  simpleKeyAllowed_ = false;
  return scanPlainScalar();
}

// ---- directives and tags -------------------------------------------------------

bool Scanner::scanDirective() {
  Mark start = mark_;
  advance();
  std::string name;
  for (;;) {
    YAML_TRY(ensureChars(1));
    if (!isWord(at())) break;
    copyChar(name);
  }
  if (name.empty()) return fail("could not find expected directive name", start);
  if (!blankOrEndAt()) return fail("found unexpected non-alphabetical character", start);
  Token t;
  if (name == "YAML") {
    YAML_TRY(skipBlanks());
    t.type = TokenType::VersionDirective;
    YAML_TRY(scanVersionNumber(start, t.major));
    if (at() != '.') return fail("did not find expected digit or '.' character", start);
    advance();
    YAML_TRY(scanVersionNumber(start, t.minor));
  } else if (name == "TAG") {
    YAML_TRY(skipBlanks());
    t.type = TokenType::TagDirective;
    YAML_TRY(scanTagHandle(true, start, t.value));
    YAML_TRY(ensureChars(1));
    if (!isBlank(at())) return fail("did not find expected whitespace", start);
    YAML_TRY(skipBlanks());
    YAML_TRY(scanTagUri(false, true, "", start, t.suffix));
    YAML_TRY(ensureChars(1));
    if (!blankOrEndAt()) return fail("did not find expected whitespace or line break", start);
  } else {
    return fail("found unknown directive name", start);
  }
  t.start = start;
  t.end = mark_;
  YAML_TRY(finishLine(start));
  append(std::move(t));
  return true;
}

bool Scanner::scanVersionNumber(Mark start, int& number) {
  number = 0;
  std::size_t length = 0;
  for (;;) {
    YAML_TRY(ensureChars(1));
    if (!isDigit(at())) break;
    if (++length > 9) return fail("found extremely long version number", start);
    number = number * 10 + (at() - '0');
    advance();
  }
  if (length == 0) return fail("did not find expected version number", start);
  return true;
}

// "!", "!!" or "!name!". Outside a directive a handle may also be the start
// of a "!suffix" tag, whose letters it then holds after the "!".
bool Scanner::scanTagHandle(bool directive, Mark start, std::string& handle) {
  YAML_TRY(ensureChars(1));
  if (at() != '!') return fail("did not find expected '!'", start);
  handle = "!";
  advance();
  for (;;) {
    YAML_TRY(ensureChars(1));
    if (!isWord(at())) break;
    copyChar(handle);
  }
  if (at() == '!') {
    copyChar(handle);
  } else if (directive && handle != "!") {
    return fail("did not find expected '!'", start);
  }
  return true;
}

// The characters of a tag URI; "%xx" escapes are decoded. A shorthand's
// suffix stops at flow indicators and '!'.
bool Scanner::scanTagUri(bool verbatim, bool directive, std::string_view head, Mark start,
                         std::string& uri) {
  uri.assign(head);
  for (;;) {
    YAML_TRY(ensureChars(1));
    const unsigned char c = at();
    bool accepted = inClass(c, kUri);
    if (!verbatim && !directive && (isFlowIndicator(c) || c == '!')) accepted = false;
    if (verbatim && c == '>') accepted = false;
    if (!accepted) break;
    if (c == '%') {
      YAML_TRY(scanUriEscapes(start, uri));
    } else {
      copyChar(uri);
    }
  }
  if (uri.empty()) return fail("did not find expected tag URI", start);
  return true;
}

// One UTF-8 character written as "%xx" escapes. Only the bytes' roles are
// checked (a lead byte first, then continuation bytes up to the length it
// announces); a complete sequence is kept as written.
bool Scanner::scanUriEscapes(Mark start, std::string& out) {
  std::string octets;
  for (;;) {
    YAML_TRY(ensureChars(3));
    if (at() != '%' || !isHex(at(1)) || !isHex(at(2))) {
      return fail("did not find URI escaped octet", start);
    }
    octets += static_cast<char>(hexValue(at(1)) << 4 | hexValue(at(2)));
    Utf8Problem problem = decodeUtf8(octets, 0).problem;
    if (problem == Utf8Problem::InvalidLead) {
      return fail("found an incorrect leading UTF-8 octet", start);
    }
    if (problem == Utf8Problem::InvalidTrailing) {
      return fail("found an incorrect trailing UTF-8 octet", start);
    }
    advance();
    advance();
    advance();
    if (problem != Utf8Problem::Incomplete) break;
  }
  out += octets;
  return true;
}

// ---- scalars -------------------------------------------------------------------

// Reads the blanks and line breaks between two parts of a flow or plain
// scalar into `gap`. With `tabIndent` >= 0, a tab in a continuation line's
// indentation left of that column is an error.
bool Scanner::scanGap(Gap& gap, long tabIndent, Mark start) {
  std::size_t blankLine = static_cast<std::size_t>(-1);  // a line known to hold only blanks
  for (;;) {
    YAML_TRY(ensureChars(2));
    const unsigned char c = at();
    if (isBlank(c)) {
      if (gap.broken && c == '\t' && static_cast<long>(mark_.column) < tabIndent &&
          mark_.line != blankLine) {
        // Only a line with content has an indentation to violate; a
        // comment after the blanks ends the scalar instead.
        std::size_t k = 0;
        YAML_TRY(lookPastBlanks(1, k));
        if (contentAt(k)) return fail("found a tab character that violates indentation", start);
        blankLine = mark_.line;
      }
      if (!gap.broken && gap.blanks++ == 0) gap.blanksFrom = pos_;
      advanceAscii(1);
    } else if (breakAt() != 0) {
      if (!gap.broken) {
        gap.blanks = 0;
        readLine(gap.firstBreak);
        gap.broken = true;
      } else {
        readLine(gap.trailingBreaks);
      }
    } else {
      return true;
    }
  }
}

// Appends the gap before the next part of the text: blanks as they are,
// line breaks folded.
void Scanner::flushGap(Gap& gap, std::string& text) {
  if (gap.broken) {
    if (gap.firstBreak == "\n" && gap.trailingBreaks.empty()) {
      text += ' ';
    } else if (gap.firstBreak == "\n") {
      text += gap.trailingBreaks;
    } else {
      text += gap.firstBreak;
      text += gap.trailingBreaks;
    }
    gap.firstBreak.clear();
    gap.trailingBreaks.clear();
    gap.broken = false;
  } else {
    // The blanks are still in the decoded text, one byte each.
    text.append(input_.text(gap.blanksFrom), gap.blanks);
  }
  gap.blanks = 0;
}

bool Scanner::scanBlockScalarBreaks(long& indent, std::string& breaks, Mark start, Mark& end) {
  // With `indent` < 0 the indentation is not known yet: it becomes that of
  // the first line with content, but at least one more than the parent's.
  long minimum = indent_ + 1;
  long maxIndent = 0;
  end = mark_;
  for (;;) {
    // False only on the header's line, when the input ends on it.
    const bool lineOfScalar = mark_.column == 0;
    for (;;) {
      YAML_TRY(ensureChars(1));
      if (!((indent < 0 || static_cast<long>(mark_.column) < indent) && at() == ' ')) break;
      advance();
    }
    long column = static_cast<long>(mark_.column);
    maxIndent = std::max(maxIndent, column);
    if (at() == '\t') {
      if (indent >= 0 && column < indent) {
        return fail("found a tab character where an indentation space is expected", start);
      }
      if (indent < 0) {
        // A tab after the indentation is content.
        if (column < minimum) {
          return fail("found a tab character where an indentation space is expected", start);
        }
        indent = column;
      }
    }
    if (breakAt() == 0) {
      if (lineOfScalar && column > 0 && pastEnd()) {
        // A last line of spaces that the input ends has its line break as
        // much as one that ends with a break.
        breaks += '\n';
        end = mark_;
      }
      break;
    }
    YAML_TRY(ensureChars(2));
    readLine(breaks);
    end = mark_;
  }
  if (indent < 0) indent = std::max(maxIndent, minimum);
  return true;
}

// The indicators after '|' or '>', chomping and indentation in either
// order, and the rest of the header's line with its line break.
bool Scanner::scanBlockScalarHeader(Mark start, Chomping& chomping, long& increment) {
  auto chompingIndicator = [&] {
    if (at() != '+' && at() != '-') return false;
    chomping = at() == '+' ? Chomping::Keep : Chomping::Strip;
    advance();
    return true;
  };
  auto indentationIndicator = [&] {
    if (!isDigit(at())) return true;
    if (at() == '0') return fail("found an indentation indicator equal to 0", start);
    increment = at() - '0';
    advance();
    return true;
  };
  YAML_TRY(ensureChars(1));
  const bool chompingFirst = chompingIndicator();
  YAML_TRY(ensureChars(1));
  YAML_TRY(indentationIndicator());
  if (!chompingFirst) {
    YAML_TRY(ensureChars(1));
    chompingIndicator();
  }
  YAML_TRY(finishLine(start));
  if (breakAt() != 0) {
    YAML_TRY(ensureChars(2));
    advanceLine();
  }
  return true;
}

void Scanner::BlockText::beginLine(bool folded, bool blankFirst) {
  if (folded && !leadingBreak.empty() && leadingBreak[0] == '\n' && !leadingBlank && !blankFirst) {
    // Folding: a single break between two text lines becomes a blank.
    if (trailingBreaks.empty()) text += ' ';
  } else {
    text += leadingBreak;
  }
  leadingBreak.clear();
  text += trailingBreaks;
  trailingBreaks.clear();
  leadingBlank = blankFirst;
}

std::string Scanner::BlockText::finish(Chomping chomping) {
  if (chomping != Chomping::Strip) text += leadingBreak;
  if (chomping == Chomping::Keep) text += trailingBreaks;
  return std::move(text);
}

bool Scanner::scanBlockScalar(bool literal) {
  Mark start = mark_;
  advance();
  Chomping chomping = Chomping::Clip;
  long increment = 0;
  YAML_TRY(scanBlockScalarHeader(start, chomping, increment));
  long indent = -1;  // without an indentation indicator the first line with content decides
  if (increment != 0) indent = indent_ >= 0 ? indent_ + increment : increment;
  Mark end = mark_;
  BlockText body;
  YAML_TRY(scanBlockScalarBreaks(indent, body.trailingBreaks, start, end));
  for (;;) {
    YAML_TRY(ensureChars(4));
    if (static_cast<long>(mark_.column) != indent || pastEnd() || atDocumentIndicator()) {
      break;
    }
    body.beginLine(!literal, isBlank(at()));
    Run line;
    YAML_TRY(extendRun(line, 1, kLineBytes, [&](std::size_t k) { return !breakOrEndAt(k); }));
    copyRun(line, body.text);
    end = mark_;
    if (pastEnd()) {
      // The last line ends with the input.
      body.leadingBreak = "\n";
      break;
    }
    YAML_TRY(ensureChars(2));
    readLine(body.leadingBreak);
    YAML_TRY(scanBlockScalarBreaks(indent, body.trailingBreaks, start, end));
  }
  Token& t = emit(TokenType::Scalar, start, literal ? ScalarStyle::Literal : ScalarStyle::Folded);
  t.end = end;
  t.value = body.finish(chomping);
  return true;
}

bool Scanner::scanFlowScalar(bool single) {
  Mark start = mark_;
  Token& token = emit(TokenType::Scalar, start,
                      single ? ScalarStyle::SingleQuoted : ScalarStyle::DoubleQuoted);
  std::string& text = token.value;
  const unsigned char quote = single ? '\'' : '"';
  advance();
  Gap gap;
  for (;;) {
    YAML_TRY(ensureChars(4));
    if (atDocumentIndicator()) return fail("found unexpected document indicator", start);
    if (pastEnd()) return fail("found unexpected end of stream", start);
    YAML_TRY(scanQuotedPart(single, start, gap, text));
    YAML_TRY(ensureChars(1));
    if (at() == quote) break;
    // Blanks and breaks between the parts of the text.
    YAML_TRY(scanGap(gap, -1, start));
    flushGap(gap, text);
  }
  advance();
  token.end = mark_;
  return true;
}

bool Scanner::scanQuotedPart(bool single, Mark start, Gap& gap, std::string& text) {
  const unsigned char quote = single ? '\'' : '"';
  while (!blankOrEndAt()) {
    const unsigned char c = at();
    if (single && c == '\'' && at(1) == '\'') {
      text += '\'';
      advanceAscii(2);
    } else if (c == quote) {
      return true;
    } else if (!single && c == '\\' && breakAt(1) != 0) {
      // An escaped line break joins the lines without a blank.
      advanceAscii(1);
      YAML_TRY(ensureChars(2));
      advanceLine();
      gap.broken = true;
      return true;
    } else if (!single && c == '\\') {
      YAML_TRY(scanEscape(start, text));
    } else {
      // This character and the ordinary ones after it; each is looked at
      // with four characters decoded from it on, as after an escape.
      Run run;
      run.extend(c);
      // Neither a blank, a line break, the end, a quote nor a backslash.
      YAML_TRY(extendRun(run, 4, kQuotedRunBytes, [&](std::size_t k) {
        return at(k) >= 0x80 ? breakAt(k) == 0 : kQuotedRunBytes[at(k)];
      }));
      copyRun(run, text);
    }
    YAML_TRY(ensureChars(4));
  }
  return true;
}

namespace {

// The escapes of double-quoted scalars: the character after the backslash,
// and the character it stands for or the number of hexadecimal digits of
// its code that follow.
struct Escape {
  char name;
  char32_t code;
  std::size_t digits;
};
constexpr Escape kEscapes[] = {
    {'0', 0, 0},    {'a', 7, 0},      {'b', 8, 0},      {'t', 9, 0},     {'\t', 9, 0},
    {'n', 10, 0},   {'v', 11, 0},     {'f', 12, 0},     {'r', 13, 0},    {'e', 27, 0},
    {' ', ' ', 0},  {'"', '"', 0},    {'\'', '\'', 0},  {'\\', '\\', 0}, {'N', 0x85, 0},
    {'_', 0xA0, 0}, {'L', 0x2028, 0}, {'P', 0x2029, 0}, {'x', 0, 2},     {'u', 0, 4},
    {'U', 0, 8},
};

const Escape* findEscape(unsigned char name) {
  for (const Escape& e : kEscapes) {
    if (static_cast<unsigned char>(e.name) == name) return &e;
  }
  return nullptr;
}

}  // namespace

bool Scanner::scanEscape(Mark start, std::string& text) {
  const Escape* escape = findEscape(at(1));
  if (!escape) return fail("found unknown escape character", start);
  advanceAscii(2);
  char32_t code = escape->code;
  if (escape->digits > 0) {
    YAML_TRY(ensureChars(escape->digits));
    for (std::size_t k = 0; k < escape->digits; ++k) {
      if (!isHex(at(k))) return fail("did not find expected hexdecimal number", start);
      code = (code << 4) | static_cast<char32_t>(hexValue(at(k)));
    }
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      return fail("found invalid Unicode character escape code", start);
    }
    advanceAscii(escape->digits);
  }
  appendUtf8(text, code);
  return true;
}

bool Scanner::scanPlainScalar() {
  const Mark start = mark_;
  Mark end = mark_;
  const long indent = indent_ + 1;
  // The text goes straight into the token: nothing else is queued while
  // the scalar is read.
  Token& token = emit(TokenType::Scalar, start);
  std::string& text = token.value;
  Gap gap;
  // The runs of the current line and the blanks between them are the text
  // as written: the bytes from `lineFrom` to `lineEnd`, appended at a line
  // break and at the end.
  std::size_t lineFrom = pos_;
  std::size_t lineEnd = pos_;
  for (;;) {
    YAML_TRY(ensureChars(4));
    if (atDocumentIndicator() || at() == '#') break;
    Run run;
    YAML_TRY(measurePlainRun(run));
    if (run.chars > 0) {
      if (gap.broken) {
        text.append(input_.text(lineFrom), lineEnd - lineFrom);
        flushGap(gap, text);
        lineFrom = pos_;
      }
      gap.blanks = 0;
      advanceRun(run);
      lineEnd = pos_;
      end = mark_;
    }
    if (!isBlank(at()) && breakAt() == 0) break;
    YAML_TRY(scanGap(gap, indent, start));
    if (flowLevel_ == 0 && static_cast<long>(mark_.column) < indent) break;
  }
  text.append(input_.text(lineFrom), lineEnd - lineFrom);
  token.end = end;
  // A scalar that ended at a line break leaves the next line free for a key.
  if (gap.broken) simpleKeyAllowed_ = true;
  return true;
}

}  // namespace launcher::yaml
