#include "config/yaml/syntax_error.h"

#include <string>

namespace launcher::yaml {

Error syntaxError(ProblemGroup group, std::string_view problem, const ProblemPlace& place) {
  std::string text = "yaml: ";
  if (group != ProblemGroup::Character) {
    const Mark& ref = (place.hasContext && place.context.line != 0) ? place.context : place.problem;
    if (ref.line != 0) {
      // `line` counts from 0, so it already is "k - 1".
      std::size_t n = group == ProblemGroup::Token ? ref.line + 1 : ref.line;
      text += "line " + std::to_string(n) + ": ";
    }
  }
  text.append(problem);
  return Error(std::move(text));
}

}  // namespace launcher::yaml
