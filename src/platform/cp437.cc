#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/utf8.h"

namespace quiplet {

namespace {

// The PC shows a glyph for every byte, control codes included; a byte from
// a tagline must never reach the terminal as a control, so each one maps to
// a printable character here.
// clang-format off
constexpr std::array<std::string_view, 256> GLYPHS = {
    // 0x00
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    // 0x10
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    // 0x20
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    // 0x30
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    // 0x40
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    // 0x50
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    // 0x60
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    // 0x70
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    // 0x80
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    // 0x90
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    // 0xA0
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    // 0xB0
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    // 0xC0
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    // 0xD0
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    // 0xE0
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    // 0xF0
    // 0xFF is the PC's non-breaking space; a plain space looks the same and
    // copies out of the terminal as one.
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};
// clang-format on

// Stand-ins for the bytes outside printable ASCII, 16 to a row. Arrows and
// triangles point the same way, accented letters lose the accent, every
// line-drawing piece becomes '|', '-' or '+', and solid blocks '#'.
constexpr std::string_view LOW_STAND_INS =  // 0x00-0x1F
    " oo****o#o#?????"
    "><|!PS-|^v><L-^v";
constexpr std::string_view HIGH_STAND_INS =  // 0x80-0xFF
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?"
    "?!<>"  // split: "??!" would read as a trigraph
    "###|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><||/~o..vn2# ";

static_assert(LOW_STAND_INS.size() == 32);
static_assert(HIGH_STAND_INS.size() == 128);

constexpr char UNKNOWN = '?';

// Characters the PC has no glyph for but that plain ASCII shows well
// enough, one character for one, so that line lengths stay as written.
// Sorted by code point.
constexpr std::pair<char32_t, char> TYPOGRAPHIC_STAND_INS[] = {
    {0x00A0, ' '},   // no-break space
    {0x00AD, '-'},   // soft hyphen
    {0x00B4, '\''},  // acute accent
    {0x00D7, 'x'},   // multiplication sign
    {0x02BC, '\''},  // modifier letter apostrophe
    {0x02C6, '^'},   // modifier circumflex
    {0x02DC, '~'},   // small tilde
    {0x2000, ' '},  {0x2001, ' '},  {0x2002, ' '},  {0x2003, ' '},
    {0x2004, ' '},  {0x2005, ' '},  {0x2006, ' '},  {0x2007, ' '},
    {0x2008, ' '},  {0x2009, ' '},  {0x200A, ' '},  // the typographic spaces
    {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'},  {0x2013, '-'},
    {0x2014, '-'},  {0x2015, '-'},                                   // hyphens and dashes
    {0x2018, '\''}, {0x2019, '\''}, {0x201A, '\''}, {0x201B, '\''},  // single quotes
    {0x201C, '"'},  {0x201D, '"'},  {0x201E, '"'},  {0x201F, '"'},   // double quotes
    {0x2026, '.'},                                                   // horizontal ellipsis
    {0x202F, ' '},                                                   // narrow no-break space
    {0x2032, '\''},                                                  // prime
    {0x2033, '"'},                                                   // double prime
    {0x2039, '<'},  {0x203A, '>'},                                   // single angle quotes
    {0x2044, '/'},                                                   // fraction slash
    {0x205F, ' '},                                                   // medium mathematical space
    {0x2212, '-'},                                                   // minus sign
    {0x3000, ' '},                                                   // ideographic space
};

static_assert(std::is_sorted(std::begin(TYPOGRAPHIC_STAND_INS), std::end(TYPOGRAPHIC_STAND_INS)));

using CodeAndByte = std::pair<char32_t, uint8_t>;

/// The glyph table turned round: each glyph's code point with the byte it
/// comes from, sorted by code point. Built from GLYPHS, so the glyphs are
/// written down once. The blank glyphs of 0 and 255 are left out: a space
/// in the text is 32.
constexpr auto BYTES_BY_GLYPH = [] {
  std::array<CodeAndByte, 254> table{};
  size_t filled = 0;
  for (size_t byte = 1; byte < 255; ++byte) {
    table[filled++] = {*decode_utf8(GLYPHS[byte]), static_cast<uint8_t>(byte)};
  }
  std::sort(table.begin(), table.end());
  return table;
}();

}  // namespace

std::string_view cp437_glyph(uint8_t byte) {
  return GLYPHS[byte];
}

uint8_t cp437_from_code_point(char32_t code) {
  if (code < 0x80) {
    return static_cast<uint8_t>(code);
  }
  auto glyph = std::lower_bound(BYTES_BY_GLYPH.begin(), BYTES_BY_GLYPH.end(), CodeAndByte{code, 0});
  if (glyph != BYTES_BY_GLYPH.end() && glyph->first == code) {
    uint8_t byte = glyph->second;
    bool control = byte < 0x20 || byte == 0x7F;
    return control ? static_cast<uint8_t>(cp437_stand_in(byte)) : byte;
  }
  auto stand_in =
      std::lower_bound(std::begin(TYPOGRAPHIC_STAND_INS), std::end(TYPOGRAPHIC_STAND_INS), code,
                       [](const auto& entry, char32_t c) { return entry.first < c; });
  if (stand_in != std::end(TYPOGRAPHIC_STAND_INS) && stand_in->first == code) {
    return static_cast<uint8_t>(stand_in->second);
  }
  return UNKNOWN;
}

uint8_t cp437_from_utf8(std::string_view sequence) {
  std::optional<char32_t> code = decode_utf8(sequence);
  return code ? cp437_from_code_point(*code) : UNKNOWN;
}

char cp437_stand_in(uint8_t byte) {
  if (byte < 0x20) {
    return LOW_STAND_INS[byte];
  }
  if (byte == 0x7F) {
    return '^';
  }
  if (byte < 0x80) {
    return static_cast<char>(byte);
  }
  return HIGH_STAND_INS[byte - 0x80];
}

}  // namespace quiplet
