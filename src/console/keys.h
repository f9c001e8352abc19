// Turning the bytes a terminal sends for keys into the codes a PC
// keyboard gives: a character code, or 0 and a scan code for a key
// without a character.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "platform/control_codes.h"

namespace quiplet {

/// PC scan codes of the keys without a character.
constexpr int SCAN_F1 = 59;  // F1 to F10 are 59 to 68
constexpr int SCAN_HOME = 71;
constexpr int SCAN_UP = 72;
constexpr int SCAN_PAGE_UP = 73;
constexpr int SCAN_LEFT = 75;
constexpr int SCAN_RIGHT = 77;
constexpr int SCAN_END = 79;
constexpr int SCAN_DOWN = 80;
constexpr int SCAN_PAGE_DOWN = 81;
constexpr int SCAN_INSERT = 82;
constexpr int SCAN_DELETE = 83;
constexpr int SCAN_F11 = 133;
constexpr int SCAN_F12 = 134;

/// The codes of the two keys the program answers to.
constexpr int KEY_ENTER = '\r';
constexpr int KEY_ESC = ESC;

/// How long to wait after an ESC byte for the rest of a key's sequence
/// before taking it as the Esc key on its own.
constexpr int ESC_WAIT_MS = 25;

struct DecodedKey {
  /// The bytes so far could be the start of a longer sequence: read more
  /// (or wait for ESC_WAIT_MS) and decode again. Nothing is consumed.
  bool partial = false;
  /// Bytes taken from the front of the input.
  size_t consumed = 0;
  /// The codes for read_key to hand out in turn: one byte's own code, or
  /// 0 and a scan code, or nothing for a sequence that means no key here.
  std::vector<int> codes;
};

/// One escape sequence a terminal sends for a key without a character, in
/// its plain form (without modifiers), and the key's scan code.
struct KeySequence {
  std::string_view bytes;
  int scan;
};

/// Every sequence decode_key() knows.
std::span<const KeySequence> key_sequences();

/// Whether the short wait after an ESC byte for the rest of a sequence is
/// still running or is over.
enum class EscapeWait { running, over };

/// Decodes the first key in `pending`.
///
/// A byte other than ESC is a key of its own code. ESC starts a sequence:
/// the known cursor and function keys of xterm, tmux, the Linux console and
/// VT220/rxvt give 0 and their scan code, with or without modifiers; any
/// other complete CSI or SS3 sequence is swallowed. ESC followed by any
/// byte from 0x20 up (Alt with a key), or by CR (Alt+Enter), is swallowed
/// with that byte. ESC followed by another C0 control byte (ESC, LF...), or
/// alone once the wait is over, is the Esc key (27). An unfinished sequence
/// is partial while the wait runs, then swallowed, so that a sequence split
/// by a slow line never reads as Esc. Empty input is partial.
DecodedKey decode_key(std::string_view pending, EscapeWait wait);

}  // namespace quiplet
