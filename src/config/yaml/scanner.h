// The scanner: splits the decoded text into tokens. Tokens are fetched
// lazily into a queue; a token that could still be the key of a simple
// (implicit) key is held back until the ':' that decides it is found or
// ruled out, because the KEY and BLOCK-MAPPING-START tokens that belong in
// front of it are only known then.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/yaml/chars.h"
#include "config/yaml/input.h"
#include "config/yaml/syntax_error.h"
#include "config/yaml/token.h"
#include "platform/error.h"

namespace launcher::yaml {

class Scanner {
 public:
  // Deepest nesting of block collections, and of flow collections.
  static constexpr std::size_t kMaxDepth = 10000;
  // An implicit key's ':' must follow within this many characters.
  static constexpr std::size_t kMaxSimpleKeyLength = 1024;
  // Until the stream ends, the queue holds at least this many tokens,
  // counting the one the parser looks at; so the reading reaches that far
  // ahead of the parser (further while the first could still be a key).
  static constexpr std::size_t kLookahead = 3;
  // Nesting that a typical document does not exceed.
  static constexpr std::size_t kTypicalDepth = 16;
  // Tokens queued at a time in a typical document: the lookahead, and the
  // key and collection start put in front of a simple key.
  static constexpr std::size_t kTypicalQueue = 8;
  static_assert((kTypicalQueue & (kTypicalQueue - 1)) == 0, "the token ring's size");

  explicit Scanner(std::string_view input);

  // The next token, fetched if needed; valid until `skip`, and the caller
  // may move its texts out. Null on a problem, which `error` then gives;
  // problems are sticky.
  Token* peek() {
    if (headSettled_) return &tokens_.front();
    return settleHead();
  }
  const Error& error() const { return *error_; }
  // Drops the token returned by the last `peek`.
  void skip();

 private:
  // The tokens fetched and not yet skipped. They live in a pool that only
  // grows; a ring of pool numbers gives their order, and the numbers
  // outside the live part of the ring are the free slots. A skipped
  // token's slot is reused as it is, strings and all, and putting a token
  // in front of others moves numbers, not tokens.
  class TokenQueue {
   public:
    // `capacity` is a power of two, and stays one as the queue grows.
    explicit TokenQueue(std::size_t capacity);
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    Token& front() { return pool_[ring_[head_]]; }
    // A cleared token at the end of the queue.
    Token& emplaceBack() {
      if (size_ > mask_) grow();
      return cleared(pool_[slot(size_++)]);
    }
    // A cleared token at position `pos` of the queue, in front of the
    // tokens from there on.
    Token& emplace(std::size_t pos);
    void popFront() {
      head_ = (head_ + 1) & mask_;
      --size_;
    }

   private:
    void grow();
    // `t`, its text emptied for the new token; the fields that only some
    // kinds of token carry are set by the steps that make those.
    static Token& cleared(Token& t) {
      t.value.clear();
      return t;
    }
    std::size_t& slot(std::size_t pos) { return ring_[(head_ + pos) & mask_]; }
    std::vector<Token> pool_;
    std::vector<std::size_t> ring_;
    std::size_t mask_;  // the ring's size less one
    std::size_t head_ = 0;
    std::size_t size_ = 0;
  };

  struct SimpleKey {
    bool possible = false;
    bool required = false;
    std::size_t tokenNumber = 0;
    Mark mark;
  };

  // Every step below returns false on a problem, recorded in `error_`.

