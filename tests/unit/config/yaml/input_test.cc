// Input decoding of the YAML reader: byte-order marks, UTF-16, the
// character problems, and decoding in blocks as reading proceeds.
#include "config/yaml/input.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf.h"
#include "support/utf16_bytes.h"
#include "support/yaml_dump.h"

namespace launcher::yaml {
namespace {

using namespace std::string_literals;

const char kConf[] =
    "baseDir: C:/App\n"
    "tavoApplication:\n"
    "  jvmOpts: [-Xmx1g, \"-Dname=\\u00e9\"]\n"
    "  javaExecutable: 'caf\xC3\xA9'\n";
const char16_t kConf16[] =
    u"baseDir: C:/App\n"
    u"tavoApplication:\n"
    u"  jvmOpts: [-Xmx1g, \"-Dname=\\u00e9\"]\n"
    u"  javaExecutable: 'caf\u00e9'\n";

TEST(YamlInput, Utf16WithByteOrderMarkEqualsUtf8) {
  std::string expected = dumpEvents(kConf);
  ASSERT_NE(expected.find("=VAL 'caf\xC3\xA9"), std::string::npos) << expected;
  EXPECT_EQ(dumpEvents(utf16Bytes(kConf16, true, true)), expected);
  EXPECT_EQ(dumpEvents(utf16Bytes(kConf16, false, true)), expected);
  EXPECT_EQ(dumpEvents("\xEF\xBB\xBF" + std::string(kConf)), expected);
  // Characters beyond the BMP as surrogate pairs.
  EXPECT_EQ(dumpEvents(utf16Bytes(u"a: \U0001F600\n", true, true)),
            dumpEvents("a: \xF0\x9F\x98\x80\n"));
}

TEST(YamlInput, Utf16IsTranscodedToTheSameBytesBlockByBlock) {
  // Text of one, two, three and four bytes in UTF-8, over several blocks,
  // a surrogate pair across a block's end among them.
  std::u16string text;
  for (int i = 0; i < 200; ++i) text += u"a\u00e9\u20ac\U0001F600\n";
  const std::string utf8 = utf16ToUtf8(text);
  for (bool littleEndian : {true, false}) {
    const std::string bytes = utf16Bytes(text, littleEndian, true);
    InputDecoder decoder(bytes);
    EXPECT_EQ(decoder.encoding(), littleEndian ? Encoding::Utf16Le : Encoding::Utf16Be);
    // Asked for one character, the decoder decodes one block: 255
    // characters' units after the byte-order mark, less a cut pair.
    ASSERT_TRUE(decoder.ensure(1));
    EXPECT_LT(decoder.chars(), 255u);
    EXPECT_GT(decoder.chars(), 200u);
    EXPECT_EQ(std::string(decoder.text(0), decoder.size()), utf8.substr(0, decoder.size()));
    ASSERT_TRUE(decoder.ensure(bytes.size()));
    EXPECT_EQ(std::string(decoder.text(0), decoder.size()), utf8);
    EXPECT_EQ(decoder.chars(), 5u * 200u);
    EXPECT_TRUE(decoder.exhausted());
    EXPECT_EQ(decoder.byte(decoder.size()), 0);
  }
  // UTF-8 is read in place, after its byte-order mark.
  const std::string withMark = "\xEF\xBB\xBF" + utf8;
  InputDecoder decoder(withMark);
  ASSERT_TRUE(decoder.ensure(withMark.size()));
  EXPECT_EQ(decoder.text(0), withMark.data() + 3);
  EXPECT_EQ(decoder.chars(), 5u * 200u);
}

TEST(YamlInput, Utf16WithoutByteOrderMarkIsRejected) {
  EXPECT_EQ(firstError(utf16Bytes(kConf16, true, false)),
            "yaml: control characters are not allowed");
  EXPECT_EQ(firstError(utf16Bytes(kConf16, false, false)),
            "yaml: control characters are not allowed");
}

TEST(YamlInput, EightBitCodePageIsRejected) {
  // "café" in Latin-1: E9 starts a three-byte sequence that the line feed breaks.
  EXPECT_EQ(firstError("a: 1\nb: caf\xE9\n"), "yaml: invalid trailing UTF-8 octet");
  EXPECT_EQ(firstError("b: caf\xE9"), "yaml: incomplete UTF-8 octet sequence");
  EXPECT_EQ(firstError("b: \xFC"
                       "ber\n"),
            "yaml: invalid leading UTF-8 octet");
}

TEST(YamlInput, CharacterProblemsHaveNoLine) {
  struct Case {
    std::string input;
    std::string error;
  } cases[] = {
      {"a: \x80\n", "yaml: invalid leading UTF-8 octet"},
      {"a: \xF8\x88\x80\x80\x80\n", "yaml: invalid leading UTF-8 octet"},
      {"a: \xC3", "yaml: incomplete UTF-8 octet sequence"},
      {"a: \xE2\x82", "yaml: incomplete UTF-8 octet sequence"},
      {"a: \xC3"
       "A\n",
       "yaml: invalid trailing UTF-8 octet"},
      {"a: \xC0\x80\n", "yaml: invalid length of a UTF-8 sequence"},
      {"a: \xE0\x80\xAF\n", "yaml: invalid length of a UTF-8 sequence"},
      {"a: \xED\xA0\x80\n", "yaml: invalid Unicode character"},
      {"a: \xF4\x90\x80\x80\n", "yaml: invalid Unicode character"},
      {"a: 1\nb: 2\nc: \x01\n", "yaml: control characters are not allowed"},
      {"a: 1\nb: \x7F\n", "yaml: control characters are not allowed"},
      {"a: \xEF\xBF\xBE\n", "yaml: control characters are not allowed"},  // U+FFFE
      {"\xFF\xFE"
       "a",
       "yaml: incomplete UTF-16 character"},
      {"\xFF\xFE"
       "a\0:\0 \0\x00\xDC"s,
       "yaml: unexpected low surrogate area"},
      {"\xFF\xFE"
       "a\0:\0 \0\x00\xD8"
       "b\0"s,
       "yaml: expected low surrogate area"},
      {"\xFF\xFE"
       "a\0:\0 \0\x00\xD8"s,
       "yaml: incomplete UTF-16 surrogate pair"},
      {"\xFE\xFF"
       "\0a\xDC\x00"s,
       "yaml: unexpected low surrogate area"},
  };
  for (const Case& c : cases) EXPECT_EQ(firstError(c.input), c.error) << c.input;
}

TEST(YamlInput, AllowedCharacters) {
  // Tab, NEL, the top of the BMP below FFFE and astral characters pass.
  EXPECT_EQ(firstError("a: \"x\ty\xC2\x85z\xEF\xBF\xBD\xF0\x90\x80\x80\"\n"), "");
  EXPECT_TRUE(isAllowedCharacter(0xFEFF));
  EXPECT_FALSE(isAllowedCharacter(0x1F));
  EXPECT_FALSE(isAllowedCharacter(0x9F));
  EXPECT_TRUE(isAllowedCharacter(0xA0));
  EXPECT_FALSE(isAllowedCharacter(0xFFFF));
}

TEST(YamlInput, EveryAsciiByteIsJudgedAtEveryPlaceInALongRun) {
  // ASCII text is checked several bytes at a time: each byte value at each
  // offset of a comment longer than two such steps, and right after it.
  for (int byte = 1; byte < 0x80; ++byte) {
    const char c = static_cast<char>(byte);
    const bool allowed = c == '\t' || c == '\n' || c == '\r' || (byte >= 0x20 && byte < 0x7F);
    for (std::size_t at = 0; at < 18; ++at) {
      std::string text = "# " + std::string(18, 'x') + "\n";
      text[2 + at] = c;
      SCOPED_TRACE(testing::Message() << "byte " << byte << " at " << at);
      EXPECT_EQ(firstError(text), allowed ? "" : "yaml: control characters are not allowed");
    }
  }
}

TEST(YamlInput, TextBeforeAndAfterTheFirstNonAsciiCharacterReadsTheSame) {
  // The scanner counts characters but reads bytes: the texts and marks
  // around the first character beyond ASCII. With and without a byte-order
  // mark, a first one early, on a block boundary and late.
  const std::string filler = "# " + std::string(600, '-') + "\n";
  const struct {
    std::string input;
    std::string events;
  } cases[] = {
      {"a: plain text\nb: 'quoted'\n",
       "+STR\n+DOC\n+MAP\n=VAL :a\n=VAL :plain text\n=VAL :b\n=VAL 'quoted\n-MAP\n-DOC\n-STR\n"},
      {"\xEF\xBB\xBF"
       "a: plain text\nb: 'quoted'\n",
       "+STR\n+DOC\n+MAP\n=VAL :a\n=VAL :plain text\n=VAL :b\n=VAL 'quoted\n-MAP\n-DOC\n-STR\n"},
      {"a: abc\xC3\xA9"
       "def\nb: xyz\n",
       "+STR\n+DOC\n+MAP\n=VAL :a\n=VAL :abc\xC3\xA9"
       "def\n=VAL :b\n=VAL :xyz\n-MAP\n-DOC\n-STR\n"},
      {"\xEF\xBB\xBF"
       "a: x\nb: \xC3\xA9t\xC3\xA9\nc: 'q'\n",
       "+STR\n+DOC\n+MAP\n=VAL :a\n=VAL :x\n=VAL :b\n=VAL :\xC3\xA9t\xC3\xA9\n=VAL :c\n=VAL "
       "'q\n-MAP\n-DOC\n-STR\n"},
      {"a: before\n" + filler + "b: caf\xC3\xA9\nc: after\n",
       "+STR\n+DOC\n+MAP\n=VAL :a\n=VAL :before\n=VAL :b\n=VAL :caf\xC3\xA9\n=VAL :c\n=VAL "
       ":after\n-MAP\n-DOC\n-STR\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(dumpEvents(c.input), c.events) << c.input;
  // The first non-ASCII character on the first block boundary.
  std::string boundary = "a: '" + std::string(507, 'x') + "\xC3\xA9'\nb: after\n";
  ASSERT_EQ(boundary.find('\xC3'), 511u);
  EXPECT_EQ(dumpEvents(boundary), "+STR\n+DOC\n+MAP\n=VAL :a\n=VAL '" + std::string(507, 'x') +
                                      "\xC3\xA9\n=VAL :b\n=VAL :after\n-MAP\n-DOC\n-STR\n");
}

TEST(YamlInput, SequencesSplitAcrossBlocksDecode) {
  // Byte 511 starts a two-byte character, a UTF-16 surrogate pair straddles
  // the same boundary.
  std::string utf8 = "a: '" + std::string(507, 'x') + "\xC3\xA9'\n";
  ASSERT_EQ(utf8.find('\xC3'), 511u);
  EXPECT_EQ(firstError(utf8), "");
  std::u16string text = u"a: '" + std::u16string(250, u'x') + u"\U0001F600'\n";
  std::string bytes = utf16Bytes(text, true, true);
  ASSERT_EQ(bytes.substr(510, 2), "\x3D\xD8");
  EXPECT_EQ(firstError(bytes), "");
}

TEST(YamlInput, ProblemInADecodedBlockEndsTheLoad) {
  // The first document ends early, but the whole first block is decoded
  // when reading begins.
  std::string early = "a: 1\n---\nb: 2\n# " + std::string(300, '-') + "\x01\n";
  ASSERT_LT(early.size(), InputDecoder::kBlockSize);
  EXPECT_EQ(firstDocumentError(early), "yaml: control characters are not allowed");
  // The same problem in a block the reading never reaches is not seen.
  std::string late = "a: 1\n---\nb: 2\n# " + std::string(1200, '-') + "\x01\n";
  EXPECT_EQ(firstDocumentError(late), "");
  EXPECT_EQ(firstError(late), "yaml: control characters are not allowed");
}

TEST(YamlInput, LongInputsReadToTheEnd) {
  // Many blocks of input; the checks at the end look back along their own
  // line.
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "- a\t# c\n";
  std::string events = dumpEvents(lines + "- \tb\n");
  EXPECT_EQ(events.find("=VAL :b"), events.rfind("=VAL")) << events.substr(events.size() - 200);
  EXPECT_EQ(firstError(lines + "\tb\n"),
            "yaml: line 5001: found character that cannot start any token");
  EXPECT_EQ(firstError(lines + "- x #\xC3"), "yaml: incomplete UTF-8 octet sequence");
}

}  // namespace
}  // namespace launcher::yaml
