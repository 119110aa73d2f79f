#include "config/yaml/scanner.h"

#include <algorithm>
#include <array>
#include <string>

#include "config/yaml/chars.h"
#include "platform/utf.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  if (ch() == '\r' && ch(1) == '\n') {
    mark_.index += 2;
  } else if (isBreak(ch())) {
    mark_.index += 1;
  } else {
    return;
  }
  ++mark_.line;
  mark_.column = 0;
}

void Scanner::readChar(std::string& out) {
  appendUtf8(out, ch());
  advance();
}

void Scanner::readChars(std::size_t n, std::string& out) {
  if (const char* bytes = input_.asciiBytes(mark_.index, n)) {
    out.append(bytes, n);
    mark_.index += n;
    mark_.column += n;
    return;
  }
  const char32_t* p = input_.data(mark_.index);
  const std::size_t at = out.size();
  out.resize(at + n);
  char* dst = out.data() + at;
  for (std::size_t k = 0; k < n; ++k) {
    if (p[k] >= 0x80) {
      // Not ASCII: the rest one character at a time.
      out.resize(at + k);
      for (; k < n; ++k) appendUtf8(out, p[k]);
      break;
    }
    dst[k] = static_cast<char>(p[k]);
  }
  mark_.index += n;
  mark_.column += n;
}

namespace {

// ASCII characters that end a plain scalar's run wherever they stand, those
// that end it inside a flow collection, and the ':' that may end it.
enum : unsigned char { kEndsRun = 1, kEndsFlowRun = 2, kColon = 4 };

constexpr std::array<unsigned char, 128> kPlainClass = [] {
  std::array<unsigned char, 128> t{};
  for (char c : {'\0', ' ', '\t', '\r', '\n'}) t[static_cast<unsigned char>(c)] = kEndsRun;
  for (char c : {',', '[', ']', '{', '}'}) t[static_cast<unsigned char>(c)] = kEndsFlowRun;
  t[':'] = kColon;
  return t;
}();

// Whether the plain scalar's run goes on over `c`, followed by `next`.
[[gnu::always_inline]] inline bool plainContinues(char32_t c, char32_t next, bool flow) {
  if (c < 0x80) {
    unsigned char cls = kPlainClass[c];
    if (cls & (flow ? kEndsRun | kEndsFlowRun : kEndsRun)) return false;
    if (!(cls & kColon)) return true;
  } else if (isBlankOrEnd(c)) {
    return false;
  } else {
    return true;
  }
  // A ':' ends the run before a blank, a break or the end, and inside a flow
  // also before a flow indicator.
  return !(isBlankOrEnd(next) || (flow && isFlowIndicator(next)));
}

// Whether a quoted scalar takes `c` as it is, in either style: neither a
// blank, a break, the end, a quote nor a backslash.
bool quotedOrdinary(char32_t c) {
  if (c >= 0x80) return !isBreak(c);
  return c > ' ' && c != '\'' && c != '"' && c != '\\';
}

}  // namespace

// The ASCII characters that cannot begin a plain scalar by themselves: the
// indicators, blanks, line breaks and the end.
constexpr std::array<bool, 128> kIndicatorOrBlank = [] {
  std::array<bool, 128> t{};
  for (char c : std::string_view("-?:,[]{}#&*!|>'\"%@` \t\r\n")) {
    t[static_cast<unsigned char>(c)] = true;
  }
  t[0] = true;
  return t;
}();

// The number of the `size` bytes from `bytes` on, all ASCII, before the
// first line break.
std::size_t lineBytes(const char* bytes, std::size_t size) {
  std::size_t n = 0;
#if defined(__SSE2__)
  while (n + 16 <= size) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
    const __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n')),
                                      _mm_cmpeq_epi8(x, _mm_set1_epi8('\r')));
    if (const int mask = _mm_movemask_epi8(stop)) return n + __builtin_ctz(mask);
    n += 16;
  }
#endif
  while (n < size && bytes[n] != '\n' && bytes[n] != '\r') ++n;
  return n;
}

