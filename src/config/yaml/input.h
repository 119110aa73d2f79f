// Input decoding for the YAML reader: detects the encoding by its byte-order
// mark, decodes the raw bytes block by block as the scanner asks for
// characters, and checks that every character is allowed in a YAML text.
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
  // Raw bytes are decoded in blocks of this size, aligned to the start of
  // the input; a problem anywhere in a decoded block ends the reading.
  static constexpr std::size_t kBlockSize = 512;

  explicit InputDecoder(std::string_view bytes);

  // Decodes blocks until the character at index `end - 1` is available or
  // the input is exhausted. Returns false on a character problem (sticky).
  bool ensure(std::size_t end) { return available(end) || decodeUpTo(end); }

  // True when the characters before `end` are decoded already.
  bool available(std::size_t end) const { return end <= chars_.size(); }

  // The character problem after `ensure` failed.
  const Error& error() const { return *error_; }

  // The decoded character at `index`, or 0 beyond the end of the input.
  // Only valid for indexes that `ensure` has made available.
  char32_t at(std::size_t index) const { return index < chars_.size() ? chars_[index] : 0; }

  // True when `index` lies beyond the last character of the input; needs a
  // preceding `ensure(index + 1)`.
  bool pastEnd(std::size_t index) const { return index >= chars_.size() && exhausted(); }

  Encoding encoding() const { return encoding_; }

 private:
  bool exhausted() const { return raw_ >= bytes_.size() && pending_.empty(); }
  bool decodeUpTo(std::size_t end);
  bool decodeBlock();
  // Decodes complete characters from `pending_`; `last` is true for the
  // final block. Leaves an incomplete trailing sequence in `pending_`.
  bool decodePending(bool last);
  bool fail(const char* problem);

  std::string_view bytes_;
  std::size_t raw_ = 0;   // next raw byte to put into a block
  std::string pending_;   // raw bytes of a block not yet decoded
  std::u32string chars_;  // every character decoded so far
  Encoding encoding_ = Encoding::Utf8;
  std::optional<Error> error_;
};

// True for the characters a YAML text may hold.
bool isAllowedCharacter(char32_t c);

}  // namespace launcher::yaml
