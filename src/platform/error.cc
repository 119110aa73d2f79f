#include "platform/error.h"

namespace launcher {

Error::Error(std::string t, std::uint32_t c, Error inner)
    : text(std::move(t)), code(c), wrapped(std::make_shared<const Error>(std::move(inner))) {}
Error::Error(const Error&) = default;
Error::Error(Error&&) noexcept = default;
Error& Error::operator=(const Error&) = default;
Error& Error::operator=(Error&&) noexcept = default;
Error::~Error() = default;

Error pathError(std::string_view op, std::string_view path, Error inner) {
  std::string text;
  text.reserve(op.size() + path.size() + inner.text.size() + 3);
  text.append(op).append(" ").append(path).append(": ").append(inner.text);
  std::uint32_t code = inner.code;
  return Error(std::move(text), code, std::move(inner));
}

}  // namespace launcher
