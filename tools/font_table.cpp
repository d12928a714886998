// Writes the C++ source of kShippedFont (engrave/fonts/shipped_font.h): the bytes of the font
// that ships with the program and the table and report the .fnt reader makes of them, so that
// the program does not read that font afresh at every start.
// Usage: stylor-font-table FONT.fnt OUT.cpp

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "engrave/fonts/fnt_reader.h"
#include "engrave/fonts/stroke_font.h"
#include "settings/error.h"
#include "settings/files.h"

namespace {

using namespace stylor;

// A double as a hexadecimal floating literal: exact, whatever the locale.
std::string Exact(double value) {
  char digits[64];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, std::abs(value),
                                       std::chars_format::hex);
  if (ec != std::errc()) throw Error("a value of the font cannot be written");
  return std::string(std::signbit(value) ? "-" : "") + "0x" + std::string(digits, end);
}

// Bytes as a string literal of octal escapes, which no following character can extend.
std::string Quoted(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
        code == ' ' || code == '.' || code == '-' || code == ':') {
      text += c;
      continue;
    }
    text += '\\';
    text += static_cast<char>('0' + (code >> 6));
    text += static_cast<char>('0' + ((code >> 3) & 7));
    text += static_cast<char>('0' + (code & 7));
  }
  return text + "\"";
}

std::string Source(std::string_view bytes, const StrokeFont& font, const FontReport& report) {
  std::string out =
      "// Made by tools/font_table.cpp when the program is built; not to be edited.\n"
      "#include \"engrave/fonts/shipped_font.h\"\n\n"
      "namespace stylor {\nnamespace {\n\n";
  out += "constexpr std::string_view kBytes{\n";
  for (std::size_t at = 0; at < bytes.size(); at += 64) out += Quoted(bytes.substr(at, 64)) + "\n";
  out += ", " + std::to_string(bytes.size()) + "};\n\n";
  std::string moves = "constexpr GlyphMove kMoves[] = {\n";
  std::string glyphs = "constexpr ShippedGlyph kGlyphs[] = {\n";
  std::size_t moveCount = 0;
  for (const unsigned char code : GlyphTableBuilder::RecordedCodes(font)) {
    const Glyph& glyph = *font.Find(code);
    const std::span<const GlyphMove> run = font.Moves(glyph);
    glyphs += "    {" + std::to_string(code) + ", " + std::to_string(moveCount) + ", " +
              std::to_string(run.size()) + ", {" + Exact(glyph.minX) + ", " + Exact(glyph.minY) +
              ", " + Exact(glyph.maxX) + ", " + Exact(glyph.maxY) + "}},\n";
    for (const GlyphMove& move : run) {
      moves += "    {" + Exact(move.x) + ", " + Exact(move.y) + ", " + Exact(move.zDirection) + ", " +
               Exact(move.i) + ", " + Exact(move.j) + ", " + Exact(move.k) + ", " +
               std::to_string(move.g) + "},\n";
    }
    moveCount += run.size();
  }
  // A font of no moves at all would make an empty array, which C++ does not allow.
  if (moveCount == 0) throw Error("the font has no moves");
  out += moves + "};\n\n" + glyphs + "};\n\n";
  out += "constexpr std::string_view kReport[] = {\n";
  for (const std::string& line : report) {
    out += "    {" + Quoted(line) + ", " + std::to_string(line.size()) + "},\n";
  }
  out += "};\n\n}  // namespace\n\n"
         "const ShippedFontTable kShippedFont{kBytes, kMoves, kGlyphs, kReport};\n\n"
         "}  // namespace stylor\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: stylor-font-table FONT.fnt OUT.cpp\n";
    return 2;
  }
  try {
    const std::string bytes = ReadWholeFile(argv[1], std::size_t{16} << 20, "Cannot read the font");
    // The program tells a .fnt font by a "SYM " line before any line of the other formats.
    if (!std::string_view(bytes).starts_with("SYM ")) {
      throw Error(std::string(argv[1]) + " does not start with a \"SYM \" line");
    }
    StrokeFont font;
    FontReport report;
    ParseFont(bytes, argv[1], font, report);
    std::ofstream out(argv[2], std::ios::binary);
    out << Source(bytes, font, report);
    out.close();
    if (!out) throw Error(std::string("Cannot write ") + argv[2]);
  } catch (const Error& error) {
    std::cerr << "stylor-font-table: " << error.what() << "\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
