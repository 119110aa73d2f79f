// The parser: turns the input text into the event stream.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "config/yaml/event.h"
#include "platform/error.h"

namespace launcher::yaml {

// Pulls events from the whole input text (raw bytes: BOM detection and
// decoding happen inside). After StreamEnd it keeps returning StreamEnd.
// On a syntax problem it returns an error whose text is complete, e.g.
// "yaml: line 3: did not find expected key", and every later call returns the
// same error.
//
// `next(Event&)` is the cheaper way for a loop: it fills one event object
// again and again, every field of it, and keeps the error for `error()`.
class Parser {
 public:
  // Reads the text in place: it must outlive the parser.
  explicit Parser(std::string_view input);
  explicit Parser(const char* input) : Parser(std::string_view(input)) {}
  // Keeps the text, for a caller that hands over a temporary.
  explicit Parser(std::string&& input);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Fills `out` with the next event and returns true; on a problem returns
  // false and leaves `out` unspecified, and `error()` then gives the problem.
  bool next(Event& out);
  // The problem after `next` returned false.
  const Error& error() const;
  // The next event as a value, or the problem.
  Result<Event> next();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace launcher::yaml
