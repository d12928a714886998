#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace stylor {

/// Appends `value` as printf("%1.<decimals>lf") would, whatever the process's locale.
void AppendFixed(std::string& out, double value, int decimals);

/// `value` as printf("%1.<decimals>lf") would write it, whatever the locale.
std::string FormatFixed(double value, int decimals);

/// Room WriteShortFixed4 and WriteShortFixed2 need.
constexpr std::size_t kShortFixedRoom = 24;

/// Writes `value` with four decimals, byte for byte as AppendFixed, to `out` (kShortFixedRoom
/// characters of room) and returns the end of the text; returns nullptr, writing nothing
/// useful, for a value that only AppendFixed writes (4e5 or more in size, or not finite).
char* WriteShortFixed4(char* out, double value);

/// The same with two decimals, byte for byte as AppendFixed(out, value, 2).
char* WriteShortFixed2(char* out, double value);

namespace numbers_detail {

// Where |value| * scale lies against whole + 1/2, decided exactly from the bits of the double:
// above (1), on it (0) or below (-1); nothing for a value outside what RoundedUnits takes.
std::optional<int> CompareScaledWithHalf(double magnitude, std::uint32_t scale,
                                         std::uint32_t whole);

}  // namespace numbers_detail

/// The size of `value` in units of the last written decimal (ten-thousandths for 4), rounded as
/// the fixed-point text rounds it (a value on a tie to the even unit, as printf does); nothing
/// for a value of 4e9 units or more. The one rounding of the fast paths: the move writer's text
/// and its test of what changed both use it.
template <int kDecimals>
inline std::optional<std::uint32_t> RoundedUnits(double value) {
  static_assert(kDecimals == 2 || kDecimals == 4 || kDecimals == 6);
  constexpr std::uint32_t kScale = kDecimals == 2 ? 100 : kDecimals == 4 ? 10000 : 1000000;
  // Keeps the scaled value below 2^32 and far above the rounding error of one multiplication.
  constexpr double kLimit = 4e9 / kScale;
  const double magnitude = std::abs(value);
  if (!(magnitude < kLimit)) return std::nullopt;
  const double scaled = magnitude * kScale;
  const auto whole = static_cast<std::uint32_t>(scaled);  // truncation: the floor of a positive
  const double fraction = scaled - whole;
  if (std::abs(fraction - 0.5) < 1e-4) {
    // Near a tie the rounded product cannot tell: heights such as .125 put many coordinates
    // within a hair of one. The exact product of the bits decides.
    const std::optional<int> side = numbers_detail::CompareScaledWithHalf(magnitude, kScale, whole);
    if (!side) return std::nullopt;
    return whole + (*side > 0 || (*side == 0 && (whole & 1) != 0) ? 1u : 0u);
  }
  return whole + (fraction > 0.5 ? 1u : 0u);
}

/// `value` as printf("%d") would write it.
void AppendInteger(std::string& out, long long value);

/// Shortest decimal form of `value` with at most 15 significant digits and no trailing zeros
/// ("0", "1.65", "0.125"; "1E20", "1E-5" for very large or very small values).
std::string FormatGeneral(double value);

/// Reads the whole text as a finite decimal real ("-.001", "1.5e3", "+2");
/// throws Error "'<text>' is not a valid floating point value" otherwise (also for blanks,
/// a decimal comma, "inf", "nan" and values out of range).
double ReadReal(std::string_view text);

/// Reads the whole text as a decimal signed 32-bit integer ("-42", "+7");
/// throws Error "'<text>' is not a valid integer value" otherwise.
std::int32_t ReadInteger(std::string_view text);

/// A number read from the front of a text the way C's "%lf" takes it: leading blanks, sign,
/// digits, point, exponent. `used` is 0 when no number starts there. A value too large for a
/// double, or one spelled "inf" or "nan", counts as no number.
struct ScannedReal {
  double value = 0;
  std::size_t used = 0;
};
ScannedReal ScanReal(std::string_view text);

/// The plain numbers of fonts and programs ("-0.0476", "12", ".5"), read from `pos` of `text`
/// with no blanks first: at most 15 significant digits and no exponent. `scanned.used` is where
/// the number ends in `text`. The value is the one ScanReal gives; false, with `scanned` as it
/// was, for any other number, which ScanReal reads by its general route.
inline bool ScanPlainReal(std::string_view text, std::size_t pos, ScannedReal& scanned);

/// A decimal integer read from the front of a text the way C's "%d" takes it; values beyond
/// 32 bits count as no number (`used` 0).
struct ScannedInteger {
  std::int32_t value = 0;
  std::size_t used = 0;
};
ScannedInteger ScanInteger(std::string_view text);

