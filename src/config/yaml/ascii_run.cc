#include "config/yaml/ascii_run.h"

#include "config/yaml/chars.h"

#if defined(__SSE2__) && !defined(LAUNCHER_NO_SIMD)
#define LAUNCHER_ASCII_RUN_SSE2 1
#include <emmintrin.h>
#endif

namespace launcher::yaml {

std::size_t allowedAsciiRunScalar(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && inClass(p[i], kAllowedAscii)) ++i;
  return i;
}

#if defined(LAUNCHER_ASCII_RUN_SSE2)

std::size_t allowedAsciiRun(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Below 0x20 as signed bytes: the control characters and every byte
    // beyond ASCII; of those only tab, line feed and carriage return are
    // allowed. DEL is the one control character above.
    const __m128i low = _mm_cmplt_epi8(x, _mm_set1_epi8(0x20));
    const __m128i allowedLow = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\t')),
                                                         _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))),
                                            _mm_cmpeq_epi8(x, _mm_set1_epi8('\r')));
    const __m128i bad =
        _mm_or_si128(_mm_andnot_si128(allowedLow, low), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)));
    if (const int mask = _mm_movemask_epi8(bad))
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return i + allowedAsciiRunScalar(p + i, n - i);
}

#else

std::size_t allowedAsciiRun(const unsigned char* p, std::size_t n) {
  return allowedAsciiRunScalar(p, n);
}

#endif

}  // namespace launcher::yaml
