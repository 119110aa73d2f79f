// The YAML reader's event stream: what the parser hands to the composer.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"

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

// Pulls events from the whole input text (raw bytes: BOM detection and
// decoding happen inside). After StreamEnd it keeps returning StreamEnd.
// On a syntax problem it returns an error whose text is complete, e.g.
// "yaml: line 3: did not find expected key", and every later call returns the
// same error.
class Parser {
 public:
  explicit Parser(std::string_view input);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  Result<Event> next();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace launcher::yaml
