// Input decoding for the YAML reader: detects the encoding by its byte-order
// mark, decodes the raw bytes block by block as the scanner asks for
// characters, and checks that every character is allowed in a YAML text.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace launcher::yaml {

enum class Encoding { Utf8, Utf16Le, Utf16Be };

class InputDecoder {
 public:
  // Raw bytes are decoded in blocks of this size, aligned to the start of
  // the input; a problem anywhere in a decoded block ends the reading.
  static constexpr std::size_t kBlockSize = 512;

  explicit InputDecoder(std::string_view bytes);

  // Decodes blocks until the character at index `end - 1` is available or
  // the input is exhausted. Returns false on a character problem (sticky).
  bool ensure(std::size_t end) { return available(end) || decodeUpTo(end); }

  // True when the characters before `end` are decoded already.
  bool available(std::size_t end) const { return end <= end_; }

  // The character problem after `ensure` failed.
  const Error& error() const { return *error_; }

  // The decoded character at `index`, or 0 beyond the end of the input.
  // Only valid for indexes that `ensure` has made available and that no
  // `release` has given up.
  [[gnu::always_inline]] char32_t at(std::size_t index) const {
    index -= base_;
    return index < size_ ? chars_[index] : 0;
  }

  // The end of the characters decoded so far, and the decoded characters
  // from `index` on up to that end (`index` as for `at`).
  std::size_t decodedEnd() const { return end_; }
  const char32_t* data(std::size_t index) const { return chars_.get() + (index - base_); }

  // The input bytes of the characters from `index` to `index + n` when
  // every character up to there is a single ASCII byte of UTF-8 input (as
  // in most configuration files), else null. Needs the characters decoded.
  [[gnu::always_inline]] const char* asciiBytes(std::size_t index, std::size_t n) const {
    return index + n <= asciiEnd_ ? bytes_.data() + bomLength_ + index : nullptr;
  }

  // How many characters from `index` on are such single ASCII bytes and
  // decoded already (0 when none are).
  [[gnu::always_inline]] std::size_t asciiRoom(std::size_t index) const {
    return index < asciiEnd_ ? asciiEnd_ - index : 0;
  }

  // True when `index` lies beyond the last character of the input; needs a
  // preceding `ensure(index + 1)`.
  [[gnu::always_inline]] bool pastEnd(std::size_t index) const {
    return index >= end_ && exhausted();
  }

  // The characters before `index` are not asked for again; the memory they
  // take is reused once they are a good part of what is kept.
  void release(std::size_t index) {
    if (index - base_ >= kReleaseMinimum && index - base_ >= size_ / 2) drop(index);
  }

  Encoding encoding() const { return encoding_; }

 private:
  static constexpr std::size_t kReleaseMinimum = 8 * kBlockSize;

  bool exhausted() const { return next_ >= bytes_.size(); }
  bool decodeUpTo(std::size_t end);
  // Decodes the next block: the complete characters that begin before its
  // end. A sequence that the block's end cuts is decoded with the next one.
  bool decodeBlock();
  // Makes room for `n` more characters after the decoded ones.
  void reserveMore(std::size_t n);
  bool decodeUtf8Block(std::size_t out);
  bool decodeUtf16Block(std::size_t out);
  void drop(std::size_t index);
  bool fail(const char* problem);

  std::string_view bytes_;
  std::size_t bomLength_ = 0;
  // The characters before this index are ASCII, each one byte of UTF-8.
  std::size_t asciiEnd_ = 0;
  bool asciiSoFar_ = false;  // no other character decoded yet
  std::size_t filled_ = 0;   // end of the raw bytes put into blocks so far
  std::size_t next_ = 0;     // first raw byte not decoded yet
  std::size_t base_ = 0;     // index of the character in chars_[0]
  // The characters decoded and not released: size_ of them, in room for
  // capacity_. Plain storage, so that making room does not clear it.
  std::unique_ptr<char32_t[]> chars_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t end_ = 0;  // base_ + size_: the index after the last decoded character
  Encoding encoding_ = Encoding::Utf8;
  std::optional<Error> error_;
};

// True for the characters a YAML text may hold.
bool isAllowedCharacter(char32_t c);

}  // namespace launcher::yaml
