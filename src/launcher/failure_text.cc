#include "launcher/failure_text.h"

#include <algorithm>

namespace launcher {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string capFailureDetail(std::string_view detail) {
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) {
    detail.remove_suffix(1);
  }
  // Where the kept part would end: before the line break that starts line
  // kFailureDetailMaxLines + 1, or before the last character that still
  // leaves room for the ellipsis, whichever comes first.
  std::size_t lines = 1;
  std::size_t characters = 0;
  std::size_t keep = std::string_view::npos;
  for (std::size_t i = 0; i < detail.size(); ++i) {
    if (!startsCharacter(detail[i])) continue;
    if (++characters == kFailureDetailMaxCharacters && keep == std::string_view::npos) keep = i;
    if (characters > kFailureDetailMaxCharacters)
      return std::string(detail.substr(0, keep)) + std::string(kEllipsis);
    if (detail[i] == '\n' && ++lines > kFailureDetailMaxLines) {
      return std::string(detail.substr(0, std::min(i, keep))) + std::string(kEllipsis);
    }
  }
  return std::string(detail);
}

std::string failureDialogText(const LaunchFailure& failure, std::string_view product) {
  std::string text;
  if (failure.settings && !failure.settings->FailureMessage.empty()) {
    text = failure.settings->FailureMessage;
  } else {
    text = std::string(product) + " could not be started.";
  }
  text += "\n\n" + capFailureDetail(failure.detail);
  if (failure.settings && !failure.settings->SupportUrl.empty()) {
    text += "\n\n" + failure.settings->SupportUrl;
  }
  return text;
}

}  // namespace launcher
