#include "config/yaml/input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "config/yaml/syntax_error.h"
#include "platform/utf.h"

namespace launcher::yaml {

bool isAllowedCharacter(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c == 0x85 ||
         (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

namespace {

// The ASCII characters a YAML text may hold: tab, line feed, carriage
// return and the printable ones.
constexpr std::array<bool, 128> kAllowedAscii = [] {
  std::array<bool, 128> t{};
  for (unsigned char c = 0; c < 128; ++c) {
    t[c] = c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E);
  }
  return t;
}();

// Copies the characters of `src` from `i` on, before `end`, to `dst` from
// `out` on, sixteen at a time while each of the sixteen is printable ASCII,
// a tab or a line break; gives the index where it stopped.
std::size_t copyAsciiRun(const unsigned char* src, std::size_t i, std::size_t end, char32_t* dst,
                         std::size_t& out) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= end) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // Below 0x20 as signed bytes: the control characters and every byte
    // beyond ASCII; of those only tab, line feed and carriage return pass.
    const __m128i low = _mm_cmplt_epi8(x, _mm_set1_epi8(0x20));
    const __m128i breaks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\t')),
                                                     _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))),
                                        _mm_cmpeq_epi8(x, _mm_set1_epi8('\r')));
    const __m128i bad =
        _mm_or_si128(_mm_andnot_si128(breaks, low), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)));
    if (_mm_movemask_epi8(bad) != 0) break;
    const __m128i lo = _mm_unpacklo_epi8(x, zero);
    const __m128i hi = _mm_unpackhi_epi8(x, zero);
    auto* d = reinterpret_cast<__m128i*>(dst + out);
    _mm_storeu_si128(d, _mm_unpacklo_epi16(lo, zero));
    _mm_storeu_si128(d + 1, _mm_unpackhi_epi16(lo, zero));
    _mm_storeu_si128(d + 2, _mm_unpacklo_epi16(hi, zero));
    _mm_storeu_si128(d + 3, _mm_unpackhi_epi16(hi, zero));
    out += 16;
    i += 16;
  }
#else
  (void)src, (void)end, (void)dst, (void)out;
#endif
  return i;
}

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
  bomLength_ = next_;
  asciiSoFar_ = encoding_ == Encoding::Utf8;
  // Room for every character of a small input at once; a large one is
  // released behind the reading as it goes.
  std::size_t units = encoding_ == Encoding::Utf8 ? bytes_.size() : bytes_.size() / 2;
  reserveMore(std::min(units, 4 * kReleaseMinimum));
}

void InputDecoder::reserveMore(std::size_t n) {
  if (size_ + n <= capacity_) return;
  const std::size_t capacity = std::max(size_ + n, 2 * capacity_);
  std::unique_ptr<char32_t[]> grown(new char32_t[capacity]);
  if (size_ > 0) std::memcpy(grown.get(), chars_.get(), size_ * sizeof(char32_t));
  chars_ = std::move(grown);
  capacity_ = capacity;
}

bool InputDecoder::fail(const char* problem) {
  error_ = syntaxError(ProblemGroup::Character, problem, ProblemPlace{});
  return false;
}

void InputDecoder::drop(std::size_t index) {
  const std::size_t gone = index - base_;
  std::memmove(chars_.get(), chars_.get() + gone, (size_ - gone) * sizeof(char32_t));
  size_ -= gone;
  base_ = index;
}

bool InputDecoder::decodeUpTo(std::size_t end) {
  if (error_) return false;
  while (end_ < end && filled_ < bytes_.size()) {
    if (!decodeBlock()) return false;
  }
  return true;
}

bool InputDecoder::decodeBlock() {
  // Blocks are aligned to the start of the input, so the first one is
  // shortened by the byte-order mark.
  filled_ = std::min((filled_ / kBlockSize + 1) * kBlockSize, bytes_.size());
  // At most one character for each byte still to decode.
  reserveMore(filled_ - next_);
  const std::size_t had = size_;
  return encoding_ == Encoding::Utf8 ? decodeUtf8Block(had) : decodeUtf16Block(had);
}

