#include "engrave/fonts/shipped_font.h"

namespace stylor {

bool LoadShippedFont(std::string_view bytes, StrokeFont& font, FontReport& report) {
  const ShippedFontTable& shipped = kShippedFont;
  if (bytes != shipped.bytes) return false;
  GlyphTableBuilder table(font, shipped.moves.size());
  for (const ShippedGlyph& glyph : shipped.glyphs) {
    table.Open(glyph.code);
    table.AddRun(shipped.moves.subspan(glyph.firstMove, glyph.moveCount));
    table.SetExtents(glyph.extents);
  }
  table.Finish(kFntLetterGap);
  report.assign(shipped.report.begin(), shipped.report.end());
  return true;
}

}  // namespace stylor
