// Input decoding for the YAML reader: detects the encoding by its byte-order
// mark and, block by block as the scanner asks for characters, checks that
// every character is allowed in a YAML text. The scanner reads the result as
// UTF-8: UTF-8 input in place, UTF-16 input transcoded on the way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace launcher::yaml {

enum class Encoding { Utf8, Utf16Le, Utf16Be };

class InputDecoder {
 public:
  // The input is decoded in blocks of this many input bytes, aligned to the
  // start of the input whatever its encoding; a problem anywhere in a
  // decoded block ends the reading. So where a problem is found depends
  // only on the input bytes and on how many characters the scanner asks for.
  static constexpr std::size_t kBlockSize = 512;

  explicit InputDecoder(std::string_view bytes);

  // Decodes blocks until `chars` characters are decoded or the input is
  // exhausted. Returns false on a character problem (sticky).
  [[gnu::always_inline]] bool ensure(std::size_t chars) {
    return chars <= chars_ || decodeUpTo(chars);
  }

  // The character problem after `ensure` failed.
  const Error& error() const { return *error_; }

  // The text decoded so far as UTF-8: `size()` bytes that hold `chars()`
  // complete characters, each one allowed in a YAML text, so no byte of it
  // is 0. `byte` gives 0 from its end on.
  std::size_t size() const { return size_; }
  std::size_t chars() const { return chars_; }
  [[gnu::always_inline]] unsigned char byte(std::size_t i) const {
    return i < size_ ? text_[i] : 0;
  }
  const char* text(std::size_t i) const { return reinterpret_cast<const char*>(text_ + i); }

  // True when every input byte is decoded.
  bool exhausted() const { return next_ >= bytes_.size(); }

  Encoding encoding() const { return encoding_; }

 private:
  bool decodeUpTo(std::size_t chars);
  // Decodes the next block: the complete characters that begin before its
  // end. A sequence that the block's end cuts is decoded with the next one.
  bool decodeUtf8Block(std::size_t end);
  bool decodeUtf16Block(std::size_t end);
  bool fail(const char* problem);

  std::string_view bytes_;
  std::size_t filled_ = 0;  // end of the input bytes put into blocks so far
  std::size_t next_ = 0;    // first input byte not decoded yet
  Encoding encoding_ = Encoding::Utf8;
  // The decoded text: the input after its byte-order mark for UTF-8, else
  // `transcoded_`.
  const unsigned char* text_ = nullptr;
  std::string transcoded_;
  std::size_t size_ = 0;
  std::size_t chars_ = 0;
  std::optional<Error> error_;
};

// True for the characters a YAML text may hold.
bool isAllowedCharacter(char32_t c);

}  // namespace launcher::yaml
