#include "settings/text_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stylor {

bool TakeLine(std::string_view& rest, std::string_view& line) {
  if (rest.empty()) return false;
  // An LF is looked for in a short stretch only, then a CR before it: searching further would
  // scan to the end of a file without any LF for every one of its lines. A line longer than
  // the stretch, or the last one, takes the one pass for either end.
  constexpr std::size_t kStretch = 256;
  std::size_t length = 0;
  const char* const at = rest.data();
  const auto* lf = static_cast<const char*>(std::memchr(at, '\n', std::min(rest.size(), kStretch)));
  const auto* cr = lf == nullptr ? nullptr
                                 : static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(lf - at)));
  if (lf != nullptr) {
    length = static_cast<std::size_t>((cr != nullptr ? cr : lf) - at);
  } else {
    while (length < rest.size() && rest[length] != '\n' && rest[length] != '\r') ++length;
  }
  line = rest.substr(0, length);
  std::size_t lineEnd = 0;
  if (length < rest.size()) {
    lineEnd = rest[length] == '\r' && length + 1 < rest.size() && rest[length + 1] == '\n' ? 2 : 1;
  }
  rest.remove_prefix(length + lineEnd);
  return true;
}

std::uint64_t LineEndBits(const char* at, std::size_t count) {
#if defined(__SSE2__)
  if (count == 64) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    std::uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
      const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr));
      bits |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(ends))} << (16 * k);
    }
    return bits;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kLow7 = 0x7F * kOnes;
  // A byte's high bit is set exactly when the byte is 0: no carry runs from a byte to the next.
  const auto zeroBytes = [](std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); };
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k * 8 < count; ++k) {
    std::uint64_t word = 0;
    std::memcpy(&word, at + k * 8, std::min<std::size_t>(8, count - k * 8));
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t ends =
        zeroBytes(word ^ ('\n' * kOnes)) | zeroBytes(word ^ ('\r' * kOnes));
    // The high bit of byte j moves to bit j of the top byte.
    bits |= (((ends >> 7) * 0x0102040810204080) >> 56) << (k * 8);
  }
  return bits;
}

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return bytes;
}

}  // namespace stylor
