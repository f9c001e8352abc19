#include "console/keys.h"

#include <cstdint>
#include <string>

namespace quiplet {

namespace {

// A sequence this long without its final byte is garbage, not a key; it is
// swallowed rather than buffered without end.
constexpr size_t LONGEST_SEQUENCE = 32;

// The plain forms of the keys; modified forms (ESC [ 1 ; 5 A and the like)
// are reduced to these before the look-up.
constexpr KeySequence SEQUENCES[] = {
    // Cursor keys, normal and application mode, and rxvt's shifted and
    // control forms.
    {"\x1b[A", SCAN_UP},
    {"\x1b[B", SCAN_DOWN},
    {"\x1b[C", SCAN_RIGHT},
    {"\x1b[D", SCAN_LEFT},
    {"\x1bOA", SCAN_UP},
    {"\x1bOB", SCAN_DOWN},
    {"\x1bOC", SCAN_RIGHT},
    {"\x1bOD", SCAN_LEFT},
    {"\x1b[a", SCAN_UP},
    {"\x1b[b", SCAN_DOWN},
    {"\x1b[c", SCAN_RIGHT},
    {"\x1b[d", SCAN_LEFT},
    {"\x1bOa", SCAN_UP},
    {"\x1bOb", SCAN_DOWN},
    {"\x1bOc", SCAN_RIGHT},
    {"\x1bOd", SCAN_LEFT},
    // Home and End: xterm, then VT220 and the Linux console, then rxvt.
    {"\x1b[H", SCAN_HOME},
    {"\x1bOH", SCAN_HOME},
    {"\x1b[1~", SCAN_HOME},
    {"\x1b[7~", SCAN_HOME},
    {"\x1b[F", SCAN_END},
    {"\x1bOF", SCAN_END},
    {"\x1b[4~", SCAN_END},
    {"\x1b[8~", SCAN_END},
    // The editing keypad.
    {"\x1b[2~", SCAN_INSERT},
    {"\x1b[3~", SCAN_DELETE},
    {"\x1b[5~", SCAN_PAGE_UP},
    {"\x1b[6~", SCAN_PAGE_DOWN},
    // F1 to F4: xterm, VT220 (and PuTTY), then F1 to F5 of the Linux console.
    {"\x1bOP", SCAN_F1},
    {"\x1bOQ", SCAN_F1 + 1},
    {"\x1bOR", SCAN_F1 + 2},
    {"\x1bOS", SCAN_F1 + 3},
    {"\x1b[11~", SCAN_F1},
    {"\x1b[12~", SCAN_F1 + 1},
    {"\x1b[13~", SCAN_F1 + 2},
    {"\x1b[14~", SCAN_F1 + 3},
    {"\x1b[[A", SCAN_F1},
    {"\x1b[[B", SCAN_F1 + 1},
    {"\x1b[[C", SCAN_F1 + 2},
    {"\x1b[[D", SCAN_F1 + 3},
    {"\x1b[[E", SCAN_F1 + 4},
    // F5 to F12, with the gaps of the VT220 numbering.
    {"\x1b[15~", SCAN_F1 + 4},
    {"\x1b[17~", SCAN_F1 + 5},
    {"\x1b[18~", SCAN_F1 + 6},
    {"\x1b[19~", SCAN_F1 + 7},
    {"\x1b[20~", SCAN_F1 + 8},
    {"\x1b[21~", SCAN_F1 + 9},
    {"\x1b[23~", SCAN_F11},
    {"\x1b[24~", SCAN_F12},
};

bool is_parameter_byte(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool is_intermediate_byte(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool is_final_byte(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

const KeySequence* find_sequence(std::string_view bytes) {
  for (const KeySequence& entry : SEQUENCES) {
    if (entry.bytes == bytes) {
      return &entry;
    }
  }
  return nullptr;
}

const KeySequence* find_sequence_at_start(std::string_view pending) {
  for (const KeySequence& entry : SEQUENCES) {
    if (pending.starts_with(entry.bytes)) {
      return &entry;
    }
  }
  return nullptr;
}

bool starts_a_sequence(std::string_view pending) {
  for (const KeySequence& entry : SEQUENCES) {
    if (entry.bytes.size() > pending.size() && entry.bytes.starts_with(pending)) {
      return true;
    }
  }
  return false;
}

enum class ParseEnd { finished, unfinished, broken };

struct ParsedSequence {
  ParseEnd end = ParseEnd::unfinished;
  /// Index of the final byte, or of the byte that broke the sequence.
  size_t at = 0;
  std::string_view parameters;
};

/// Splits ESC [ or ESC O and what follows by the ECMA-48 byte classes.
/// SS3 takes parameters (some terminals put a modifier there) but no
/// intermediates.
ParsedSequence parse_sequence(std::string_view pending) {
  const bool csi = pending[1] == '[';
  size_t i = 2;
  while (i < pending.size() && is_parameter_byte(static_cast<uint8_t>(pending[i]))) {
    ++i;
  }
  ParsedSequence parsed;
  parsed.parameters = pending.substr(2, i - 2);
  while (csi && i < pending.size() && is_intermediate_byte(static_cast<uint8_t>(pending[i]))) {
    ++i;
  }
  parsed.at = i;
  if (i == pending.size()) {
    parsed.end = ParseEnd::unfinished;
  } else if (is_final_byte(static_cast<uint8_t>(pending[i]))) {
    parsed.end = ParseEnd::finished;
  } else {
    parsed.end = ParseEnd::broken;
  }
  return parsed;
}

/// The key of a sequence that carries a modifier, found by its plain
/// form: ESC [ 1 ; 5 A as ESC [ A, ESC [ 1 ; 2 P as ESC O P, ESC [ 15 ; 2 ~
/// as ESC [ 15 ~, ESC O 5 P as ESC O P, rxvt's ESC [ 3 ^ as ESC [ 3 ~.
const KeySequence* find_modified(char introducer, std::string_view parameters, char final) {
  std::string_view first = parameters.substr(0, parameters.find(';'));
  if (introducer == 'O') {
    return find_sequence(std::string("\x1bO") + final);
  }
  if (final == '~' || final == '^' || final == '@') {
    return find_sequence("\x1b[" + std::string(first) + "~");
  }
  if (!first.empty() && first != "1") {
    return nullptr;
  }
  if (const KeySequence* entry = find_sequence(std::string("\x1b[") + final)) {
    return entry;
  }
  return find_sequence(std::string("\x1bO") + final);
}

DecodedKey decode_sequence(std::string_view pending, EscapeWait wait) {
  if (const KeySequence* entry = find_sequence_at_start(pending)) {
    return {false, entry->bytes.size(), {0, entry->scan}};
  }
  if (wait == EscapeWait::running && starts_a_sequence(pending)) {
    return {true, 0, {}};
  }
  ParsedSequence parsed = parse_sequence(pending);
  switch (parsed.end) {
    case ParseEnd::finished: {
      const char final = pending[parsed.at];
      const KeySequence* entry = nullptr;
      const bool has_intermediates = parsed.at != 2 + parsed.parameters.size();
      if (!has_intermediates && (!parsed.parameters.empty() || final == '^' || final == '@')) {
        entry = find_modified(pending[1], parsed.parameters, final);
      }
      if (entry != nullptr) {
        return {false, parsed.at + 1, {0, entry->scan}};
      }
      return {false, parsed.at + 1, {}};
    }
    case ParseEnd::broken:
      // A byte that cannot belong to a sequence (a control such as CR)
      // ends it: what came before is dropped, that byte is a key of its own.
      return {false, parsed.at, {}};
    case ParseEnd::unfinished:
      break;
  }
  if (wait == EscapeWait::over || pending.size() >= LONGEST_SEQUENCE) {
    return {false, pending.size(), {}};
  }
  return {true, 0, {}};
}

}  // namespace

std::span<const KeySequence> key_sequences() {
  return SEQUENCES;
}

DecodedKey decode_key(std::string_view pending, EscapeWait wait) {
  if (pending.empty()) {
    return {true, 0, {}};
  }
  const auto first = static_cast<uint8_t>(pending[0]);
  if (first != ESC) {
    return {false, 1, {first}};
  }
  if (pending.size() == 1) {
    if (wait == EscapeWait::over) {
      return {false, 1, {KEY_ESC}};
    }
    return {true, 0, {}};
  }
  const auto second = static_cast<uint8_t>(pending[1]);
  if (second == '[' || second == 'O') {
    return decode_sequence(pending, wait);
  }
  if (second == '\r') {
    // Alt+Enter, an extended key on a PC keyboard: passed over like Alt
    // with a letter, never the Esc that ends the run.
    return {false, 2, {}};
  }
  if (second < 0x20) {
    // ESC then ESC or another control: the Esc key, pressed just before
    // the next key.
    return {false, 1, {KEY_ESC}};
  }
  // Alt with a key: no PC key code fits, and it must not read as Esc.
  return {false, 2, {}};
}

}  // namespace quiplet
