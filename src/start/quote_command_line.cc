#include "start/quote_command_line.h"

namespace launcher {
namespace {

// ASCII characters that cmd.exe and a batch file's argument splitting take
// as they are outside quotes, besides letters and digits.
constexpr std::string_view kBatchPlain = "#$*+-./:?@\\_";

bool isAsciiAlphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True when `arg` must stand in double quotes for cmd.exe. Every character
// beyond ASCII is quoted too: cmd.exe takes some (a no-break space in its
// code page) as separators between a batch file's arguments.
bool needsBatchQuotes(std::string_view arg) {
  if (arg.empty() || arg.back() == '\\') return true;
  for (const char ch : arg) {
    const auto c = static_cast<unsigned char>(ch);
    if (!isAsciiAlphanumeric(c) && kBatchPlain.find(ch) == std::string_view::npos) return true;
  }
  return false;
}

// Appends `text` with each '%' written so that cmd.exe expands nothing.
void appendForCmd(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '%') out += "%%cd:~,";
    out += c;
  }
}

}  // namespace

std::string quoteArgument(std::string_view arg) {
  if (arg.empty()) return "\"\"";
  const bool enclose = arg.find_first_of(" \t") != std::string_view::npos;
  if (arg.find_first_of(" \t\"\\") == std::string_view::npos) return std::string(arg);

  std::string out;
  out.reserve(arg.size() + 2);
  if (enclose) out += '"';
  size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // 2n backslashes and \" give n backslashes and a literal quote.
      out.append(2 * backslashes + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Before the closing quote the trailing run must be doubled; without a
  // closing quote it is taken literally.
  out.append(enclose ? 2 * backslashes : backslashes, '\\');
  if (enclose) out += '"';
  return out;
}

std::string quoteCommandLine(std::string_view program, const std::vector<std::string>& args) {
  std::string line = quoteArgument(program);
  for (const std::string& arg : args) {
    line += ' ';
    line += quoteArgument(arg);
  }
  return line;
}

const char* batchArgumentProblem(std::string_view arg) {
  if (arg.find_first_of("\r\n") != std::string_view::npos) return "holds a line break";
  if (arg.find('"') != std::string_view::npos) return "holds a double quote";
  return nullptr;
}

std::string quoteBatchArgument(std::string_view arg) {
  if (!needsBatchQuotes(arg)) {
    std::string out;
    appendForCmd(out, arg);
    return out;
  }
  std::string out = "\"";
  appendForCmd(out, arg);
  // No quote stands inside: only the run at the end, before the closing
  // quote, needs doubling.
  const std::size_t kept = arg.find_last_not_of('\\');
  out.append(arg.size() - (kept == std::string_view::npos ? 0 : kept + 1), '\\');
  out += '"';
  return out;
}

std::string batchCommandLine(std::string_view script, const std::vector<std::string>& args) {
  std::string line = "cmd.exe /e:ON /v:OFF /d /c \"\"";
  appendForCmd(line, script);
  line += '"';
  for (const std::string& arg : args) {
    line += ' ';
    line += quoteBatchArgument(arg);
  }
  line += '"';
  return line;
}

}  // namespace launcher
