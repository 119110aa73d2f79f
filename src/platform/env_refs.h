// Expanding %NAME% environment references in a configured text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

// Looks up one environment variable by name; nullopt when it is unset (a
// variable with an empty value exists).
using VariableLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Replaces every `%NAME%` whose variable `lookup` knows with its value. A
// reference to an unknown variable, an empty name (`%%`) and a '%' without a
// closing one stay as written; scanning goes on after a reference's closing
// '%' either way, so a value is never expanded again.
std::string expandEnvironmentReferences(std::string_view text, const VariableLookup& lookup);

}  // namespace launcher
