// UTF-8 and UTF-16. Text is UTF-8 everywhere inside the launcher: the
// UTF-8 codec below serves everything that reads or writes it byte by byte,
// and the conversions to and from UTF-16 run exactly once, at the Windows
// boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace launcher {

// What is wrong with the UTF-8 sequence at a position, in the order the
// decoder looks for it.
enum class Utf8Problem : std::uint8_t {
  None,
  InvalidLead,       // a byte that begins no sequence: 80-BF or F8-FF
  InvalidTrailing,   // a byte inside the sequence is no continuation byte
  Incomplete,        // the text ends inside the sequence
  Overlong,          // a longer form than the code point needs (C0 80, E0 80 80)
  InvalidCodePoint,  // a surrogate D800-DFFF, or a value above 10FFFF
};

// One decoded sequence. Without a problem, `cp` is the code point and
// `length` the size of its sequence. With a problem, `cp` is 0 and `length`
// is the size of the maximal ill-formed part (at least 1): the lead byte and
// the continuation bytes that some well-formed sequence could still begin
// with, so that a replacement for each such part follows the Unicode
// recommendation.
struct Utf8Decoded {
  char32_t cp = 0;
  std::size_t length = 0;
  Utf8Problem problem = Utf8Problem::None;
};

// Decodes the sequence that begins at `pos`, which must lie inside `text`.
// The sequence's length comes from the bit pattern of its lead byte (C0, C1
// and F5-F7 included); the bytes that are there are checked as continuation
// bytes before a missing end is reported, and the value last.
Utf8Decoded decodeUtf8(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of `cp`, which must be at most 10FFFF.
void appendUtf8(std::string& out, char32_t cp);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view in);

// UTF-8 to UTF-16. A byte sequence that is not valid UTF-8 becomes U+FFFD,
// one per maximal ill-formed part.
std::u16string utf8ToUtf16(std::string_view in);

}  // namespace launcher
