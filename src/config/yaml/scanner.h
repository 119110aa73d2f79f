// The scanner: splits the decoded text into tokens. Tokens are fetched
// lazily into a queue; a token that could still be the key of a simple
// (implicit) key is held back until the ':' that decides it is found or
// ruled out, because the KEY and BLOCK-MAPPING-START tokens that belong in
// front of it are only known then.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/yaml/reader.h"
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
  // Tokens kept in the queue beyond the one the parser looks at.
  static constexpr std::size_t kLookahead = 3;

  explicit Scanner(std::string_view input);

  // The next token, fetched if needed; valid until `skip`. Errors are sticky.
  Result<const Token*> peek();
  // Drops the token returned by the last `peek`.
  void skip();

 private:
  struct SimpleKey {
    bool possible = false;
    bool required = false;
    std::size_t tokenNumber = 0;
    Mark mark;
  };

  // Characters.
  Status cache(std::size_t n) { return reader_.ensure(mark_.index + n); }
  char32_t ch(std::size_t k = 0) const { return reader_.at(mark_.index + k); }
  void advance();
  void advanceLine();
  void readChar(std::string& out);
  void readLine(std::string& out);
  bool atDocumentIndicator() const;
  bool inLineIndentation() const;

  // Token queue.
  Status fetchMoreTokens();
  Status fetchNextToken();
  void append(Token t);
  void insert(std::size_t tokenNumber, Token t);
  Token simple(TokenType type, Mark start) const;

  // Simple keys, indentation, flow level.
  Status staleSimpleKeys();
  Status saveSimpleKey();
  Status removeSimpleKey();
  Status increaseFlowLevel();
  void decreaseFlowLevel();
  Status rollIndent(long column, std::optional<std::size_t> number, TokenType type, Mark mark);
  void unrollIndent(long column);

  // Fetchers, one per kind of token.
  Status fetchStreamStart();
  Status fetchStreamEnd();
  Status fetchDirective();
  Status fetchDocumentIndicator(TokenType type);
  Status fetchFlowCollectionStart(TokenType type);
  Status fetchFlowCollectionEnd(TokenType type);
  Status fetchFlowEntry();
  Status fetchBlockEntry();
  Status fetchKey();
  Status fetchValue();
  Status fetchAnchor(TokenType type);
  Status fetchTag();
  Status fetchBlockScalar(bool literal);
  Status fetchFlowScalar(bool single);
  Status fetchPlainScalar();
  Status scanToNextToken();

  // Scanners of multi-character tokens; each appends its token.
  Status scanDirective();
  Status scanVersionNumber(Mark start, int& number);
  Status scanTagHandle(bool directive, Mark start, std::string& handle);
  Status scanTagUri(bool verbatim, bool directive, std::string_view head, Mark start,
                    std::string& uri);
  Status scanUriEscapes(Mark start, std::string& out);
  // The white space between two parts of a flow or plain scalar.
  struct Gap {
    bool leadingBlanks = false;  // a line break was met
    std::string whitespaces;
    std::string leadingBreak;
    std::string trailingBreaks;
    void flush(std::string& text);
  };
  Status scanGap(Gap& gap, long tabIndent, Mark start);
  Status scanBlockScalarBreaks(long& indent, std::string& breaks, Mark start, Mark& end);
  Status scanBlockScalar(bool literal);
  Status scanFlowScalar(bool single);
  Status scanPlainScalar();

  Status fail(std::string_view problem, Mark context);

  Reader reader_;
  Mark mark_;
  std::deque<Token> tokens_;
  std::size_t tokensParsed_ = 0;  // tokens handed to the parser and skipped
  bool streamStartProduced_ = false;
  bool streamEndProduced_ = false;
  long indent_ = -1;
  std::vector<long> indents_;
  bool simpleKeyAllowed_ = false;
  std::vector<SimpleKey> simpleKeys_;
  std::size_t flowLevel_ = 0;
  bool lastWasJsonNode_ = false;
  std::optional<Mark> lastTab_;  // the last tab skipped between block tokens  // a ':' right after it is a value indicator
  std::optional<Error> error_;
};

}  // namespace launcher::yaml
