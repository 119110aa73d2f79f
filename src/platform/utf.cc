#include "platform/utf.h"

#include <algorithm>

namespace launcher {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of the sequence that `lead` announces by its bit pattern, or
// 0 for a byte that begins none.
std::size_t announcedLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The second bytes with which `lead` can begin a well-formed sequence: the
// ranges that leave out overlong forms, surrogates and values above 10FFFF.
// Empty (low above high) for the leads that begin none: C0, C1, F5-F7.
struct ByteRange {
  unsigned char low;
  unsigned char high;
};

ByteRange wellFormedSecondBytes(unsigned char lead) {
  if (lead < 0xC2 || lead > 0xF4) return {1, 0};
  if (lead == 0xE0) return {0xA0, 0xBF};
  if (lead == 0xED) return {0x80, 0x9F};
  if (lead == 0xF0) return {0x90, 0xBF};
  if (lead == 0xF4) return {0x80, 0x8F};
  return {0x80, 0xBF};
}

void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

Utf8Decoded decodeUtf8(std::string_view text, std::size_t pos) {
  auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byteAt(0);
  if (lead < 0x80) return {lead, 1, Utf8Problem::None};
  const std::size_t length = announcedLength(lead);
  if (length == 0) return {0, 1, Utf8Problem::InvalidLead};
  const std::size_t present = std::min(length, text.size() - pos);
  const ByteRange second = wellFormedSecondBytes(lead);
  std::size_t wellFormed = 1;  // bytes that a well-formed sequence could begin with
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < present; ++i) {
    const unsigned char b = byteAt(i);
    if (!isContinuation(b)) return {0, wellFormed, Utf8Problem::InvalidTrailing};
    if (wellFormed == i && (i > 1 || (b >= second.low && b <= second.high))) ++wellFormed;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (present < length) return {0, wellFormed, Utf8Problem::Incomplete};
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length]) return {0, wellFormed, Utf8Problem::Overlong};
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    return {0, wellFormed, Utf8Problem::InvalidCodePoint};
  }
  return {cp, length, Utf8Problem::None};
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
        ++i;
      } else {
        c = kReplacement;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = kReplacement;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::u16string utf8ToUtf16(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (std::size_t pos = 0; pos < in.size();) {
    const Utf8Decoded d = decodeUtf8(in, pos);
    appendUtf16(out, d.problem == Utf8Problem::None ? d.cp : kReplacement);
    pos += d.length;
  }
  return out;
}

}  // namespace launcher