// The number of the `size` bytes from `bytes` on, all ASCII, before the
// first one that ends a plain scalar's run or may end it: a blank, a line
// break, ':' and, inside a flow, a flow indicator.
std::size_t plainBytes(const char* bytes, std::size_t size, bool flow) {
  std::size_t n = 0;
#if defined(__SSE2__)
  while (n + 16 <= size) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
    __m128i stop =
        _mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(0x21)), _mm_cmpeq_epi8(x, _mm_set1_epi8(':')));
    if (flow) {
      for (char c : {',', '[', ']', '{', '}'}) {
        stop = _mm_or_si128(stop, _mm_cmpeq_epi8(x, _mm_set1_epi8(c)));
      }
    }
    if (const int mask = _mm_movemask_epi8(stop)) return n + __builtin_ctz(mask);
    n += 16;
  }
#endif
  const unsigned char stops = flow ? kEndsRun | kEndsFlowRun | kColon : kEndsRun | kColon;
  while (n < size && !(kPlainClass[static_cast<unsigned char>(bytes[n])] & stops)) ++n;
  return n;
}

bool Scanner::measurePlainRun(std::size_t& length) {
  const bool flow = flowLevel_ > 0;
  std::size_t n = length;
  for (;;) {
    YAML_TRY(cache(n + 2));
    // Without the checks while both characters are decoded already; past
    // them, each step asks for its characters again.
    const char32_t* p = input_.data(mark_.index);
    const std::size_t decoded = input_.decodedEnd() - mark_.index;
    if (n + 2 <= decoded) {
      while (n + 2 <= decoded && plainContinues(p[n], p[n + 1], flow)) ++n;
      if (n + 2 <= decoded) break;
      continue;
    }
    // The input ends within these two characters.
    if (!plainContinues(ch(n), ch(n + 1), flow)) break;
    ++n;
  }
  length = n;
  return true;
}

// Appends a line break: CR LF, CR, LF and NEL become a line feed; the line
// and paragraph separators are kept.
void Scanner::readLine(std::string& out) {
  char32_t c = ch();
  if (c == 0x2028 || c == 0x2029) {
    appendUtf8(out, c);
  } else {
    out += '\n';
  }
  advanceLine();
}

// At the start of a line: "---" or "...", followed by a blank or break.
// Needs four cached characters.
bool Scanner::documentIndicatorAtLineStart() const {
  char32_t c = ch();
  return (c == '-' || c == '.') && ch(1) == c && ch(2) == c && isBlankOrEnd(ch(3));
}

// True when only blanks precede the current position on its line.
bool Scanner::inLineIndentation() const {
  for (std::size_t i = mark_.index - mark_.column; i < mark_.index; ++i) {
    if (!isBlank(input_.at(i))) return false;
  }
  return true;
}

// Whether a '#' here begins a comment: at the start of the input or of a
// line, or after a blank.
bool Scanner::commentCanStart() const {
  return mark_.index == 0 || mark_.column == 0 || isBlank(input_.at(mark_.index - 1));
}

bool Scanner::contentAt(std::size_t k) const { return !isBreakOrEnd(ch(k)) && ch(k) != '#'; }

bool Scanner::lookPastBlanks(std::size_t from, std::size_t& end) {
  for (end = from;; ++end) {
    YAML_TRY(cache(end + 1));
    if (!isBlank(ch(end))) return true;
  }
}

bool Scanner::skipBlanks() {
  for (;;) {
    YAML_TRY(cache(1));
    if (!isBlank(ch())) return true;
    advance();
  }
}

bool Scanner::skipToLineEnd() {
  for (;;) {
    YAML_TRY(cache(1));
    if (isBreakOrEnd(ch())) return true;
    // The characters decoded already, without calls; none of them is 0.
    const char32_t* p = input_.data(mark_.index);
    const std::size_t n = input_.decodedEnd() - mark_.index;
    std::size_t k = 1;
    if (const char* bytes = input_.asciiBytes(mark_.index, n)) {
      k += lineBytes(bytes + 1, n - 1);
    } else {
      while (k < n && ((p[k] > '\r' && p[k] < 0x80) || !isBreak(p[k]))) ++k;
    }
    mark_.index += k;
    mark_.column += k;
  }
}

bool Scanner::finishLine(Mark start) {
  YAML_TRY(skipBlanks());
  if (atComment()) YAML_TRY(skipToLineEnd());
  if (!isBreakOrEnd(ch())) return fail("did not find expected comment or line break", start);
  return true;
}

bool Scanner::failDepth(Mark context) {
  return fail("exceeded max depth of " + std::to_string(kMaxDepth), context);
}

