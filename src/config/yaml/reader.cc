#include "config/yaml/reader.h"

#include <algorithm>

#include "config/yaml/syntax_error.h"

namespace launcher::yaml {

bool isAllowedCharacter(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c == 0x85 ||
         (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

Reader::Reader(std::string_view input) : input_(input) {
  auto starts = [&](std::string_view bom) { return input_.substr(0, bom.size()) == bom; };
  if (starts("\xEF\xBB\xBF")) {
    raw_ = 3;
  } else if (starts("\xFF\xFE")) {
    encoding_ = Encoding::Utf16Le;
    raw_ = 2;
  } else if (starts("\xFE\xFF")) {
    encoding_ = Encoding::Utf16Be;
    raw_ = 2;
  }
  // Room for every character at once; UTF-16 needs two bytes for each.
  chars_.reserve(encoding_ == Encoding::Utf8 ? input_.size() : input_.size() / 2);
}

bool Reader::fail(const char* problem) {
  error_ = syntaxError(ProblemGroup::Character, problem, ProblemPlace{});
  return false;
}

bool Reader::decodeUpTo(std::size_t end) {
  if (error_) return false;
  while (chars_.size() < end && raw_ < input_.size()) {
    if (!decodeBlock()) return false;
  }
  return true;
}

bool Reader::decodeBlock() {
  // Blocks are aligned to the start of the input, so the first one is
  // shortened by the byte-order mark.
  std::size_t blockEnd = (raw_ / kBlockSize + 1) * kBlockSize;
  std::size_t n = std::min(blockEnd, input_.size()) - raw_;
  pending_.append(input_.substr(raw_, n));
  raw_ += n;
  return decodePending(raw_ >= input_.size());
}

namespace {

// The outcome of decoding one character from the front of a byte string.
struct Decoded {
  char32_t ch = 0;
  std::size_t length = 0;  // 0: more bytes are needed
  const char* problem = nullptr;
};

Decoded decodeUtf8(std::string_view s, bool last) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b = byte(0);
  std::size_t width = (b & 0x80) == 0      ? 1
                      : (b & 0xE0) == 0xC0 ? 2
                      : (b & 0xF0) == 0xE0 ? 3
                      : (b & 0xF8) == 0xF0 ? 4
                                           : 0;
  if (width == 0) return {0, 0, "invalid leading UTF-8 octet"};
  for (std::size_t i = 1; i < width && i < s.size(); ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0, "invalid trailing UTF-8 octet"};
  }
  if (s.size() < width) {
    if (last) return {0, 0, "incomplete UTF-8 octet sequence"};
    return {};
  }
  char32_t value = width == 1 ? b : width == 2 ? (b & 0x1F) : width == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t i = 1; i < width; ++i) value = (value << 6) | (byte(i) & 0x3F);
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[width]) return {0, 0, "invalid length of a UTF-8 sequence"};
  if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
    return {0, 0, "invalid Unicode character"};
  }
  return {value, width, nullptr};
}

Decoded decodeUtf16(std::string_view s, bool last, bool littleEndian) {
  auto unit = [&](std::size_t i) -> char32_t {
    auto lo = static_cast<unsigned char>(s[i + (littleEndian ? 0 : 1)]);
    auto hi = static_cast<unsigned char>(s[i + (littleEndian ? 1 : 0)]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  if (s.size() < 2) {
    if (last) return {0, 0, "incomplete UTF-16 character"};
    return {};
  }
  char32_t first = unit(0);
  if (first >= 0xDC00 && first <= 0xDFFF) return {0, 0, "unexpected low surrogate area"};
  if (first < 0xD800 || first > 0xDBFF) return {first, 2, nullptr};
  if (s.size() < 4) {
    if (last) return {0, 0, "incomplete UTF-16 surrogate pair"};
    return {};
  }
  char32_t second = unit(2);
  if (second < 0xDC00 || second > 0xDFFF) return {0, 0, "expected low surrogate area"};
  return {0x10000 + ((first & 0x3FF) << 10) + (second & 0x3FF), 4, nullptr};
}

}  // namespace

bool Reader::decodePending(bool last) {
  std::string_view rest = pending_;
  while (!rest.empty()) {
    Decoded d = encoding_ == Encoding::Utf8
                    ? decodeUtf8(rest, last)
                    : decodeUtf16(rest, last, encoding_ == Encoding::Utf16Le);
    if (d.problem) return fail(d.problem);
    if (d.length == 0) break;  // the rest of the sequence is in the next block
    if (!isAllowedCharacter(d.ch)) return fail("control characters are not allowed");
    chars_.push_back(d.ch);
    rest.remove_prefix(d.length);
  }
  pending_ = std::string(rest);
  return true;
}

}  // namespace launcher::yaml
