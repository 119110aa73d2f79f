#include "config/yaml/input.h"

#include <algorithm>

#include "config/yaml/ascii_run.h"
#include "config/yaml/syntax_error.h"
#include "platform/utf.h"

namespace launcher::yaml {

bool isAllowedCharacter(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c == 0x85 ||
         (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

namespace {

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

constexpr const char* kControl = "control characters are not allowed";

}  // namespace

InputDecoder::InputDecoder(std::string_view bytes) : bytes_(bytes) {
  const auto byte = [&](std::size_t i) {
    return i < bytes_.size() ? static_cast<unsigned char>(bytes_[i]) : 0u;
  };
  if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    next_ = 3;
  } else if (byte(0) == 0xFF && byte(1) == 0xFE) {
    encoding_ = Encoding::Utf16Le;
    next_ = 2;
  } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
    encoding_ = Encoding::Utf16Be;
    next_ = 2;
  }
  filled_ = next_;
  text_ = reinterpret_cast<const unsigned char*>(bytes_.data()) + next_;
  // Room for UTF-16 text of ASCII characters, one byte for two.
  if (encoding_ != Encoding::Utf8) transcoded_.reserve(bytes_.size() / 2);
}

bool InputDecoder::fail(const char* problem) {
  error_ = syntaxError(ProblemGroup::Character, problem, ProblemPlace{});
  return false;
}

bool InputDecoder::decodeUpTo(std::size_t chars) {
  if (error_) return false;
  while (chars_ < chars && filled_ < bytes_.size()) {
    // Blocks are aligned to the start of the input, so the first one is
    // shortened by the byte-order mark.
    filled_ = std::min((filled_ / kBlockSize + 1) * kBlockSize, bytes_.size());
    const bool ok =
        encoding_ == Encoding::Utf8 ? decodeUtf8Block(filled_) : decodeUtf16Block(filled_);
    if (!ok) return false;
  }
  return true;
}

bool InputDecoder::decodeUtf8Block(std::size_t end) {
  const std::string_view block = bytes_.substr(0, end);
  const bool last = end >= bytes_.size();
  const auto* src = reinterpret_cast<const unsigned char*>(block.data());
  const std::size_t start = text_ - src;  // the byte-order mark's length
  const char* problem = nullptr;
  std::size_t i = next_;
  while (i < end) {
    const std::size_t run = allowedAsciiRun(src + i, end - i);
    i += run;
    chars_ += run;
    if (i >= end) break;
    if (src[i] < 0x80) {
      problem = kControl;
      break;
    }
    const Utf8Decoded d = decodeUtf8(block, i);
    if (d.problem == Utf8Problem::Incomplete && !last) break;  // ends in the next block
    if (d.problem != Utf8Problem::None) {
      problem = utf8ProblemText(d.problem);
      break;
    }
    if (!isAllowedCharacter(d.cp)) {
      problem = kControl;
      break;
    }
    i += d.length;
    ++chars_;
  }
  next_ = i;
  size_ = i - start;
  return problem ? fail(problem) : true;
}

bool InputDecoder::decodeUtf16Block(std::size_t end) {
  const std::string_view block = bytes_.substr(0, end);
  const bool last = end >= bytes_.size();
  const bool littleEndian = encoding_ == Encoding::Utf16Le;
  auto unit = [&](std::size_t i) -> char32_t {
    auto lo = static_cast<unsigned char>(block[i + (littleEndian ? 0 : 1)]);
    auto hi = static_cast<unsigned char>(block[i + (littleEndian ? 1 : 0)]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  const char* problem = nullptr;
  std::size_t i = next_;
  while (i < end) {
    const std::size_t left = end - i;
    if (left < 2) {
      if (last) problem = "incomplete UTF-16 character";
      break;
    }
    char32_t c = unit(i);
    std::size_t length = 2;
    if (c >= 0xDC00 && c <= 0xDFFF) {
      problem = "unexpected low surrogate area";
      break;
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (left < 4) {
        if (last) problem = "incomplete UTF-16 surrogate pair";
        break;
      }
      char32_t second = unit(i + 2);
      if (second < 0xDC00 || second > 0xDFFF) {
        problem = "expected low surrogate area";
        break;
      }
      c = 0x10000 + ((c & 0x3FF) << 10) + (second & 0x3FF);
      length = 4;
    }
    if (!isAllowedCharacter(c)) {
      problem = kControl;
      break;
    }
    appendUtf8(transcoded_, c);
    ++chars_;
    i += length;
  }
  next_ = i;
  text_ = reinterpret_cast<const unsigned char*>(transcoded_.data());
  size_ = transcoded_.size();
  return problem ? fail(problem) : true;
}

}  // namespace launcher::yaml
