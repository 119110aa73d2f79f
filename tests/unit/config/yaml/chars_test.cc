// The character classes: every derived form (the byte table, the vector
// and the one-byte run of allowed ASCII) against the definitions, over all
// bytes; the multi-byte line breaks against their code points.
#include "config/yaml/chars.h"

#include <gtest/gtest.h>

#include <string>

#include "config/yaml/ascii_run.h"
#include "config/yaml/input.h"
#include "platform/utf.h"

namespace launcher::yaml {
namespace {

TEST(YamlChars, TableHoldsEveryClassAsDefined) {
  const struct {
    ByteClass cls;
    bool (*definition)(unsigned char);
  } classes[] = {
      {kBlank, isBlankByte},
      {kAsciiBreak, isAsciiBreak},
      {kFlowIndicator, isFlowIndicatorByte},
      {kWord, isWordByte},
      {kHex, isHexByte},
      {kIndicatorOrBlank, isIndicatorOrBlankByte},
      {kUri, isUriByte},
      {kAllowedAscii, isAllowedAsciiByte},
  };
  for (unsigned b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    for (const auto& k : classes) {
      EXPECT_EQ(inClass(c, k.cls), k.definition(c)) << "byte " << b << " class " << int(k.cls);
      // No class holds a byte of a multi-byte character.
      if (b >= 0x80) {
        EXPECT_FALSE(k.definition(c)) << "byte " << b;
      }
    }
    EXPECT_EQ(isAllowedAsciiByte(c), b < 0x80 && isAllowedCharacter(b)) << "byte " << b;
  }
  // The sets as the syntax names them.
  for (char c : std::string(",[]{}")) EXPECT_TRUE(isFlowIndicator(c)) << c;
  for (char c : std::string("-?:,[]{}#&*!|>'\"%@` \t\r\n")) {
    EXPECT_TRUE(inClass(c, kIndicatorOrBlank)) << c;
  }
  EXPECT_TRUE(inClass(0, kIndicatorOrBlank));  // the end
  EXPECT_FALSE(inClass('.', kIndicatorOrBlank));
  EXPECT_TRUE(isWord('_') && isWord('-') && isWord('7') && !isWord('.'));
  EXPECT_EQ(hexValue('0'), 0);
  EXPECT_EQ(hexValue('a'), 10);
  EXPECT_EQ(hexValue('F'), 15);
}

TEST(YamlChars, RunSetsHoldTheirDefinitionsAsciiOnly) {
  const struct {
    const ByteSet* set;
    bool (*definition)(unsigned char);
    const char* name;
  } sets[] = {
      {&kPlainRunBytes, [](unsigned char b) { return isPlainRunByte(b, false); }, "plain"},
      {&kPlainFlowRunBytes, [](unsigned char b) { return isPlainRunByte(b, true); }, "flow"},
      {&kQuotedRunBytes, isQuotedRunByte, "quoted"},
      {&kLineBytes, isLineByte, "line"},
      {&kNameBytes, isNameByte, "name"},
  };
  for (const auto& k : sets) {
    for (unsigned b = 0; b < 256; ++b) {
      const auto c = static_cast<unsigned char>(b);
      EXPECT_EQ((*k.set)[b], k.definition(c)) << k.name << " byte " << b;
      // The scanner counts a byte of a run set as one character.
      if ((*k.set)[b]) {
        EXPECT_TRUE(isAllowedAsciiByte(c)) << k.name << " byte " << b;
      }
    }
    std::string text = "ab,c d";
    const std::size_t span = spanOf(*k.set, text.data(), text.size());
    EXPECT_LE(span, text.size());
    for (std::size_t i = 0; i < span; ++i)
      EXPECT_TRUE((*k.set)[static_cast<unsigned char>(text[i])]);
    if (span < text.size()) {
      EXPECT_FALSE((*k.set)[static_cast<unsigned char>(text[span])]) << k.name;
    }
  }
  // What ends each kind of run.
  EXPECT_FALSE(kPlainRunBytes[':'] || kPlainRunBytes[' '] || kPlainRunBytes['\t']);
  EXPECT_TRUE(kPlainRunBytes[','] && kPlainRunBytes['#'] && !kPlainFlowRunBytes[',']);
  EXPECT_FALSE(kQuotedRunBytes['\''] || kQuotedRunBytes['"'] || kQuotedRunBytes['\\']);
  EXPECT_TRUE(kLineBytes['\t'] && kLineBytes[' '] && !kLineBytes['\r'] && !kLineBytes['\n']);
  EXPECT_FALSE(kNameBytes['{'] || kNameBytes[' ']);
}

TEST(YamlChars, AllowedAsciiRunsStopWhereTheClassEnds) {
  // Each byte value at each place of two vectors' width and the tail after
  // them, in both forms of the run.
  for (unsigned b = 0; b < 256; ++b) {
    for (std::size_t at = 0; at < 37; ++at) {
      std::string text(37, 'x');
      text[at] = static_cast<char>(b);
      const auto* p = reinterpret_cast<const unsigned char*>(text.data());
      const std::size_t expected = isAllowedAsciiByte(static_cast<unsigned char>(b)) ? 37 : at;
      EXPECT_EQ(allowedAsciiRun(p, text.size()), expected) << "byte " << b << " at " << at;
      EXPECT_EQ(allowedAsciiRunScalar(p, text.size()), expected) << "byte " << b << " at " << at;
    }
  }
  EXPECT_EQ(allowedAsciiRun(nullptr, 0), 0u);
}

TEST(YamlChars, LineBreaksBeyondAsciiAndSequenceLengths) {
  for (char32_t cp : {U'\n', U'\r', U'\u0085', U'\u2028', U'\u2029'}) {
    std::string bytes;
    appendUtf8(bytes, cp);
    bytes.resize(3, '\0');
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(lineBreakLength(u[0], u[1], u[2]), cp < 0x80    ? 1u
                                                 : cp < 0x800 ? 2u
                                                              : 3u)
        << static_cast<unsigned>(cp);
  }
  for (char32_t cp : {U'a', U'\u00e9', U'\u2027', U'\u202A', U'\u0084', U'\U0001F600'}) {
    std::string bytes;
    appendUtf8(bytes, cp);
    EXPECT_EQ(utf8SequenceLength(static_cast<unsigned char>(bytes[0])), bytes.size())
        << static_cast<unsigned>(cp);
    bytes.resize(3, '\0');
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(lineBreakLength(u[0], u[1], u[2]), 0u) << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace launcher::yaml
