#include "engrave/fonts/shipped_font.h"

namespace stylor {

bool LoadShippedFont(std::string_view bytes, StrokeFont& font, FontReport& report) {
  const ShippedFontTable& shipped = kShippedFont;
  if (bytes != shipped.bytes) return false;
  GlyphTableBuilder table(font, 0);
  // The moves stay in the program's data: no copy, and no fresh memory to fault in.
  table.UseBuiltMoves(shipped.moves);
  for (const ShippedGlyph& glyph : shipped.glyphs) {
    table.Open(glyph.code);
    table.PlaceBuilt(glyph.firstMove, glyph.moveCount);
    table.SetExtents(glyph.extents);
  }
  table.Finish(kFntLetterGap);
  report.assign(shipped.report.begin(), shipped.report.end());
  return true;
}

}  // namespace stylor
