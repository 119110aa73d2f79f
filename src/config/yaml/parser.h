// The parser: turns the input text into the event stream.
#pragma once

#include <memory>
#include <string_view>

#include "config/yaml/event.h"
#include "platform/error.h"

namespace launcher::yaml {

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
