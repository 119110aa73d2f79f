// Texts of the YAML reader's syntax errors: "yaml: line N: <problem>" or,
// where no line is given, "yaml: <problem>".
#pragma once

#include <string_view>

#include "config/yaml/event.h"
#include "platform/error.h"

namespace launcher::yaml {

// The three groups of syntax problems. They differ only in how the line
// number is derived from the reference position.
enum class ProblemGroup {
  Character,  // found while decoding bytes: never a line
  Token,      // found while splitting the text into tokens: line k
  Structure,  // found while assembling tokens: line k - 1
};

// Where a problem was found: the start of the construct being read when
// there is one (`context`), and the place of the problem itself.
struct ProblemPlace {
  bool hasContext = false;
  Mark context;
  Mark problem;
};

// Builds the complete error text. The reference position is the context
// when there is one that does not start on the first line, else the place
// of the problem; a reference on the first line gives no line number.
Error syntaxError(ProblemGroup group, std::string_view problem, const ProblemPlace& place);

// Shorthands for the two kinds of place.
inline ProblemPlace at(Mark problem) { return ProblemPlace{false, Mark{}, problem}; }
inline ProblemPlace within(Mark context, Mark problem) {
  return ProblemPlace{true, context, problem};
}

}  // namespace launcher::yaml
