// What a scalar stands for: the tag it resolves to and, for the kinds the
// configuration record can take, its value.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "config/yaml/node.h"
#include "platform/error.h"

namespace launcher::yaml {

// Short names of the core tags.
inline constexpr std::string_view kNullTag = "!!null";
inline constexpr std::string_view kBoolTag = "!!bool";
inline constexpr std::string_view kIntTag = "!!int";
inline constexpr std::string_view kFloatTag = "!!float";
inline constexpr std::string_view kTimestampTag = "!!timestamp";
inline constexpr std::string_view kStrTag = "!!str";
inline constexpr std::string_view kBinaryTag = "!!binary";
inline constexpr std::string_view kMergeTag = "!!merge";
inline constexpr std::string_view kSeqTag = "!!seq";
inline constexpr std::string_view kMapTag = "!!map";

// The tag an untagged plain scalar resolves to. Tried in order: the null
// words (empty, ~, null, Null, NULL), the boolean words (true/false in three
// spellings each), the float specials (.inf, .nan, ...); then, for a text
// beginning with a digit, + or -: a timestamp (when `timestamps`), an
// integer within 64 bits (decimal, 0x, 0o, 0b or leading-zero octal, with
// underscores removed and an optional sign), a decimal float; for a text
// beginning with ".": a decimal float; anything else is !!str. "<<" is
// !!merge; whether a node is read as a merge key is decided by the record
// filling (a plain untagged or !!merge-tagged key "<<").
std::string_view resolvePlain(std::string_view text, bool timestamps = true);

// The tag of a node as value errors name it: the explicit tag if one was
// given; else !!str for a quoted or block scalar, the resolved tag for a
// plain scalar, !!seq or !!map.
std::string_view nodeTag(const NodeTree& tree, const Node& given);

// Text equality with the sizes compared first: most texts that are compared
// differ in size, and their bytes are then never looked at.
[[gnu::always_inline]] inline bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// True for the texts that an untagged plain scalar resolves to !!null by:
// empty, ~, null, Null, NULL. Sorted by size, so that most texts are turned
// away by their size alone.
inline bool isNullWord(std::string_view text) {
  constexpr std::string_view kNull = "null", kNullTitle = "Null", kNullUpper = "NULL";
  switch (text.size()) {
    case 0:
      return true;
    case 1:
      return text[0] == '~';
    case 4:
      return sameText(text, kNull) || sameText(text, kNullTitle) || sameText(text, kNullUpper);
    default:
      return false;
  }
}

// A scalar read for a member.
struct ScalarValue {
  std::string_view text;  // the node's text, or the bytes of a !!binary scalar
  bool isNull = false;
  bool isBool = false;
  bool boolValue = false;
  bool isInt = false;  // it resolved to !!int; intValue() gives the number
  // True when the value stands as text: it resolved to !!str, or it carries
  // a tag that is not a core kind (such as !local or !!binary).
  bool isText = false;
  bool decoded = false;  // `text` views the decoded bytes of a !!binary scalar
};

// Resolves a scalar node. An explicit !!bool, !!int, !!float, !!null or
// !!timestamp tag must fit what the text resolves to (an integer also fits
// !!float), else "yaml: cannot decode <kind> `<text>` as a <tag>"; a !!binary
// scalar must hold valid base64, else "yaml: !!binary value contains invalid
// base64 data". The bytes of a !!binary scalar are decoded into `bytes`,
// which the value's text then views.
Result<ScalarValue> resolveScalar(const NodeTree& tree, const Node& node, std::string& bytes);

// An integer as its sign and magnitude (at most 2^63 when negative).
struct IntValue {
  bool negative = false;
  std::uint64_t magnitude = 0;
};

// The number of a text that resolves to !!int, read as resolvePlain reads
// it (underscores removed, then sign, base prefix and digits); nullopt for
// any other text.
std::optional<IntValue> intValue(std::string_view text);

// Standard base64 with padding; line breaks are skipped. nullopt when the
// text is not valid base64.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace launcher::yaml
