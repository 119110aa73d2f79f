// Quoting texts for error messages.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

// The text between double quotes, escaped so that every byte can be seen:
// a backslash or double quote gets a backslash before it; \a \b \f \n \r \t \v
// stand for those controls, other controls (and DEL) are \xHH; a byte that is
// not part of valid UTF-8 is \xHH; any other character that is not printable
// is \uHHHH, or \UHHHHHHHH above U+FFFF; hexadecimal digits are lower case.
// Printable characters, non-ASCII letters included, are kept as they are.
std::string quote(std::string_view text);

// Letters, marks, numbers, punctuation, symbols (Unicode general categories
// L, M, N, P, S) and U+0020. Other spaces, controls, format characters,
// surrogates, private-use and unassigned code points are not printable.
bool isPrintable(char32_t cp);

}  // namespace launcher
