// The text of the box that tells a user why the application did not start.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "launcher/sequence.h"

namespace launcher {

// How much of a failure's detail the box shows: a longer detail is cut and
// ends in "…" (counted in both limits).
inline constexpr std::size_t kFailureDetailMaxLines = 20;
inline constexpr std::size_t kFailureDetailMaxCharacters = 2000;

// `detail` without closing line breaks, cut to at most kFailureDetailMaxLines lines and
// kFailureDetailMaxCharacters characters (never inside a UTF-8 sequence).
std::string capFailureDetail(std::string_view detail);

// The box's text: the vendor's failure message when the configuration was
// read and gives one, else "<product> could not be started."; a blank line
// and the capped detail; then, when the configuration gives a support
// address, a blank line and that address.
std::string failureDialogText(const LaunchFailure& failure, std::string_view product);

}  // namespace launcher
