// Character classes of the YAML syntax, on the bytes of validated UTF-8
// text. Each class is defined once, by a predicate over one byte; the table
// `kByteClasses` is derived from the predicates, and a unit test compares
// the two over all 256 bytes. The byte 0 stands for the end of the input:
// the input decoder lets no NUL character through.
//
// Every class holds ASCII bytes only, so a byte of a multi-byte character is
// never in one. The line breaks beyond ASCII (NEL,
// LS, PS) are multi-byte characters: `lineBreakLength` finds them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace launcher::yaml {

// The flow indicators: they end a plain scalar inside a flow collection.
inline constexpr std::string_view kFlowIndicators = ",[]{}";
// The indicators besides the flow indicators: with them, the characters
// that cannot begin a plain scalar by themselves (some of them can when a
// character that continues one follows).
inline constexpr std::string_view kOtherIndicators = "-?:#&*!|>'\"%@`";
// The characters a tag URI may hold besides word characters and '%'.
inline constexpr std::string_view kUriMarks = ";/?:@&=+$,.!~*'()[]#";

constexpr bool in(std::string_view set, unsigned char b) {
  return b != 0 && set.find(static_cast<char>(b)) != std::string_view::npos;
}

// The definitions.
constexpr bool isBlankByte(unsigned char b) { return b == ' ' || b == '\t'; }
constexpr bool isAsciiBreak(unsigned char b) { return b == '\r' || b == '\n'; }
constexpr bool isFlowIndicatorByte(unsigned char b) { return in(kFlowIndicators, b); }
constexpr bool isDigitByte(unsigned char b) { return b >= '0' && b <= '9'; }
// Letters, digits, '_' and '-': the characters of directive names, tag
// handles and, with the URI marks, tag URIs.
constexpr bool isWordByte(unsigned char b) {
  return isDigitByte(b) || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == '-';
}
constexpr bool isHexByte(unsigned char b) {
  return isDigitByte(b) || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
}
// An indicator, a blank, an ASCII line break or the end.
constexpr bool isIndicatorOrBlankByte(unsigned char b) {
  return in(kOtherIndicators, b) || isFlowIndicatorByte(b) || isBlankByte(b) || isAsciiBreak(b) ||
         b == 0;
}
constexpr bool isUriByte(unsigned char b) { return isWordByte(b) || b == '%' || in(kUriMarks, b); }
// The ASCII characters a YAML text may hold: tab, line feed, carriage
// return and the printable ones.
constexpr bool isAllowedAsciiByte(unsigned char b) {
  return b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b <= 0x7E);
}

enum ByteClass : std::uint8_t {
  kBlank = 1,
  kAsciiBreak = 2,
  kFlowIndicator = 4,
  kWord = 8,
  kHex = 16,
  kIndicatorOrBlank = 32,
  kUri = 64,
  kAllowedAscii = 128,
};

// The classes of each byte, from the definitions above.
inline constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    t[b] = static_cast<std::uint8_t>(
        (isBlankByte(c) ? kBlank : 0) | (isAsciiBreak(c) ? kAsciiBreak : 0) |
        (isFlowIndicatorByte(c) ? kFlowIndicator : 0) | (isWordByte(c) ? kWord : 0) |
        (isHexByte(c) ? kHex : 0) | (isIndicatorOrBlankByte(c) ? kIndicatorOrBlank : 0) |
        (isUriByte(c) ? kUri : 0) | (isAllowedAsciiByte(c) ? kAllowedAscii : 0));
  }
  return t;
}();

// True when `b` is in one of `classes`.
constexpr bool inClass(unsigned char b, unsigned classes) {
  return (kByteClasses[b] & classes) != 0;
}

constexpr bool isBlank(unsigned char b) { return inClass(b, kBlank); }
constexpr bool isFlowIndicator(unsigned char b) { return inClass(b, kFlowIndicator); }
constexpr bool isDigit(unsigned char b) { return isDigitByte(b); }
constexpr bool isWord(unsigned char b) { return inClass(b, kWord); }
constexpr bool isHex(unsigned char b) { return inClass(b, kHex); }
constexpr int hexValue(unsigned char b) {
  return isDigit(b) ? b - '0' : (b >= 'a' ? b - 'a' + 10 : b - 'A' + 10);
}

// The ASCII characters that a run of the scanner takes without looking
// further, by the kind of run. A byte beyond ASCII, and the few ASCII
// characters whose fate depends on what follows (':' in a plain scalar),
// are left to the scanner's own tests.
constexpr bool isPlainRunByte(unsigned char b, bool flow) {
  return isAllowedAsciiByte(b) && !isBlankByte(b) && !isAsciiBreak(b) && b != ':' &&
         !(flow && isFlowIndicatorByte(b));
}
constexpr bool isQuotedRunByte(unsigned char b) {
  return isAllowedAsciiByte(b) && b > ' ' && b != '\'' && b != '"' && b != '\\';
}
constexpr bool isLineByte(unsigned char b) { return isAllowedAsciiByte(b) && !isAsciiBreak(b); }
constexpr bool isNameByte(unsigned char b) {
  return isAllowedAsciiByte(b) && !isBlankByte(b) && !isAsciiBreak(b) && !isFlowIndicatorByte(b);
}

// A set of bytes, as a table derived from a definition above.
using ByteSet = std::array<bool, 256>;
template <class Definition>
constexpr ByteSet byteSet(Definition definition) {
  ByteSet t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = definition(static_cast<unsigned char>(b));
  return t;
}
inline constexpr ByteSet kPlainRunBytes =
    byteSet([](unsigned char b) { return isPlainRunByte(b, false); });
inline constexpr ByteSet kPlainFlowRunBytes =
    byteSet([](unsigned char b) { return isPlainRunByte(b, true); });
inline constexpr ByteSet kQuotedRunBytes = byteSet(isQuotedRunByte);
inline constexpr ByteSet kLineBytes = byteSet(isLineByte);
inline constexpr ByteSet kNameBytes = byteSet(isNameByte);

// The number of the `n` bytes from `p` on before the first one not in `set`.
[[gnu::always_inline]] inline std::size_t spanOf(const ByteSet& set, const char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && set[static_cast<unsigned char>(p[i])]) ++i;
  return i;
}

// The number of bytes of the UTF-8 sequence that `lead` begins; `lead` is
// the first byte of a valid sequence.
[[gnu::always_inline]] constexpr std::size_t utf8SequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The number of bytes of the line break that begins with `b0`, `b1`, `b2`
// (CR and LF one each, NEL two, LS and PS three), 0 when none begins there.
// A CR LF pair counts as two breaks here; `Scanner::advanceLine` joins them.
[[gnu::always_inline]] constexpr std::size_t lineBreakLength(unsigned char b0, unsigned char b1,
                                                             unsigned char b2) {
  if (isAsciiBreak(b0)) return 1;
  if (b0 == 0xC2 && b1 == 0x85) return 2;
  if (b0 == 0xE2 && b1 == 0x80 && (b2 == 0xA8 || b2 == 0xA9)) return 3;
  return 0;
}

}  // namespace launcher::yaml
