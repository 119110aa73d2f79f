// Character classes of the YAML syntax, on decoded characters. The value 0
// stands for the end of the input.
#pragma once

namespace launcher::yaml {

inline bool isEnd(char32_t c) { return c == 0; }
[[gnu::always_inline]] inline bool isBlank(char32_t c) { return c == ' ' || c == '\t'; }
[[gnu::always_inline]] inline bool isBreak(char32_t c) {
  return c == '\r' || c == '\n' || c == 0x85 || c == 0x2028 || c == 0x2029;
}
[[gnu::always_inline]] inline bool isBreakOrEnd(char32_t c) { return isBreak(c) || isEnd(c); }
[[gnu::always_inline]] inline bool isBlankOrEnd(char32_t c) {
  return isBlank(c) || isBreakOrEnd(c);
}
inline bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool isAlpha(char32_t c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}
inline bool isHex(char32_t c) {
  return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
inline int hexValue(char32_t c) {
  return isDigit(c) ? int(c - '0') : (c >= 'a' ? int(c - 'a' + 10) : int(c - 'A' + 10));
}
[[gnu::always_inline]] inline bool isFlowIndicator(char32_t c) {
  return c == ',' || c == '[' || c == ']' || c == '{' || c == '}';
}

}  // namespace launcher::yaml