bool Scanner::fail(std::string_view problem, Mark context) {
  error_ = syntaxError(ProblemGroup::Token, problem, within(context, mark_));
  return false;
}

bool Scanner::decodeMore(std::size_t n) {
  if (input_.ensure(mark_.index + n)) return true;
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
      YAML_TRY(staleSimpleKeys());
      // After the stale check the lowest live slot holds the possible key
      // with the smallest token number, if any.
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

// Whether a ':' right after a token of this kind is a value indicator even
// without a blank after it, in a flow collection.
static bool isJsonNode(TokenType type, ScalarStyle style) {
  return type == TokenType::FlowSequenceEnd || type == TokenType::FlowMappingEnd ||
         (type == TokenType::Scalar &&
          (style == ScalarStyle::SingleQuoted || style == ScalarStyle::DoubleQuoted));
}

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
  YAML_TRY(cache(1));
  if (!streamStartProduced_) return fetchStreamStart();
  YAML_TRY(scanToNextToken());
  // Nothing before the current line is looked at again.
  input_.release(mark_.index - mark_.column);
  YAML_TRY(staleSimpleKeys());
  unrollIndent(static_cast<long>(mark_.column));
  YAML_TRY(cache(4));
  char32_t c = ch();
  // Most tokens are plain scalars that begin with an ordinary character;
  // '.' could begin "...".
  if (c < 0x80 && !kIndicatorOrBlank[c] && c != '.') return fetchPlainScalar();
  if (input_.pastEnd(mark_.index)) return fetchStreamEnd();
  if (mark_.column == 0 && c == '%') return fetchDirective();
  if (atDocumentIndicator()) {
    return fetchDocumentIndicator(c == '-' ? TokenType::DocumentStart : TokenType::DocumentEnd);
  }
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
    default:
      break;
  }
  char32_t next = ch(1);
  // A character after '-', '?' or ':' that lets a plain scalar begin.
  bool nextSafe = !isBlankOrEnd(next) && !(flowLevel_ > 0 && isFlowIndicator(next));
  if (c == '-' && isBlankOrEnd(next)) return fetchBlockEntry();
  if (c == '?' && (isBlankOrEnd(next) || (flowLevel_ > 0 && !nextSafe))) return fetchKey();
  if (c == ':' && (!nextSafe || (flowLevel_ > 0 && isJsonNode(lastType_, lastStyle_))))
    return fetchValue();
  switch (c) {
    case '*':
      return fetchAnchor(TokenType::Alias);
    case '&':
      return fetchAnchor(TokenType::Anchor);
    case '!':
      return fetchTag();
    case '|':
      if (flowLevel_ == 0) return fetchBlockScalar(true);
      break;
    case '>':
      if (flowLevel_ == 0) return fetchBlockScalar(false);
      break;
    case '\'':
      return fetchFlowScalar(true);
    case '"':
      return fetchFlowScalar(false);
    default:
      break;
  }
  bool indicator = c < 0x80 ? kIndicatorOrBlank[c] : isBlankOrEnd(c);
  if (!indicator || ((c == '-' || c == '?' || c == ':') && nextSafe)) return fetchPlainScalar();
  return fail("found character that cannot start any token", mark_);
}

