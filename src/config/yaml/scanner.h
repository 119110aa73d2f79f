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
    [[gnu::always_inline]] Token& emplaceBack() {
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
    [[gnu::noinline]] void grow();
    // `t`, its text emptied for the new token; the fields that only some
    // kinds of token carry are set by the steps that make those.
    [[gnu::always_inline]] static Token& cleared(Token& t) {
      t.value.clear();
      return t;
    }
    [[gnu::always_inline]] std::size_t& slot(std::size_t pos) {
      return ring_[(head_ + pos) & mask_];
    }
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

  // Characters.
  [[gnu::always_inline]] bool cache(std::size_t n) {
    return input_.available(mark_.index + n) || decodeMore(n);
  }
  bool decodeMore(std::size_t n);
  [[gnu::always_inline]] char32_t ch(std::size_t k = 0) const { return input_.at(mark_.index + k); }
  [[gnu::always_inline]] void advance() {
    ++mark_.index;
    ++mark_.column;
  }
  // The input bytes from the current position that a step may read as
  // they are, `limit` of them: ASCII characters decoded already, with four
  // more decoded beyond them, as far as the steps below look ahead. So a
  // step that reads only these decodes nothing the character steps would
  // not. Null when there are none.
  [[gnu::always_inline]] const char* asciiAhead(std::size_t& limit) const {
    const std::size_t room = input_.asciiRoom(mark_.index);
    if (room <= 4) return nullptr;
    limit = room - 4;
    return input_.asciiBytes(mark_.index, room);
  }
  void advanceLine();
  void readChar(std::string& out);
  // Appends the next `n` characters, which are decoded, and moves past them
  // on the current line.
  void readChars(std::size_t n, std::string& out);
  // The number of characters from the current position on that stay in the
  // line's run of plain-scalar text: up to a blank, a line break, the end,
  // a ':' before a blank (or before a flow indicator inside a flow), or a
  // flow indicator inside a flow. `length` is that number; on entry, how
  // many of those characters are known already.
  bool measurePlainRun(std::size_t& length);
  void readLine(std::string& out);
  // "---" or "..." at the start of a line, followed by a blank or break;
  // a '#' that begins a comment. The common answer is found inline.
  [[gnu::always_inline]] bool atDocumentIndicator() const {
    return mark_.column == 0 && documentIndicatorAtLineStart();
  }
  bool documentIndicatorAtLineStart() const;
  bool inLineIndentation() const;
  [[gnu::always_inline]] bool atComment() const { return ch() == '#' && commentCanStart(); }
  bool commentCanStart() const;
  // Whether the character `k` places ahead begins content: neither a line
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
  [[gnu::cold, gnu::noinline]] Token* settleFailed();
  [[gnu::always_inline]] inline bool fetchMoreTokens();
  bool fetchNextToken();
  void append(Token&& t);
  // Queues a token of `type` from `start` to the current position.
  Token& emit(TokenType type, Mark start, ScalarStyle style = ScalarStyle::Plain);
  // Queues a token without text at `mark`, as token number `tokenNumber`.
  void insert(std::size_t tokenNumber, TokenType type, Mark mark);

  // Simple keys, indentation, flow level.
  [[gnu::always_inline]] bool staleSimpleKeys() {
    const SimpleKey* key = firstLiveKey();
    return !key || (key->possible && !isStale(*key)) || dropStaleSimpleKeys();
  }
  // The lowest slot that may hold a possible key, or null.
  [[gnu::always_inline]] const SimpleKey* firstLiveKey() const {
    const SimpleKey* key = simpleKeys_.data() + firstLive_;
    return key < std::to_address(simpleKeys_.end()) ? key : nullptr;
  }
  // The scanner has left the key's line or gone too far from it.
  [[gnu::always_inline]] bool isStale(const SimpleKey& key) const {
    return key.mark.line < mark_.line || key.mark.index + kMaxSimpleKeyLength < mark_.index;
  }
  bool dropStaleSimpleKeys();
  bool saveSimpleKey();
  bool removeSimpleKey();
  bool increaseFlowLevel();
  void decreaseFlowLevel();
  // Opens a block collection when `column` is deeper than the current
  // indentation, outside flows.
  [[gnu::always_inline]] bool rollIndent(long column, std::optional<std::size_t> number,
                                         TokenType type, Mark mark) {
    return flowLevel_ > 0 || indent_ >= column || openBlock(column, number, type, mark);
  }
  bool openBlock(long column, std::optional<std::size_t> number, TokenType type, Mark mark);
  // Closes the block collections deeper than `column`.
  [[gnu::always_inline]] void unrollIndent(long column) {
    if (flowLevel_ == 0 && indent_ > column) closeBlocks(column);
  }
  void closeBlocks(long column);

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
  bool scanToNextToken();

  // Scanners of multi-character tokens; each appends its token.
  bool scanDirective();
  bool scanVersionNumber(Mark start, int& number);
  bool scanTagHandle(bool directive, Mark start, std::string& handle);
  bool scanTagUri(bool verbatim, bool directive, std::string_view head, Mark start,
                  std::string& uri);
  bool scanUriEscapes(Mark start, std::string& out);
  // The white space between two parts of a flow or plain scalar.
  struct Gap {
    bool leadingBlanks = false;  // a line break was met
    // The blanks before any break, by the index of the first and their
    // number: they are still decoded when the gap is flushed.
    std::size_t blanksFrom = 0;
    std::size_t blanks = 0;
    char32_t leadingBreak = 0;  // the first break as the text takes it; 0 for none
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
  bool scanPlainScalar();
  // The rest of a plain scalar from the current position: the token with its
  // text so far, where it started and where its last run ended, the blanks
  // just read after that run, whether the reading stands at a gap after a
  // run, and how many characters from here on belong to the next run.
  bool scanPlainRest(Token& token, Mark start, Mark end, std::size_t blanks, bool inGap,
                     std::size_t known);

  bool fail(std::string_view problem, Mark context);
  // The nesting went deeper than kMaxDepth.
  [[gnu::cold, gnu::noinline]] bool failDepth(Mark context);

  InputDecoder input_;
  Mark mark_;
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
