// Test helper: the bytes of a text in UTF-16, for the reader's encodings.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

// The UTF-16 code units of `text` as bytes in the given order, after a
// byte-order mark when `bom` is set.
inline std::string utf16Bytes(std::u16string_view text, bool littleEndian, bool bom) {
  std::string out;
  auto put = [&](char16_t unit) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    out += littleEndian ? low : high;
    out += littleEndian ? high : low;
  };
  if (bom) put(0xFEFF);
  for (char16_t unit : text) put(unit);
  return out;
}

}  // namespace launcher
