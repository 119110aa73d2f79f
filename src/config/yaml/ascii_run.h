// The length of a run of allowed ASCII bytes, the input decoder's check of
// most of its input. Written once over 16 bytes at a time with SSE2 where
// the build has it (the LAUNCHER_SIMD option, on by default), and once one
// byte at a time from the character table; a unit test holds both to the
// definition of the class for every byte at every place of a vector.
#pragma once

#include <cstddef>

namespace launcher::yaml {

// The number of the `n` bytes from `p` on before the first one that is not
// an allowed ASCII character (`isAllowedAsciiByte`).
std::size_t allowedAsciiRun(const unsigned char* p, std::size_t n);

// The same one byte at a time: the fallback, and the tail of the vector form.
std::size_t allowedAsciiRunScalar(const unsigned char* p, std::size_t n);

}  // namespace launcher::yaml
