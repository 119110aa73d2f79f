// What the phases of the launch sequence share: how a phase ends, and how it
// writes its lines. Only the entry point ends the process.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace launcher {

// How a phase ends: either the sequence goes on, or the process is to end
// with a status.
struct PhaseOutcome {
  std::optional<std::int32_t> exitStatus;  // empty: go on

  static PhaseOutcome goOn() { return {}; }
  static PhaseOutcome endWith(std::int32_t status) { return {status}; }
  bool ends() const { return exitStatus.has_value(); }
};

// Writes one complete line (or line fragment) to standard output in a single
// write; the result of the write is ignored by design.
using LineWriter = std::function<void(std::string_view)>;

}  // namespace launcher