  // Characters. The scanner reads the decoded UTF-8 text at byte `pos_`,
  // the character `mark_.index`; marks count characters. (Why the
  // accessors carry `always_inline`: docs/performance.md.)
  // The next `n` characters are decoded, or the input ends before them.
  [[gnu::always_inline]] bool ensureChars(std::size_t n) {
    return input_.ensure(mark_.index + n) || decodeFailed();
  }
  bool decodeFailed();
  // The byte `k` bytes ahead; 0 at and after the end of the decoded text,
  // which holds no 0 byte since the decoder rejects NUL, so 0 is the end.
  // Where the characters before it are ASCII, as for every lookahead past
  // an indicator, it is the character `k` ahead.
  [[gnu::always_inline]] unsigned char at(std::size_t k = 0) const { return input_.byte(pos_ + k); }
  // The length in bytes of the line break `k` bytes ahead, 0 for none. The
  // bytes after an ASCII one play no part.
  [[gnu::always_inline]] std::size_t breakAt(std::size_t k = 0) const {
    const unsigned char b = at(k);
    return b < 0x80 ? isAsciiBreak(b) : lineBreakLength(b, at(k + 1), at(k + 2));
  }
  [[gnu::always_inline]] bool breakOrEndAt(std::size_t k = 0) const {
    return at(k) == 0 || breakAt(k) != 0;
  }
  [[gnu::always_inline]] bool blankOrEndAt(std::size_t k = 0) const {
    return isBlank(at(k)) || breakOrEndAt(k);
  }
  // The current position lies beyond the last character of the input;
  // needs a preceding `ensureChars(1)`.
  bool pastEnd() const { return pos_ >= input_.size() && input_.exhausted(); }
  // Moves past the current character, which is no line break.
  [[gnu::always_inline]] void advance() {
    pos_ += utf8SequenceLength(at());
    ++mark_.index;
    ++mark_.column;
  }
  // Moves past `n` single-byte characters on the current line.
  [[gnu::always_inline]] void advanceAscii(std::size_t n) {
    pos_ += n;
    mark_.index += n;
    mark_.column += n;
  }
  void advanceLine();
  // Appends the current character and moves past it.
  void copyChar(std::string& out);
  // The characters from the current position on that one step takes.
  struct Run {
    std::size_t chars = 0;
    std::size_t bytes = 0;
    void extend(unsigned char lead) {
      ++chars;
      bytes += utf8SequenceLength(lead);
    }
  };
  // Appends the characters of `run`, which are decoded and on the current
  // line, and moves past them.
  void copyRun(const Run& run, std::string& out);
  // Extends `run` over the characters that `accept` takes (given their
  // offset in bytes), each looked at with `lookahead` characters decoded
  // from it on. The bytes in `taken` stand for characters that `accept`
  // takes: where those characters are decoded with their lookahead
  // already, they are passed over without asking for more.
  template <class Accept>
  bool extendRun(Run& run, std::size_t lookahead, const ByteSet& taken, Accept accept) {
    std::size_t chars = run.chars;
    std::size_t bytes = run.bytes;
    bool ok = true;
    while ((ok = ensureChars(chars + lookahead))) {
      const std::size_t decoded = input_.chars() - mark_.index;
      if (decoded > chars + lookahead) {
        // Bytes in `taken` are ASCII: one character each.
        const std::size_t n = spanOf(taken, input_.text(pos_ + bytes), decoded - chars - lookahead);
        chars += n;
        bytes += n;
      }
      if (!accept(bytes)) break;
      ++chars;
      bytes += utf8SequenceLength(at(bytes));
    }
    run.chars = chars;
    run.bytes = bytes;
    return ok;
  }
  // Moves past `run`, which lies on the current line.
  void advanceRun(const Run& run) {
    pos_ += run.bytes;
    mark_.index += run.chars;
    mark_.column += run.chars;
  }
  // The characters from the current position on that stay in the line's
  // run of plain-scalar text: up to a blank, a line break, the end, a ':'
  // before a blank (or before a flow indicator inside a flow), or a flow
  // indicator inside a flow.
  bool measurePlainRun(Run& run);
  // Appends a line break and moves past it.
  void readLine(std::string& out);
  // "---" or "..." at the start of a line, followed by a blank or break.
  // Needs four decoded characters.
  bool atDocumentIndicator() const;
  bool inLineIndentation() const;
  // A '#' that begins a comment: at the start of the input or of a line,
  // or after a blank.
  bool atComment() const;
  // Whether the character `k` bytes ahead begins content: neither a line
  // break, the end of the input nor a comment.
  bool contentAt(std::size_t k) const;
  // Looks ahead, without moving, past the blanks that begin `from` places
  // ahead; `end` becomes the offset of the first other character.
  bool lookPastBlanks(std::size_t from, std::size_t& end);
  bool skipBlanks();
  bool skipToLineEnd();
  // The end of a directive's line or of a block scalar's header: blanks,
  // then a comment or nothing before the line break.
  bool finishLine(Mark start);

  // Token queue.
  Token* settleHead();
  Token* settleFailed();
  bool fetchMoreTokens();
  bool fetchNextToken();
  void append(Token&& t);
  // Queues a token of `type` from `start` to the current position.
  Token& emit(TokenType type, Mark start, ScalarStyle style = ScalarStyle::Plain);
  // Queues a token without text at `mark`, as token number `tokenNumber`.
  void insert(std::size_t tokenNumber, TokenType type, Mark mark);

  // Simple keys, indentation, flow level.
  // Rules out the possible simple keys that have gone stale; false when
  // one of them was required.
  bool dropStaleSimpleKeys();
  // The lowest slot that may hold a possible key, or null.
  const SimpleKey* firstLiveKey() const {
    const SimpleKey* key = simpleKeys_.data() + firstLive_;
    return key < std::to_address(simpleKeys_.end()) ? key : nullptr;
  }
  // The scanner has left the key's line or gone too far from it.
  bool isStale(const SimpleKey& key) const {
    return key.mark.line < mark_.line || key.mark.index + kMaxSimpleKeyLength < mark_.index;
  }
  bool saveSimpleKey();
  bool removeSimpleKey();
  bool increaseFlowLevel();
  void decreaseFlowLevel();
  // Opens a block collection when `column` is deeper than the current
  // indentation, outside flows.
  bool rollIndent(long column, std::optional<std::size_t> number, TokenType type, Mark mark) {
    return flowLevel_ > 0 || indent_ >= column || openBlock(column, number, type, mark);
  }
  bool openBlock(long column, std::optional<std::size_t> number, TokenType type, Mark mark);
  // Closes the block collections deeper than `column`.
  void unrollIndent(long column) {
    if (flowLevel_ == 0 && indent_ > column) closeBlocks(column);
  }
  void closeBlocks(long column);

