#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace stylor {

/// The line splitter of the text files that end their lines in any of the usual ways: takes the
/// next line of `rest` off its front, without its line end: LF, CR LF or a CR alone (a file
/// saved with the line ends of old Macs). False when `rest` is empty.
bool TakeLine(std::string_view& rest, std::string_view& line);

/// One bit for each byte of the (up to) 64 bytes from `at` that ends a line (LF or CR), the
/// first byte's the lowest.
std::uint64_t LineEndBits(const char* at, std::size_t count);

/// The line ends (LF or CR) of a text, found 64 bytes at a time: a program or a large font is
/// hundreds of thousands of short lines, and each costs one branch rather than a search.
class LineEndFinder {
 public:
  explicit LineEndFinder(std::string_view text)
      : m_text(text), m_ends(LineEndBits(text.data(), text.size() < 64 ? text.size() : 64)) {}

  /// The first LF or CR at or after `from`, or the text's size. Fastest when `from` only moves
  /// forward, as a reader of lines moves.
  std::size_t Next(std::size_t from) {
    for (;;) {
      if (from >= m_block && from - m_block < 64) {
        const std::uint64_t ahead = m_ends & (~std::uint64_t{0} << (from - m_block));
        if (ahead != 0) return m_block + static_cast<std::size_t>(std::countr_zero(ahead));
        from = m_block + 64;
      }
      if (from >= m_text.size()) return m_text.size();
      m_block = from;
      const std::size_t left = m_text.size() - m_block;
      m_ends = LineEndBits(m_text.data() + m_block, left < 64 ? left : 64);
    }
  }

 private:
  std::string_view m_text;
  std::size_t m_block = 0;  // where the 64 bytes of m_ends start
  std::uint64_t m_ends = 0;
};

/// `bytes` without a leading UTF-8 byte order mark.
std::string_view WithoutByteOrderMark(std::string_view bytes);

}  // namespace stylor
