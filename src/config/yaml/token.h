// Tokens: what the scanner hands to the parser.
#pragma once

#include <string>

#include "config/yaml/event.h"

namespace launcher::yaml {

enum class TokenType {
  StreamStart,
  StreamEnd,
  VersionDirective,  // major, minor
  TagDirective,      // value: handle, suffix: prefix
  DocumentStart,
  DocumentEnd,
  BlockSequenceStart,
  BlockMappingStart,
  BlockEnd,
  FlowSequenceStart,
  FlowSequenceEnd,
  FlowMappingStart,
  FlowMappingEnd,
  BlockEntry,
  FlowEntry,
  Key,
  Value,
  Alias,   // value: name
  Anchor,  // value: name
  Tag,     // value: handle ("" for a verbatim or lone "!" tag), suffix
  Scalar,  // value: text, style
};

// `suffix`, `major`, `minor` and `contentFollows` hold only for the kinds of
// token named beside them above and below; in other tokens they are left as
// they were.
struct Token {
  TokenType type = TokenType::StreamStart;
  Mark start;
  Mark end;
  std::string value;
  std::string suffix;
  ScalarStyle style = ScalarStyle::Plain;
  int major = 0;
  int minor = 0;
  bool contentFollows = false;  // DocumentEnd: more than a comment follows on its line
};

}  // namespace launcher::yaml
