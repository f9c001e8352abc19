// Code-page-437 text as the glyphs a UTF-8 reader sees, for tests that
// spell out what a run should write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace quiplet {

/// Every byte of `text` as its glyph, in UTF-8.
inline std::string cp437_to_utf8(std::string_view text) {
  std::string utf8;
  for (char c : text) {
    utf8 += cp437_glyph(static_cast<uint8_t>(c));
  }
  return utf8;
}

}  // namespace quiplet
