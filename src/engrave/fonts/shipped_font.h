#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engrave/fonts/stroke_font.h"

namespace stylor {

/// One glyph section of the shipped font as its reader takes it: the code, where its moves lie
/// among the font's moves, and its extents.
struct ShippedGlyph {
  unsigned char code = 0;
  std::uint32_t firstMove = 0;
  std::uint32_t moveCount = 0;
  GlyphExtents extents;
};

/// The font that ships with the program (fonts/BasicFont.fnt), read once when the program is
/// built: its bytes, and the table and report the .fnt reader makes of them.
struct ShippedFontTable {
  std::string_view bytes;
  std::span<const GlyphMove> moves;
  /// In the order the reader first opens their codes.
  std::span<const ShippedGlyph> glyphs;
  std::span<const std::string_view> report;
};

/// Made at build time by tools/font_table.cpp.
extern const ShippedFontTable kShippedFont;

/// When `bytes` are those of the shipped font, fills `font` and `report` from kShippedFont as
/// ParseFont fills them from the bytes, and returns true; otherwise changes nothing and
/// returns false.
bool LoadShippedFont(std::string_view bytes, StrokeFont& font, FontReport& report);

}  // namespace stylor
