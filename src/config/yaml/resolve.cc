#include "config/yaml/resolve.h"

#include <array>
#include <cstdint>

namespace launcher::yaml {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view kMergeKey = "<<";

struct Word {
  std::string_view text;
  std::string_view tag;
};

constexpr std::array<Word, 23> kWords{{
    {"", kNullTag},       {"~", kNullTag},      {"null", kNullTag},   {"Null", kNullTag},
    {"NULL", kNullTag},   {"true", kBoolTag},   {"True", kBoolTag},   {"TRUE", kBoolTag},
    {"false", kBoolTag},  {"False", kBoolTag},  {"FALSE", kBoolTag},  {".inf", kFloatTag},
    {".Inf", kFloatTag},  {".INF", kFloatTag},  {"+.inf", kFloatTag}, {"+.Inf", kFloatTag},
    {"+.INF", kFloatTag}, {"-.inf", kFloatTag}, {"-.Inf", kFloatTag}, {"-.INF", kFloatTag},
    {".nan", kFloatTag},  {".NaN", kFloatTag},  {".NAN", kFloatTag},
}};

// Reads 1 or 2 digits at `p` into `v`, within [lo, hi].
bool digits12(std::string_view s, std::size_t& p, int lo, int hi, int& v) {
  if (p >= s.size() || !isDigit(s[p])) return false;
  v = s[p++] - '0';
  if (p < s.size() && isDigit(s[p])) v = v * 10 + (s[p++] - '0');
  return v >= lo && v <= hi;
}

bool fixedDigits(std::string_view s, std::size_t& p, int n, int& v) {
  v = 0;
  for (int i = 0; i < n; ++i, ++p) {
    if (p >= s.size() || !isDigit(s[p])) return false;
    v = v * 10 + (s[p] - '0');
  }
  return true;
}

int daysIn(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// hour:minute:second with 1 or 2 digits each and an optional fraction.
bool time(std::string_view s, std::size_t& p) {
  int h, m, sec;
  if (!digits12(s, p, 0, 23, h) || p >= s.size() || s[p++] != ':') return false;
  if (!digits12(s, p, 0, 59, m) || p >= s.size() || s[p++] != ':') return false;
  if (!digits12(s, p, 0, 59, sec)) return false;
  if (p + 1 < s.size() && s[p] == '.' && isDigit(s[p + 1])) {
    ++p;
    while (p < s.size() && isDigit(s[p])) ++p;
  }
  return true;
}

// yyyy-m-d, alone; or followed by blanks and a time; or by T/t, a time and
// a zone (Z, or a sign with hh:mm). Month and day must form a real date.
bool isTimestamp(std::string_view s) {
  std::size_t p = 0;
  int year, month, day;
  if (!fixedDigits(s, p, 4, year) || p >= s.size() || s[p++] != '-') return false;
  if (!digits12(s, p, 1, 12, month) || p >= s.size() || s[p++] != '-') return false;
  if (!digits12(s, p, 1, 31, day) || day > daysIn(month, year)) return false;
  if (p == s.size()) return true;
  if (s[p] == ' ') {
    while (p < s.size() && s[p] == ' ') ++p;
    return time(s, p) && p == s.size();
  }
  if (s[p] != 'T' && s[p] != 't') return false;
  ++p;
  if (!time(s, p) || p >= s.size()) return false;
  if (s[p] == 'Z') return p + 1 == s.size();
  if (s[p] != '+' && s[p] != '-') return false;
  ++p;
  int hh, mm;
  return fixedDigits(s, p, 2, hh) && hh <= 24 && p < s.size() && s[p++] == ':' &&
         fixedDigits(s, p, 2, mm) && mm <= 60 && p == s.size();
}

// An integer that fits 64 bits, underscores already removed: with a sign
// it must fit a signed integer, without one it may use the full unsigned
// range.
std::optional<IntValue> parseInt(std::string_view s) {
  IntValue value;
  const bool hasSign = !s.empty() && (s[0] == '+' || s[0] == '-');
  if (hasSign) value.negative = s[0] == '-', s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  unsigned base = 10;
  if (s.size() >= 2 && s[0] == '0') {
    char p = static_cast<char>(s[1] | 0x20);
    if (p == 'x')
      base = 16, s.remove_prefix(2);
    else if (p == 'o')
      base = 8, s.remove_prefix(2);
    else if (p == 'b')
      base = 2, s.remove_prefix(2);
    else
      base = 8, s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
  }
  std::uint64_t v = 0;
  for (char c : s) {
    unsigned d;
    if (isDigit(c))
      d = unsigned(c - '0');
    else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
      d = unsigned((c | 0x20) - 'a' + 10);
    else
      return std::nullopt;
    if (d >= base) return std::nullopt;
    if (v > (UINT64_MAX - d) / base) return std::nullopt;
    v = v * base + d;
  }
  const std::uint64_t signedLimit = (std::uint64_t(1) << 63) - (value.negative ? 0 : 1);
  if (hasSign && v > signedLimit) return std::nullopt;
  value.magnitude = v;
  return value;
}

// `text` without its underscores: `text` itself when it has none, else a
// copy in `buffer`.
std::string_view withoutUnderscores(std::string_view text, std::string& buffer) {
  if (text.find('_') == std::string_view::npos) return text;
  buffer.reserve(text.size());
  for (char ch : text) {
    if (ch != '_') buffer += ch;
  }
  return buffer;
}

// [sign] (digits [. digits*] | . digits) [(e|E) [sign] digits]
bool isDecimalFloat(std::string_view s) {
  std::size_t p = 0;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
  std::size_t intDigits = 0, fracDigits = 0;
  while (p < s.size() && isDigit(s[p])) ++p, ++intDigits;
  if (p < s.size() && s[p] == '.') {
    ++p;
    while (p < s.size() && isDigit(s[p])) ++p, ++fracDigits;
    if (intDigits == 0 && fracDigits == 0) return false;
  } else if (intDigits == 0) {
    return false;
  }
  if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
    ++p;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
    std::size_t expDigits = 0;
    while (p < s.size() && isDigit(s[p])) ++p, ++expDigits;
    if (expDigits == 0) return false;
  }
  return p == s.size();
}

// A float written with a leading ".": underscores may stand between two
// digits, as in .5_5.
bool isDotFloat(std::string_view s) {
  std::string plain;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '_') {
      if (i == 0 || !isDigit(s[i - 1]) || i + 1 == s.size() || !isDigit(s[i + 1])) return false;
      continue;
    }
    plain += s[i];
  }
  return plain.size() >= 2 && plain[0] == '.' && isDigit(plain[1]) && isDecimalFloat(plain);
}

