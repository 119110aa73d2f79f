#include "platform/winerror_win.h"

#include <cstdint>

#include "platform/utf.h"

namespace launcher {

std::wstring widen(std::string_view utf8) {
  std::u16string s = utf8ToUtf16(utf8);
  return std::wstring(s.begin(), s.end());
}

std::string narrow(std::wstring_view wide) {
  return utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

namespace {

std::wstring messageInLanguage(DWORD code, DWORD langId) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, langId, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (n != 0 && buffer != nullptr) text.assign(buffer, n);
  if (buffer != nullptr) LocalFree(buffer);
  return text;
}

}  // namespace

std::string systemMessage(DWORD code) {
  std::wstring text = messageInLanguage(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (text.empty()) text = messageInLanguage(code, 0);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
  if (text.empty()) return "winapi error #" + std::to_string(std::uint64_t{code});
  return narrow(text);
}

Error winError(DWORD code) { return Error(systemMessage(code), code); }

Error fsError(std::string_view op, std::string_view path, DWORD code) {
  return pathError(op, path, winError(code));
}

}  // namespace launcher
