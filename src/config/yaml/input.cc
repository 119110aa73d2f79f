#include "config/yaml/input.h"

#include <algorithm>

#include "config/yaml/syntax_error.h"
#include "platform/utf.h"

namespace launcher::yaml {

bool isAllowedCharacter(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c == 0x85 ||
         (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

InputDecoder::InputDecoder(std::string_view bytes) : bytes_(bytes) {
  auto starts = [&](std::string_view bom) { return bytes_.substr(0, bom.size()) == bom; };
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
  chars_.reserve(encoding_ == Encoding::Utf8 ? bytes_.size() : bytes_.size() / 2);
}

bool InputDecoder::fail(const char* problem) {
  error_ = syntaxError(ProblemGroup::Character, problem, ProblemPlace{});
  return false;
}

bool InputDecoder::decodeUpTo(std::size_t end) {
  if (error_) return false;
  while (chars_.size() < end && raw_ < bytes_.size()) {
    if (!decodeBlock()) return false;
  }
  return true;
}

bool InputDecoder::decodeBlock() {
  // Blocks are aligned to the start of the input, so the first one is
  // shortened by the byte-order mark.
  std::size_t blockEnd = (raw_ / kBlockSize + 1) * kBlockSize;
  std::size_t n = std::min(blockEnd, bytes_.size()) - raw_;
  pending_.append(bytes_.substr(raw_, n));
  raw_ += n;
  return decodePending(raw_ >= bytes_.size());
}

namespace {

// The outcome of decoding one character from the front of a byte string.
struct Decoded {
  char32_t ch = 0;
  std::size_t length = 0;  // 0: more bytes are needed
  const char* problem = nullptr;
};

// The character problem for a UTF-8 sequence that does not decode.
const char* utf8ProblemText(Utf8Problem problem) {
  switch (problem) {
    case Utf8Problem::InvalidLead:
      return "invalid leading UTF-8 octet";
    case Utf8Problem::InvalidTrailing:
      return "invalid trailing UTF-8 octet";
    case Utf8Problem::Incomplete:
      return "incomplete UTF-8 octet sequence";
    case Utf8Problem::Overlong:
      return "invalid length of a UTF-8 sequence";
    case Utf8Problem::InvalidCodePoint:
    case Utf8Problem::None:
      break;
  }
  return "invalid Unicode character";
}

Decoded decodeUtf8Char(std::string_view s, bool last) {
  const Utf8Decoded d = decodeUtf8(s, 0);
  if (d.problem == Utf8Problem::None) return {d.cp, d.length, nullptr};
  if (d.problem == Utf8Problem::Incomplete && !last) return {};
  return {0, 0, utf8ProblemText(d.problem)};
}

Decoded decodeUtf16Char(std::string_view s, bool last, bool littleEndian) {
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

bool InputDecoder::decodePending(bool last) {
  std::string_view rest = pending_;
  while (!rest.empty()) {
    Decoded d = encoding_ == Encoding::Utf8
                    ? decodeUtf8Char(rest, last)
                    : decodeUtf16Char(rest, last, encoding_ == Encoding::Utf16Le);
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
