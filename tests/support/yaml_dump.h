// Test helpers for the YAML event stream.
#pragma once

#include <string>
#include <string_view>

#include "config/yaml/event_format.h"
#include "config/yaml/parser.h"

namespace launcher::yaml {

// Every event of the input in the test-suite notation, one a line; on an
// error, the lines before it and then the error text.
inline std::string dumpEvents(std::string_view input) {
  Parser parser(input);
  std::string out;
  for (;;) {
    auto event = parser.next();
    if (!event) return out + event.error().text;
    out += formatEvent(*event) + "\n";
    if (event->type == EventType::StreamEnd) return out;
  }
}

// The error text of the input, or "" when the whole stream parses.
inline std::string firstError(std::string_view input) {
  Parser parser(input);
  for (;;) {
    auto event = parser.next();
    if (!event) return event.error().text;
    if (event->type == EventType::StreamEnd) return "";
  }
}

// Reads events as the configuration loader does: up to and including the
// first document's end. Returns the error text, or "" when that succeeds.
inline std::string firstDocumentError(std::string_view input) {
  Parser parser(input);
  for (;;) {
    auto event = parser.next();
    if (!event) return event.error().text;
    if (event->type == EventType::DocumentEnd || event->type == EventType::StreamEnd) return "";
  }
}

}  // namespace launcher::yaml
