#include "console/keys.h"

#include <cstdint>

#include "platform/control_codes.h"

namespace quiplet {

namespace {

// A sequence this long without its final byte is garbage, not a key; it is
// taken whole rather than buffered without end.
constexpr size_t LONGEST_SEQUENCE = 32;

constexpr DecodedKey PARTIAL{true, 0, Key::other};

DecodedKey other_key(size_t consumed) {
  return {false, consumed, Key::other};
}

bool is_parameter_byte(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool is_intermediate_byte(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool is_final_byte(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

/// The rest of a sequence once the wait for it is over, or once it has
/// grown too long to be a key.
DecodedKey unfinished(std::string_view pending, EscapeWait wait) {
  if (wait == EscapeWait::over || pending.size() >= LONGEST_SEQUENCE) {
    return other_key(pending.size());
  }
  return PARTIAL;
}

/// The Linux console's F1 to F5 are ESC [ [ and a letter, where by the
/// ECMA-48 classes the second [ would already end the sequence.
DecodedKey decode_linux_function_key(std::string_view pending, EscapeWait wait) {
  if (pending.size() == 3) {
    return unfinished(pending, wait);
  }
  return other_key(is_final_byte(static_cast<uint8_t>(pending[3])) ? 4 : 3);
}

/// Splits ESC [ or ESC O and what follows by the ECMA-48 byte classes.
/// SS3 takes parameters (some terminals put a modifier there) but no
/// intermediates.
DecodedKey decode_sequence(std::string_view pending, EscapeWait wait) {
  const bool csi = pending[1] == '[';
  if (csi && pending.starts_with("\x1b[[")) {
    return decode_linux_function_key(pending, wait);
  }
  size_t i = 2;
  while (i < pending.size() && is_parameter_byte(static_cast<uint8_t>(pending[i]))) {
    ++i;
  }
  while (csi && i < pending.size() && is_intermediate_byte(static_cast<uint8_t>(pending[i]))) {
    ++i;
  }
  if (i == pending.size()) {
    return unfinished(pending, wait);
  }
  if (is_final_byte(static_cast<uint8_t>(pending[i]))) {
    return other_key(i + 1);
  }
  // A byte that cannot belong to a sequence (a control such as CR) ends
  // it: that byte is a key of its own.
  return other_key(i);
}

}  // namespace

DecodedKey decode_key(std::string_view pending, EscapeWait wait) {
  if (pending.empty()) {
    return PARTIAL;
  }
  const auto first = static_cast<uint8_t>(pending[0]);
  if (first != ESC) {
    return {false, 1, first == '\r' ? Key::enter : Key::other};
  }
  if (pending.size() == 1) {
    return wait == EscapeWait::over ? DecodedKey{false, 1, Key::esc} : PARTIAL;
  }
  const auto second = static_cast<uint8_t>(pending[1]);
  if (second == '[' || second == 'O') {
    return decode_sequence(pending, wait);
  }
  // Alt with a key, and Alt+Enter, an extended key on a PC keyboard: never
  // the Esc that ends the run, nor the Enter that draws again.
  if (second == '\r' || second >= 0x20) {
    return other_key(2);
  }
  // ESC then ESC or another control: the Esc key, pressed just before the
  // next key.
  return {false, 1, Key::esc};
}

}  // namespace quiplet
