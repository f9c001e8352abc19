#include "console/cp437.h"

#include <array>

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

}  // namespace

std::string_view cp437_glyph(uint8_t byte) {
  return GLYPHS[byte];
}

std::string cp437_to_utf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (char c : text) {
    utf8 += cp437_glyph(static_cast<uint8_t>(c));
  }
  return utf8;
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