bool InputDecoder::decodeUtf8Block(std::size_t out) {
  const std::string_view block = bytes_.substr(0, filled_);
  const bool last = filled_ >= bytes_.size();
  char32_t* dst = chars_.get();
  const char* problem = nullptr;
  const auto* src = reinterpret_cast<const unsigned char*>(block.data());
  std::size_t i = next_;
  while (i < block.size()) {
    i = copyAsciiRun(src, i, block.size(), dst, out);
    // A run of ASCII characters without further checks: eight at a time
    // while none of them is a control character, DEL or beyond ASCII.
    while (i + 8 <= block.size()) {
      std::uint64_t word;
      std::memcpy(&word, src + i, 8);
      constexpr std::uint64_t kOnes = 0x0101010101010101;
      constexpr std::uint64_t kHigh = 0x8080808080808080;
      const std::uint64_t below = (word - 0x20 * kOnes) & ~word;  // bytes below 0x20
      const std::uint64_t del = ((word ^ 0x7F * kOnes) - kOnes) & ~(word ^ 0x7F * kOnes);
      if ((word | below | del) & kHigh) {
        // One by one; a tab or a line break goes on to the next eight.
        const std::size_t stop = i + 8;
        while (i < stop && src[i] < 0x80 && kAllowedAscii[src[i]]) dst[out++] = src[i++];
        if (i < stop) break;
        continue;
      }
      // Written out: at -Os a loop here would cost more than the copying.
      char32_t* d = dst + out;
      const unsigned char* b = src + i;
      d[0] = b[0], d[1] = b[1], d[2] = b[2], d[3] = b[3];
      d[4] = b[4], d[5] = b[5], d[6] = b[6], d[7] = b[7];
      out += 8;
      i += 8;
    }
    while (i < block.size() && src[i] < 0x80 && kAllowedAscii[src[i]]) dst[out++] = src[i++];
    if (i >= block.size()) break;
    if (src[i] < 0x80) {
      problem = "control characters are not allowed";
      break;
    }
    if (asciiSoFar_) {
      asciiEnd_ = base_ + out;
      asciiSoFar_ = false;
    }
    const Utf8Decoded d = decodeUtf8(block, i);
    if (d.problem == Utf8Problem::Incomplete && !last) break;  // ends in the next block
    if (d.problem != Utf8Problem::None) {
      problem = utf8ProblemText(d.problem);
      break;
    }
    if (!isAllowedCharacter(d.cp)) {
      problem = "control characters are not allowed";
      break;
    }
    dst[out++] = d.cp;
    i += d.length;
  }
  size_ = out;
  end_ = base_ + out;
  next_ = i;
  if (asciiSoFar_) asciiEnd_ = base_ + out;
  return problem ? fail(problem) : true;
}

bool InputDecoder::decodeUtf16Block(std::size_t out) {
  const std::string_view block = bytes_.substr(0, filled_);
  const bool last = filled_ >= bytes_.size();
  const bool littleEndian = encoding_ == Encoding::Utf16Le;
  char32_t* dst = chars_.get();
  auto unit = [&](std::size_t i) -> char32_t {
    auto lo = static_cast<unsigned char>(block[i + (littleEndian ? 0 : 1)]);
    auto hi = static_cast<unsigned char>(block[i + (littleEndian ? 1 : 0)]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  const char* problem = nullptr;
  std::size_t i = next_;
  while (i < block.size()) {
    const std::size_t left = block.size() - i;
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
      problem = "control characters are not allowed";
      break;
    }
    dst[out++] = c;
    i += length;
  }
  size_ = out;
  end_ = base_ + out;
  next_ = i;
  return problem ? fail(problem) : true;
}

}  // namespace launcher::yaml
