#include "platform/console_rules.h"

#include <cstdint>

namespace launcher {

namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

bool isConsolePseudoHandle(const void* handle) {
  return (reinterpret_cast<std::uintptr_t>(handle) & 3) == 3;
}

std::vector<void*> handleListEntries(const std::vector<void*>& handles) {
  std::vector<void*> listed;
  for (void* h : handles) {
    if (!isConsolePseudoHandle(h)) listed.push_back(h);
  }
  return listed;
}

std::vector<std::u16string_view> consoleWritePieces(std::u16string_view text) {
  std::vector<std::u16string_view> pieces;
  while (!text.empty()) {
    std::size_t cut = text.size();
    if (cut > kConsoleWriteLimit) {
      cut = kConsoleWriteLimit;
      // A pair cut in two would reach the console as two lone halves.
      if (isHighSurrogate(text[cut - 1]) && isLowSurrogate(text[cut])) --cut;
    }
    pieces.push_back(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  return pieces;
}

}  // namespace launcher