// Skips blanks, comments and line breaks up to the next token. A tab is
// skipped except where it would stand in a block line's indentation before
// content; there it is left to be reported.
bool Scanner::scanToNextToken() {
  for (;;) {
    // In ASCII text decoded already, spaces, a comment and the line break
    // are read from the bytes. A tab, and what comes near the end of the
    // decoded text, is left to the steps below.
    std::size_t limit = 0;
    if (const char* bytes = asciiAhead(limit)) {
      std::size_t k = 0;
      while (k < limit && bytes[k] == ' ') ++k;
      const std::size_t spaces = k;
      if (k < limit && bytes[k] == '#' && (k > 0 || commentCanStart())) {
        k += lineBytes(bytes + k, limit - k);
      }
      if (k < limit && bytes[k] != '\t') {
        mark_.index += k;
        mark_.column += k;
        if (bytes[k] != '\n' && bytes[k] != '\r') return true;
        mark_.index += bytes[k] == '\r' && bytes[k + 1] == '\n' ? 2 : 1;
        mark_.column = 0;
        ++mark_.line;
        if (flowLevel_ == 0) simpleKeyAllowed_ = true;
        continue;
      }
      mark_.index += spaces;
      mark_.column += spaces;
    }
    YAML_TRY(cache(1));
    if (mark_.column == 0 && ch() == 0xFEFF) advance();
    int indentation = -1;  // whether the blanks here begin the line; -1: not known yet
    for (;;) {
      YAML_TRY(cache(1));
      char32_t c = ch();
      if (c == ' ') {
        advance();
        continue;
      }
      if (c != '\t') break;
      if (flowLevel_ == 0 && simpleKeyAllowed_) {
        if (indentation < 0) indentation = inLineIndentation() ? 1 : 0;
        if (indentation == 1) {
          // Indentation: a tab is allowed only on a line that holds nothing else.
          std::size_t k = 0;
          YAML_TRY(lookPastBlanks(0, k));
          if (contentAt(k)) return true;
          for (std::size_t i = 0; i < k; ++i) advance();
          continue;
        }
      }
      if (flowLevel_ == 0) lastTab_ = mark_;
      advance();
    }
    if (atComment()) YAML_TRY(skipToLineEnd());
    YAML_TRY(cache(2));
    if (!isBreak(ch())) return true;
    advanceLine();
    if (flowLevel_ == 0) simpleKeyAllowed_ = true;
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
  unrollIndent(-1);
  YAML_TRY(removeSimpleKey());
  simpleKeyAllowed_ = false;
  streamEndProduced_ = true;
  emit(TokenType::StreamEnd, mark_);
  return true;
}

bool Scanner::fetchDirective() {
  unrollIndent(-1);
  YAML_TRY(removeSimpleKey());
  simpleKeyAllowed_ = false;
  return scanDirective();
}

bool Scanner::fetchDocumentIndicator(TokenType type) {
  unrollIndent(-1);
  YAML_TRY(removeSimpleKey());
  simpleKeyAllowed_ = false;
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
  Mark start = mark_;
  advance();
  emit(type, start);
  return true;
}

bool Scanner::fetchFlowCollectionEnd(TokenType type) {
  YAML_TRY(removeSimpleKey());
  decreaseFlowLevel();
  simpleKeyAllowed_ = false;
  Mark start = mark_;
  advance();
  emit(type, start);
  return true;
}

bool Scanner::fetchFlowEntry() {
  YAML_TRY(removeSimpleKey());
  simpleKeyAllowed_ = true;
  Mark start = mark_;
  advance();
  emit(TokenType::FlowEntry, start);
  return true;
}

bool Scanner::fetchBlockEntry() {
  if (flowLevel_ == 0) {
    if (!simpleKeyAllowed_) {
      return fail("block sequence entries are not allowed in this context", mark_);
    }
    YAML_TRY(rollIndent(static_cast<long>(mark_.column), std::nullopt,
                        TokenType::BlockSequenceStart, mark_));
  }
  YAML_TRY(removeSimpleKey());
  simpleKeyAllowed_ = true;
  Mark start = mark_;
  advance();
  emit(TokenType::BlockEntry, start);
  return true;
}

bool Scanner::fetchKey() {
  if (flowLevel_ == 0) {
    if (!simpleKeyAllowed_) return fail("mapping keys are not allowed in this context", mark_);
    YAML_TRY(rollIndent(static_cast<long>(mark_.column), std::nullopt, TokenType::BlockMappingStart,
                        mark_));
  }
  YAML_TRY(removeSimpleKey());
  simpleKeyAllowed_ = flowLevel_ == 0;
  Mark start = mark_;
  advance();
  emit(TokenType::Key, start);
  return true;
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
    if (flowLevel_ == 0) {
      if (!simpleKeyAllowed_) {
        return fail("mapping values are not allowed in this context", mark_);
      }
      YAML_TRY(rollIndent(static_cast<long>(mark_.column), std::nullopt,
                          TokenType::BlockMappingStart, mark_));
    }
    simpleKeyAllowed_ = flowLevel_ == 0;
  }
  Mark start = mark_;
  advance();
  emit(TokenType::Value, start);
  return true;
}

bool Scanner::fetchAnchor(TokenType type) {
  YAML_TRY(saveSimpleKey());
  simpleKeyAllowed_ = false;
  Mark start = mark_;
  advance();
  std::size_t n = 0;
  for (;; ++n) {
    YAML_TRY(cache(n + 1));
    char32_t c = ch(n);
    if (isBlankOrEnd(c) || isFlowIndicator(c)) break;
  }
  if (n == 0) return fail("did not find expected alphabetic or numeric character", start);
  std::string name;
  readChars(n, name);
  emit(type, start).value = std::move(name);
  return true;
}

