// Test helpers for the YAML event stream.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <utility>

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

// How a test pulls events: each returned as a value by `next()`, or all
// filled into one event object by `next(Event&)`.
enum class Pull { Returned, Filled };

// Every field of an event, marks included.
inline std::string describeEvent(const Event& e) {
  auto mark = [](const Mark& m) {
    return std::to_string(m.index) + "/" + std::to_string(m.line) + ":" + std::to_string(m.column);
  };
  return formatEvent(e) + " (" + mark(e.start) + "-" + mark(e.end) + ") anchor=" + e.anchor +
         " tag=" + e.tag + " value=" + e.value +
         " style=" + std::to_string(static_cast<int>(e.style)) + (e.implicit ? " implicit" : "") +
         (e.flow ? " flow" : "");
}

// Every event of the input with every field, one a line, pulled as `pull`
// says; on an error, the lines before it and then the error text.
inline std::string describeEvents(std::string_view input, Pull pull) {
  Parser parser(input);
  Event filled;
  std::string out;
  for (;;) {
    if (pull == Pull::Filled) {
      if (!parser.next(filled)) return out + parser.error().text;
    } else {
      auto event = parser.next();
      if (!event) return out + event.error().text;
      filled = std::move(*event);
    }
    out += describeEvent(filled) + "\n";
    if (filled.type == EventType::StreamEnd) return out;
  }
}

// An input and the events it gives, without the stream's +STR/-STR lines.
struct EventCase {
  const char* name;
  std::string input;
  std::string events;
};

inline void expectEvents(std::span<const EventCase> cases) {
  for (const EventCase& c : cases) {
    EXPECT_EQ(dumpEvents(c.input), "+STR\n" + c.events + "-STR\n") << c.name;
  }
}

// An input and the error text of its whole stream.
struct ErrorCase {
  std::string input;
  std::string error;
};

inline void expectErrors(std::span<const ErrorCase> cases) {
  for (const ErrorCase& c : cases) EXPECT_EQ(firstError(c.input), c.error) << "input: " << c.input;
}

}  // namespace launcher::yaml