bool isCoreKind(std::string_view tag) {
  return sameText(tag, kStrTag) || sameText(tag, kBoolTag) || sameText(tag, kIntTag) ||
         sameText(tag, kFloatTag) || sameText(tag, kTimestampTag) || sameText(tag, kNullTag);
}

}  // namespace

std::string_view resolvePlain(std::string_view text, bool timestamps) {
  for (const Word& w : kWords) {
    if (sameText(w.text, text)) return w.tag;
  }
  if (text.empty()) return kNullTag;
  if (sameText(text, kMergeKey)) return kMergeTag;
  char c = text[0];
  if (c == '.') return isDotFloat(text) ? kFloatTag : kStrTag;
  if (!isDigit(c) && c != '+' && c != '-') return kStrTag;
  if (timestamps && isTimestamp(text)) return kTimestampTag;
  std::string buffer;
  const std::string_view plain = withoutUnderscores(text, buffer);
  if (parseInt(plain)) return kIntTag;
  if (isDecimalFloat(plain)) return kFloatTag;
  return kStrTag;
}

std::string_view nodeTag(const NodeTree& tree, const Node& given) {
  // An alias is named by the node it stands for, which is never an alias.
  const Node& node = given.kind == NodeKind::Alias ? tree.at(given.first) : given;
  const std::string_view tag = tree.tagOf(node);
  if (!tag.empty()) return tag;
  if (node.kind == NodeKind::Sequence) return kSeqTag;
  if (node.kind == NodeKind::Mapping) return kMapTag;
  if (node.style != ScalarStyle::Plain) return kStrTag;
  return resolvePlain(node.value);
}

Result<ScalarValue> resolveScalar(const NodeTree& tree, const Node& node, std::string& bytes) {
  ScalarValue v;
  v.text = node.value;
  // The tag it resolves to, or its own tag when that is not one of the core
  // kinds (!local, !!binary, ...).
  std::string_view resolved;
  const std::string_view tag = tree.tagOf(node);
  if (tag.empty() || (sameText(tag, kStrTag) && node.style != ScalarStyle::Plain)) {
    resolved = nodeTag(tree, node);
  } else if (!isCoreKind(tag)) {
    resolved = tag;
    if (sameText(tag, kBinaryTag)) {
      std::optional<std::string> decoded = decodeBase64(node.value);
      if (!decoded) return Error("yaml: !!binary value contains invalid base64 data");
      bytes = std::move(*decoded);
      v.text = bytes;
      v.decoded = true;
    }
  } else if (sameText(tag, kStrTag)) {
    resolved = kStrTag;
  } else {
    std::string_view kind = resolvePlain(node.value, sameText(tag, kTimestampTag));
    if (sameText(kind, tag) || (sameText(kind, kIntTag) && sameText(tag, kFloatTag))) {
      resolved = tag;
    } else {
      std::string text = "yaml: cannot decode ";
      text.append(kind).append(" `").append(node.value).append("` as a ").append(tag);
      return Error(std::move(text));
    }
  }
  v.isNull = sameText(resolved, kNullTag);
  v.isBool = sameText(resolved, kBoolTag);
  v.isInt = sameText(resolved, kIntTag);
  if (v.isBool) v.boolValue = node.value[0] == 't' || node.value[0] == 'T';
  v.isText = sameText(resolved, kStrTag) || !isCoreKind(resolved);
  return v;
}

std::optional<IntValue> intValue(std::string_view text) {
  std::string buffer;
  return parseInt(withoutUnderscores(text, buffer));
}

std::optional<std::string> decodeBase64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string chars;
  chars.reserve(text.size());
  for (char c : text) {
    if (c != '\n' && c != '\r') chars += c;
  }
  if (chars.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(chars.size() / 4 * 3);
  for (std::size_t i = 0; i < chars.size(); i += 4) {
    bool last = i + 4 == chars.size();
    int pad = 0;
    if (last && chars[i + 3] == '=') pad = chars[i + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (int k = 0; k < 4 - pad; ++k) {
      int d = value(chars[i + k]);
      if (d < 0) return std::nullopt;
      group |= std::uint32_t(d) << (18 - 6 * k);
    }
    out += static_cast<char>(group >> 16);
    if (pad < 2) out += static_cast<char>((group >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(group & 0xFF);
  }
  return out;
}

}  // namespace launcher::yaml