bool Scanner::fetchTag() {
  YAML_TRY(saveSimpleKey());
  simpleKeyAllowed_ = false;
  Mark start = mark_;
  std::string handle;
  std::string suffix;
  YAML_TRY(cache(2));
  if (ch(1) == '<') {
    // Verbatim: !<uri>
    advance();
    advance();
    YAML_TRY(scanTagUri(true, false, "", start, suffix));
    YAML_TRY(cache(1));
    if (ch() != '>') return fail("did not find the expected '>'", start);
    advance();
  } else {
    YAML_TRY(scanTagHandle(false, start, handle));
    if (handle.size() > 1 && handle.back() == '!') {
      // "!!x" or "!name!x"
      YAML_TRY(scanTagUri(false, false, "", start, suffix));
    } else {
      // "!x": the primary handle with a suffix; a lone "!" is non-specific.
      if (handle.size() > 1 || !isBlankOrEnd(ch())) {
        YAML_TRY(scanTagUri(false, false, std::string_view(handle).substr(1), start, suffix));
      }
      handle = "!";
      if (suffix.empty()) {
        handle.clear();
        suffix = "!";
      }
    }
  }
  YAML_TRY(cache(1));
  if (!isBlankOrEnd(ch()) && !(flowLevel_ > 0 && ch() == ',')) {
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
    YAML_TRY(cache(1));
    if (!isAlpha(ch())) break;
    readChar(name);
  }
  if (name.empty()) return fail("could not find expected directive name", start);
  if (!isBlankOrEnd(ch())) return fail("found unexpected non-alphabetical character", start);
  Token t;
  if (name == "YAML") {
    YAML_TRY(skipBlanks());
    t.type = TokenType::VersionDirective;
    YAML_TRY(scanVersionNumber(start, t.major));
    if (ch() != '.') return fail("did not find expected digit or '.' character", start);
    advance();
    YAML_TRY(scanVersionNumber(start, t.minor));
  } else if (name == "TAG") {
    YAML_TRY(skipBlanks());
    t.type = TokenType::TagDirective;
    YAML_TRY(scanTagHandle(true, start, t.value));
    YAML_TRY(cache(1));
    if (!isBlank(ch())) return fail("did not find expected whitespace", start);
    YAML_TRY(skipBlanks());
    YAML_TRY(scanTagUri(false, true, "", start, t.suffix));
    YAML_TRY(cache(1));
    if (!isBlankOrEnd(ch())) return fail("did not find expected whitespace or line break", start);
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
    YAML_TRY(cache(1));
    if (!isDigit(ch())) break;
    if (++length > 9) return fail("found extremely long version number", start);
    number = number * 10 + static_cast<int>(ch() - '0');
    advance();
  }
  if (length == 0) return fail("did not find expected version number", start);
  return true;
}

// "!", "!!" or "!name!". Outside a directive a handle may also be the start
// of a "!suffix" tag, whose letters it then holds after the "!".
bool Scanner::scanTagHandle(bool directive, Mark start, std::string& handle) {
  YAML_TRY(cache(1));
  if (ch() != '!') return fail("did not find expected '!'", start);
  handle = "!";
  advance();
  for (;;) {
    YAML_TRY(cache(1));
    if (!isAlpha(ch())) break;
    readChar(handle);
  }
  if (ch() == '!') {
    readChar(handle);
  } else if (directive && handle != "!") {
    return fail("did not find expected '!'", start);
  }
  return true;
}