  // Queues the one-character indicator at the current position as a token
  // of `type`, and moves past it.
  bool emitIndicator(TokenType type);
  // Before a directive, a document marker or the end of the stream: closes
  // every block collection, rules out the pending simple key (an error if
  // it was required) and allows no simple key until the next line.
  bool leaveBlockContext();

  // Before the indicator of a block entry, key or value at the current
  // position, outside flows: refused with `notAllowed` where no simple key
  // may start, else opens a block collection of `type` if the column is
  // deeper than the current indentation.
  bool openBlockHere(TokenType type, std::string_view notAllowed);

  // Fetchers, one per kind of token.
  bool fetchStreamStart();
  bool fetchStreamEnd();
  bool fetchDirective();
  bool fetchDocumentIndicator(TokenType type);
  bool fetchFlowCollectionStart(TokenType type);
  bool fetchFlowCollectionEnd(TokenType type);
  bool fetchFlowEntry();
  bool fetchBlockEntry();
  bool fetchKey();
  bool fetchValue();
  bool fetchAnchor(TokenType type);
  bool fetchTag();
  bool fetchBlockScalar(bool literal);
  bool fetchFlowScalar(bool single);
  bool fetchPlainScalar();
  // The token that the indicator `c` begins, or a plain scalar.
  bool fetchIndicated(unsigned char c);
  bool scanToNextToken();
  bool skipSpacing();

  // Scanners of multi-character tokens; each appends its token.
  bool scanDirective();
  bool scanVersionNumber(Mark start, int& number);
  bool scanTagHandle(bool directive, Mark start, std::string& handle);
  bool scanTagUri(bool verbatim, bool directive, std::string_view head, Mark start,
                  std::string& uri);
  bool scanUriEscapes(Mark start, std::string& out);
  // The white space between two parts of a flow or plain scalar.
  struct Gap {
    bool broken = false;  // a line break was met
    // The blanks before any break, by the byte of the first and their
    // number.
    std::size_t blanksFrom = 0;
    std::size_t blanks = 0;
    std::string firstBreak;  // the first break as the text takes it; empty for none
    std::string trailingBreaks;
  };
  bool scanGap(Gap& gap, long tabIndent, Mark start);
  // Appends what the gap stands for to `text`, and empties it.
  void flushGap(Gap& gap, std::string& text);
  enum class Chomping { Strip, Clip, Keep };
  // The text of a block scalar as its lines are read. The line breaks after
  // the last line with content wait until the next such line shows whether
  // they fold, or until chomping decides on them.
  struct BlockText {
    std::string text;
    std::string leadingBreak;    // the break that ended the last line with content
    std::string trailingBreaks;  // the breaks of the empty lines after it
    bool leadingBlank = false;   // the last line with content began with a blank
    // Adds the waiting breaks before the next line with content; `folded`
    // folds a single break between two lines without a leading blank.
    void beginLine(bool folded, bool blankFirst);
    std::string finish(Chomping chomping);
  };
  bool scanBlockScalarHeader(Mark start, Chomping& chomping, long& increment);
  bool scanBlockScalarBreaks(long& indent, std::string& breaks, Mark start, Mark& end);
  bool scanBlockScalar(bool literal);
  bool scanFlowScalar(bool single);
  // The part of a flow scalar's text up to a blank, a line break, the end
  // or the closing quote; an escaped line break is taken into `gap`.
  bool scanQuotedPart(bool single, Mark start, Gap& gap, std::string& text);
  // The escape sequence at the current position, into `text`.
  bool scanEscape(Mark start, std::string& text);
  bool scanPlainScalar();

  bool fail(std::string_view problem, Mark context);
  // The nesting went deeper than kMaxDepth.
  bool failDepth(Mark context);

  InputDecoder input_;
  Mark mark_;
  std::size_t pos_ = 0;  // the byte of the decoded text at mark_
  TokenQueue tokens_;
  std::size_t tokensParsed_ = 0;  // tokens handed to the parser and skipped
  // The head of the queue can no longer change until it is skipped: the
  // fetching for it is done.
  bool headSettled_ = false;
  bool streamStartProduced_ = false;
  bool streamEndProduced_ = false;
  long indent_ = -1;
  std::vector<long> indents_;
  bool simpleKeyAllowed_ = false;
  std::vector<SimpleKey> simpleKeys_;  // one slot per flow level, and one for block context
  std::size_t firstLive_ = 0;          // slots below hold no possible key
  std::size_t flowLevel_ = 0;
  // The kind of the token queued last, as it decides what a ':' after it is.
  TokenType lastType_ = TokenType::StreamStart;
  ScalarStyle lastStyle_ = ScalarStyle::Plain;
  // The last tab skipped between block tokens: a block collection that
  // opens after it on its line is refused.
  std::optional<Mark> lastTab_;
  std::optional<Error> error_;
};

}  // namespace launcher::yaml
