// Turning the bytes a terminal sends into keys: Enter, Esc or another key.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/console.h"

namespace quiplet {

/// How long to wait after an ESC byte for the rest of a key's sequence
/// before taking it as the Esc key on its own.
constexpr int ESC_WAIT_MS = 25;

struct DecodedKey {
  /// The bytes so far could be the start of a longer sequence: read more
  /// (or wait for ESC_WAIT_MS) and decode again. Nothing is consumed.
  bool partial = false;
  /// Bytes taken from the front of the input.
  size_t consumed = 0;
  Key key = Key::other;
};

/// Whether the short wait after an ESC byte for the rest of a sequence is
/// still running or is over.
enum class EscapeWait { running, over };

/// Decodes the first key in `pending`.
///
/// CR is Enter and any other byte but ESC is another key. ESC starts a
/// sequence: a whole CSI or SS3 sequence (the cursor and function keys of
/// xterm, tmux, VT220 and rxvt, with or without modifiers, and the Linux
/// console's ESC [ [ A to E) is one other key, never Esc. ESC followed by
/// any byte from 0x20 up (Alt with a key), or by CR (Alt+Enter), is another
/// key with that byte. ESC followed by another C0 control byte (ESC, LF...),
/// or alone once the wait is over, is Esc. An unfinished sequence is
/// partial while the wait runs, then another key, so that a sequence split
/// by a slow line never reads as Esc; a control byte inside a sequence ends
/// it and is a key of its own. Empty input is partial.
DecodedKey decode_key(std::string_view pending, EscapeWait wait);

}  // namespace quiplet