// The characters of a tag URI; "%xx" escapes are decoded. A shorthand's
// suffix stops at flow indicators and '!'.
bool Scanner::scanTagUri(bool verbatim, bool directive, std::string_view head, Mark start,
                         std::string& uri) {
  static constexpr std::u32string_view kUriChars = U";/?:@&=+$,.!~*'()[]#";
  uri.assign(head);
  for (;;) {
    YAML_TRY(cache(1));
    char32_t c = ch();
    bool accepted = isAlpha(c) || c == '%' || kUriChars.find(c) != std::u32string_view::npos;
    if (!verbatim && !directive && (isFlowIndicator(c) || c == '!')) accepted = false;
    if (verbatim && c == '>') accepted = false;
    if (!accepted) break;
    if (c == '%') {
      YAML_TRY(scanUriEscapes(start, uri));
    } else {
      readChar(uri);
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
    YAML_TRY(cache(3));
    if (ch() != '%' || !isHex(ch(1)) || !isHex(ch(2))) {
      return fail("did not find URI escaped octet", start);
    }
    octets += static_cast<char>(hexValue(ch(1)) << 4 | hexValue(ch(2)));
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
    YAML_TRY(cache(2));
    char32_t c = ch();
    if (isBlank(c)) {
      if (gap.leadingBlanks && c == '\t' && static_cast<long>(mark_.column) < tabIndent &&
          mark_.line != blankLine) {
        // Only a line with content has an indentation to violate; a
        // comment after the blanks ends the scalar instead.
        std::size_t k = 0;
        YAML_TRY(lookPastBlanks(1, k));
        if (contentAt(k)) return fail("found a tab character that violates indentation", start);
        blankLine = mark_.line;
      }
      if (!gap.leadingBlanks && gap.blanks++ == 0) gap.blanksFrom = mark_.index;
      advance();
    } else if (isBreak(c)) {
      if (!gap.leadingBlanks) {
        gap.blanks = 0;
        gap.leadingBreak = c == 0x2028 || c == 0x2029 ? c : U'\n';
        advanceLine();
        gap.leadingBlanks = true;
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
  if (gap.leadingBlanks) {
    if (gap.leadingBreak == '\n') {
      if (gap.trailingBreaks.empty()) {
        text += ' ';
      } else {
        text += gap.trailingBreaks;
      }
    } else {
      if (gap.leadingBreak != 0) appendUtf8(text, gap.leadingBreak);
      text += gap.trailingBreaks;
    }
    gap.leadingBreak = 0;
    gap.trailingBreaks.clear();
    gap.leadingBlanks = false;
  } else {
    for (std::size_t k = 0; k < gap.blanks; ++k) {
      text += static_cast<char>(input_.at(gap.blanksFrom + k));
    }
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
      YAML_TRY(cache(1));
      if (!((indent < 0 || static_cast<long>(mark_.column) < indent) && ch() == ' ')) break;
      advance();
    }
    long column = static_cast<long>(mark_.column);
    maxIndent = std::max(maxIndent, column);
    if (ch() == '\t') {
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
    if (!isBreak(ch())) {
      if (lineOfScalar && column > 0 && input_.pastEnd(mark_.index)) {
        // A last line of spaces that the input ends has its line break as
        // much as one that ends with a break.
        breaks += '\n';
        end = mark_;
      }
      break;
    }
    YAML_TRY(cache(2));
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
    if (ch() != '+' && ch() != '-') return false;
    chomping = ch() == '+' ? Chomping::Keep : Chomping::Strip;
    advance();
    return true;
  };
  auto indentationIndicator = [&] {
    if (!isDigit(ch())) return true;
    if (ch() == '0') return fail("found an indentation indicator equal to 0", start);
    increment = static_cast<long>(ch() - '0');
    advance();
    return true;
  };
  YAML_TRY(cache(1));
  const bool chompingFirst = chompingIndicator();
  YAML_TRY(cache(1));
  YAML_TRY(indentationIndicator());
  if (!chompingFirst) {
    YAML_TRY(cache(1));
    chompingIndicator();
  }
  YAML_TRY(finishLine(start));
  if (isBreak(ch())) {
    YAML_TRY(cache(2));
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
    YAML_TRY(cache(4));
    if (static_cast<long>(mark_.column) != indent || input_.pastEnd(mark_.index) ||
        atDocumentIndicator()) {
      break;
    }
    body.beginLine(!literal, isBlank(ch()));
    for (;;) {
      YAML_TRY(cache(1));
      if (isBreakOrEnd(ch())) break;
      readChar(body.text);
    }
    end = mark_;
    if (input_.pastEnd(mark_.index)) {
      // The last line ends with the input.
      body.leadingBreak = "\n";
      break;
    }
    YAML_TRY(cache(2));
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
  advance();
  // In ASCII text decoded already, the text up to the closing quote is read
  // straight from the bytes, a doubled quote of the single style taken as
  // one. The loop below goes on from the last character before the blanks
  // in front of an escape, a line break or the end of what is decoded.
  std::size_t limit = 0;
  if (const char* bytes = asciiAhead(limit)) {
    const char quote = single ? '\'' : '"';
    std::size_t from = 0;  // the bytes before this are in the text
    std::size_t k = 0;
    for (;;) {
      while (k < limit && bytes[k] != quote && bytes[k] != '\n' && bytes[k] != '\r' &&
             (single || bytes[k] != '\\')) {
        ++k;
      }
      if (k < limit && bytes[k] == quote) {
        if (!single || bytes[k + 1] != '\'') {
          text.append(bytes + from, k - from);
          mark_.index += k + 1;
          mark_.column += k + 1;
          token.end = mark_;
          return true;
        }
        text.append(bytes + from, k + 1 - from);
        from = k += 2;
        continue;
      }
      while (k > from && isBlank(bytes[k - 1])) --k;
      text.append(bytes + from, k - from);
      mark_.index += k;
      mark_.column += k;
      break;
    }
  }
  Gap gap;
  for (;;) {
    YAML_TRY(cache(4));
    if (atDocumentIndicator()) return fail("found unexpected document indicator", start);
    if (input_.pastEnd(mark_.index)) return fail("found unexpected end of stream", start);
    while (!isBlankOrEnd(ch())) {
      char32_t c = ch();
      if (single && c == '\'' && ch(1) == '\'') {
        text += '\'';
        advance();
        advance();
      } else if (c == (single ? U'\'' : U'"')) {
        break;
      } else if (!single && c == '\\' && isBreak(ch(1))) {
        // An escaped line break joins the lines without a blank.
        advance();
        YAML_TRY(cache(2));
        advanceLine();
        gap.leadingBlanks = true;
        break;
      } else if (!single && c == '\\') {
        std::size_t length = 0;
        char32_t code = 0;
        switch (ch(1)) {
          case '0':
            code = 0;
            break;
          case 'a':
            code = 7;
            break;
          case 'b':
            code = 8;
            break;
          case 't':
          case '\t':
            code = 9;
            break;
          case 'n':
            code = 10;
            break;
          case 'v':
            code = 11;
            break;
          case 'f':
            code = 12;
            break;
          case 'r':
            code = 13;
            break;
          case 'e':
            code = 27;
            break;
          case ' ':
            code = ' ';
            break;
          case '"':
            code = '"';
            break;
          case '\'':
            code = '\'';
            break;
          case '\\':
            code = '\\';
            break;
          case 'N':
            code = 0x85;
            break;
          case '_':
            code = 0xA0;
            break;
          case 'L':
            code = 0x2028;
            break;
          case 'P':
            code = 0x2029;
            break;
          case 'x':
            length = 2;
            break;
          case 'u':
            length = 4;
            break;
          case 'U':
            length = 8;
            break;
          default:
            return fail("found unknown escape character", start);
        }
        advance();
        advance();
        if (length > 0) {
          YAML_TRY(cache(length));
          for (std::size_t k = 0; k < length; ++k) {
            if (!isHex(ch(k))) return fail("did not find expected hexdecimal number", start);
            code = (code << 4) | static_cast<char32_t>(hexValue(ch(k)));
          }
          if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return fail("found invalid Unicode character escape code", start);
          }
          for (std::size_t k = 0; k < length; ++k) advance();
        }
        appendUtf8(text, code);
      } else {
        // This character, and the ordinary ones after it up to where the
        // lookahead is decoded already, at once.
        const char32_t* p = input_.data(mark_.index);
        const std::size_t room = input_.decodedEnd() - mark_.index;
        std::size_t n = 1;
        while (n + 4 <= room && quotedOrdinary(p[n])) ++n;
        readChars(n, text);
      }
      YAML_TRY(cache(4));
    }
    YAML_TRY(cache(1));
    if (ch() == (single ? U'\'' : U'"')) break;
    // Blanks and breaks between the parts of the text.
    YAML_TRY(scanGap(gap, -1, start));
    flushGap(gap, text);
  }
  advance();
  token.end = mark_;
  return true;
}

bool Scanner::scanPlainScalar() {
  Mark start = mark_;
  Mark end = mark_;
  long indent = indent_ + 1;
  // The text goes straight into the token: nothing else is queued while
  // the scalar is read.
  Token& token = emit(TokenType::Scalar, start);
  std::string& text = token.value;
  std::size_t known = 0;  // characters from here on known to belong to the next run
  // Most scalars end on their first line, in ASCII text that is decoded
  // already: their runs and the blanks between them are read straight from
  // the bytes, and the text is one piece of the input. The loop below takes
  // over where the scalar goes on to another line, and wherever it would look
  // beyond what is decoded (it then decodes at the same points as it does
  // from the start).
  std::size_t limit = 0;
  if (const char* bytes = asciiAhead(limit); bytes && !atDocumentIndicator()) {
    const bool flow = flowLevel_ > 0;
    std::size_t taken = 0;    // the text so far: the bytes before this
    std::size_t at = 0;       // where the reading goes on
    std::size_t lineEnd = 0;  // the line break after the last run, if one was found
    bool complete = false;
    for (;;) {
      std::size_t n = at;
      for (;;) {
        n += plainBytes(bytes + n, limit - n, flow);
        if (n >= limit || bytes[n] != ':' || isBlankOrEnd(bytes[n + 1]) ||
            (flow && isFlowIndicator(bytes[n + 1]))) {
          break;
        }
        ++n;
      }
      if (n >= limit) {
        known = n - at;
        break;
      }
      // A ':' before a blank or a flow indicator (or a flow indicator)
      // ends the scalar, and so does a comment after blanks.
      complete = n == at;
      if (complete) break;
      taken = at = n;
      while (at < limit && isBlank(bytes[at])) ++at;
      if (at < limit && isBreak(bytes[at])) lineEnd = at;
      complete = at < limit && !lineEnd && (at == n || bytes[at] == '#');
      if (at >= limit) at = n;
      if (complete || at == n || lineEnd) break;
    }
    if (lineEnd) {
      // The next line ends the scalar when a comment or content less
      // indented than the scalar's block follows its spaces.
      std::size_t k = lineEnd + (bytes[lineEnd] == '\r' && bytes[lineEnd + 1] == '\n' ? 2 : 1);
      const std::size_t first = k;
      while (k < limit && bytes[k] == ' ') ++k;
      if (k < limit && (bytes[k] == '#' || (!flow && static_cast<long>(k - first) < indent &&
                                            bytes[k] != '\t' && !isBreak(bytes[k])))) {
        text.append(bytes, taken);
        token.end = end;
        token.end.index += taken;
        token.end.column += taken;
        mark_.index += k;
        mark_.column = k - first;
        ++mark_.line;
        simpleKeyAllowed_ = true;
        return true;
      }
      at = taken;
    }
    text.append(bytes, taken);
    end.index += taken;
    end.column += taken;
    mark_.index += at;
    mark_.column += at;
    if (complete) {
      token.end = end;
      return true;
    }
    // Blanks read after the last run are the gap before the next one.
    // Stopped right after a run, at a blank or a break, the loop would find
    // no run there and go on to the gap.
    return scanPlainRest(token, start, end, at - taken, at == taken && taken > 0, known);
  }
  return scanPlainRest(token, start, end, 0, false, known);
}

bool Scanner::scanPlainRest(Token& token, Mark start, Mark end, std::size_t blanks, bool inGap,
                            std::size_t known) {
  const long indent = indent_ + 1;
  std::string& text = token.value;
  Gap gap;
  gap.blanks = blanks;
  gap.blanksFrom = mark_.index - blanks;
  for (;;) {
    if (!inGap) {
      YAML_TRY(cache(4));
      if (atDocumentIndicator()) break;
      if (ch() == '#') break;
      std::size_t run = known;
      known = 0;
      YAML_TRY(measurePlainRun(run));
      if (run > 0) {
        // Before the first run there is no gap yet.
        if (gap.leadingBlanks || gap.blanks > 0) flushGap(gap, text);
        readChars(run, text);
        end = mark_;
      }
      if (!(isBlank(ch()) || isBreak(ch()))) break;
    }
    inGap = false;
    YAML_TRY(scanGap(gap, indent, start));
    if (flowLevel_ == 0 && static_cast<long>(mark_.column) < indent) break;
  }
  token.end = end;
  // A scalar that ended at a line break leaves the next line free for a key.
  if (gap.leadingBlanks) simpleKeyAllowed_ = true;
  return true;
}

}  // namespace launcher::yaml