namespace numbers_detail {

// Powers of ten that a double holds exactly.
inline constexpr double kExactPowersOfTen[23] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline constexpr std::uint64_t kPowersOfTen[8] = {1, 10, 100, 1000, 10000, 100000, 1000000,
                                                  10000000};

// The (up to) eight bytes from `at` as one word whose lowest byte is the first; bytes past `end`
// are 0, which no digit is.
inline std::uint64_t EightBytes(const char* at, const char* end) {
  std::uint64_t word = 0;
  if (end - at < 8) {
    for (int k = 0; at + k < end; ++k) {
      word |= std::uint64_t{static_cast<unsigned char>(at[k])} << (8 * k);
    }
    return word;
  }
  std::memcpy(&word, at, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// How many of the bytes of `word` are digits before the first that is none: 8 when all are.
inline int LeadingDigits(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  // A byte's high bit is set when adding 0x46 takes it past '9' or subtracting 0x30 takes it
  // below '0' (or it was set already). A carry or a borrow only runs from a byte that is no
  // digit into the bytes after it, so the first byte marked is the first that is no digit.
  const std::uint64_t notDigit = ((word + 0x46 * kOnes) | (word - 0x30 * kOnes)) & (0x80 * kOnes);
  return notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
}

// The value of the first `count` bytes of `word`, all digits, `count` below 8.
inline std::uint64_t DigitsValue(std::uint64_t word, int count) {
  if (count == 0) return 0;
  // Moved to the top of the word, the digits are the last ones of eight, behind zeros.
  std::uint64_t digits = (word - 0x3030303030303030) << (8 * (8 - count));
  // Each pair of bytes becomes a number below 100 in its lower byte, then each pair of those a
  // number below 10^4 in its lower half, and the two halves the number below 10^8.
  digits = digits * 10 + (digits >> 8);
  constexpr std::uint64_t kPairs = 0x000000FF000000FF;
  digits = ((digits & kPairs) * (100 + (1000000ull << 32)) +
            ((digits >> 16) & kPairs) * (1 + (10000ull << 32))) >> 32;
  return digits;
}

}  // namespace numbers_detail

// Inline, as the readers of programs and fonts call it for every word. Its digits make an
// integer that a double holds exactly, and so does the power of ten, so one correctly rounded
// division gives the correctly rounded value, the one from_chars gives.
inline bool ScanPlainReal(std::string_view text, std::size_t pos, ScannedReal& scanned) {
  using namespace numbers_detail;
  const char* at = text.data() + pos;
  const char* const end = text.data() + text.size();
  const bool negative = at < end && *at == '-';
  if (at < end && (*at == '+' || *at == '-')) ++at;
  // The words of programs and fonts: fewer than eight digits before the point and after it,
  // each part read eight bytes at a time. Their mantissa stays below 10^14.
  const std::uint64_t wholeBytes = EightBytes(at, end);
  if (const int whole = LeadingDigits(wholeBytes); whole < 8) {
    const char* const point = at + whole;
    const bool hasPoint = point < end && *point == '.';
    const std::uint64_t fractionBytes = hasPoint ? EightBytes(point + 1, end) : 0;
    const int fraction = hasPoint ? LeadingDigits(fractionBytes) : 0;
    const char* const numberEnd = hasPoint ? point + 1 + fraction : point;
    if (fraction < 8) {
      if (whole + fraction == 0) return false;
      if (numberEnd < end && (*numberEnd == 'e' || *numberEnd == 'E')) return false;
      const std::uint64_t mantissa = DigitsValue(wholeBytes, whole) * kPowersOfTen[fraction] +
                                     DigitsValue(fractionBytes, fraction);
      const double magnitude = static_cast<double>(mantissa) / kExactPowersOfTen[fraction];
      scanned = {negative ? -magnitude : magnitude,
                 static_cast<std::size_t>(numberEnd - text.data())};
      return true;
    }
  }
  // At most 15 significant digits: the digits after any leading zeros stay below 10^15.
  constexpr std::uint64_t kMantissaLimit = 1'000'000'000'000'000;
  const char* const digitsStart = at;
  std::uint64_t mantissa = 0;
  for (; at < end && static_cast<unsigned>(*at - '0') < 10; ++at) {
    mantissa = mantissa * 10 + static_cast<unsigned>(*at - '0');
    if (mantissa >= kMantissaLimit) return false;
  }
  std::size_t digits = static_cast<std::size_t>(at - digitsStart);
  std::size_t fraction = 0;
  if (at < end && *at == '.') {
    const char* const fractionStart = ++at;
    for (; at < end && static_cast<unsigned>(*at - '0') < 10; ++at) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*at - '0');
      if (mantissa >= kMantissaLimit) return false;
    }
    fraction = static_cast<std::size_t>(at - fractionStart);
    digits += fraction;
  }
  if (digits == 0 || fraction >= std::size(numbers_detail::kExactPowersOfTen)) return false;
  if (at < end && (*at == 'e' || *at == 'E')) return false;
  const double magnitude =
      static_cast<double>(mantissa) / numbers_detail::kExactPowersOfTen[fraction];
  scanned = {negative ? -magnitude : magnitude, static_cast<std::size_t>(at - text.data())};
  return true;
}

}  // namespace stylor
