// The YAML reader's event stream: what the parser hands to the composer.
#pragma once

#include <cstddef>
#include <string>

namespace launcher::yaml {

// A position in the decoded input. `line` and `column` count from 0.
struct Mark {
  std::size_t index = 0;
  std::size_t line = 0;
  std::size_t column = 0;
};

enum class EventType {
  StreamStart,
  StreamEnd,
  DocumentStart,
  DocumentEnd,
  Alias,
  Scalar,
  SequenceStart,
  SequenceEnd,
  MappingStart,
  MappingEnd,
};

enum class ScalarStyle { Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

struct Event {
  EventType type = EventType::StreamStart;
  Mark start;
  Mark end;
  std::string anchor;  // without '&'; for Alias: the name referred to
  std::string tag;     // fully resolved ("tag:yaml.org,2002:str", "!x"); "" when none
  std::string value;   // scalar text after quoting, escapes, folding, chomping
  ScalarStyle style = ScalarStyle::Plain;
  bool implicit = false;  // DocumentStart without "---"; DocumentEnd without "..."
  bool flow = false;      // collection written in flow style
};

}  // namespace launcher::yaml
