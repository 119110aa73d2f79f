#include "start/user_options.h"

#include "platform/utf.h"

namespace launcher {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimBlanks(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  return line;
}

bool isUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Decoded d = decodeUtf8(text, pos);
    if (d.problem != Utf8Problem::None) return false;
    pos += d.length;
  }
  return true;
}

Error lineError(std::size_t number, const char* problem) {
  return Error("line " + std::to_string(number) + ' ' + problem);
}

}  // namespace

Result<std::vector<UserOption>> parseUserOptions(std::string_view content) {
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    content.remove_prefix(kByteOrderMark.size());
  }
  std::vector<UserOption> options;
  std::size_t number = 0;
  while (!content.empty()) {
    ++number;
    const std::size_t end = content.find('\n');
    const std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!isUtf8(line)) return lineError(number, "is not UTF-8 text");
    const std::string_view option = trimBlanks(line);
    if (option.empty() || option.front() == '#') continue;
    if (option.find('\0') != std::string_view::npos) {
      return lineError(number, "holds a NUL character");
    }
    options.push_back({number, std::string(option)});
  }
  return options;
}

UserOptions readUserOptions(const std::string& configured, const VariableLookup& variables,
                            const FileReader& read) {
  UserOptions result;
  if (configured.empty()) return result;
  result.path = expandEnvironmentReferences(configured, variables);
  Result<std::string> content = read(result.path);
  if (!content) {
    const bool missing = isNotExist(content.error());
    result.outcome = missing ? UserOptions::Outcome::Missing : UserOptions::Outcome::Unusable;
    if (!missing) result.problem = content.error().text;
    return result;
  }
  Result<std::vector<UserOption>> options = parseUserOptions(*content);
  if (!options) {
    result.outcome = UserOptions::Outcome::Unusable;
    result.problem = result.path + ": " + options.error().text;
    return result;
  }
  result.outcome = UserOptions::Outcome::Read;
  result.options = std::move(*options);
  return result;
}

std::string userOptionsIgnoredLine(const UserOptions& options) {
  return "user options ignored: " + options.problem;
}

}  // namespace launcher
