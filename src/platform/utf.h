// UTF-8 <-> UTF-16 conversion. Text is UTF-8 everywhere inside the launcher;
// these run exactly once, at the Windows boundary.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view in);

// UTF-8 to UTF-16. A byte sequence that is not valid UTF-8 becomes U+FFFD,
// one per maximal invalid subsequence.
std::u16string utf8ToUtf16(std::string_view in);

}  // namespace launcher
