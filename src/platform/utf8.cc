#include "platform/utf8.h"

#include <bit>
#include <cstring>

namespace quiplet {
namespace {

/// Whether the bytes of a character cut short could still begin a
/// well-formed one: the second byte rules out overlong forms, surrogates
/// and code points past U+10FFFF.
bool could_begin_character(std::string_view start) {
  const auto lead = static_cast<uint8_t>(start[0]);
  for (size_t i = 1; i < start.size(); ++i) {
    if (!is_utf8_continuation(static_cast<uint8_t>(start[i]))) {
      return false;
    }
  }
  if (start.size() < 2) {
    return true;
  }
  const auto second = static_cast<uint8_t>(start[1]);
  switch (lead) {
    case 0xE0:
      return second >= 0xA0;
    case 0xED:
      return second < 0xA0;
    case 0xF0:
      return second >= 0x90;
    case 0xF4:
      return second < 0x90;
    default:
      return true;
  }
}

/// Where the first byte above 0x7F stands in the eight bytes of `word`, as
/// read from memory, or 8 when there is none.
size_t first_high_byte(uint64_t word) {
  const uint64_t high = word & 0x8080808080808080ull;
  if (high == 0) {
    return 8;
  }
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<size_t>(std::countr_zero(high)) / 8;
  } else {
    return static_cast<size_t>(std::countl_zero(high)) / 8;
  }
}

/// Skips the ASCII bytes from `at`. The first word alone ends most of the
/// short runs between the accents of a UTF-8 text; a longer run goes 32
/// bytes at a time, as most samples are nothing but ASCII, then a word at a
/// time to its end.
size_t skip_ascii(std::string_view piece, size_t at) {
  constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;
  if (piece.size() - at >= 8) {
    uint64_t word;
    std::memcpy(&word, piece.data() + at, sizeof word);
    const size_t high = first_high_byte(word);
    if (high < 8) {
      return at + high;
    }
    at += 8;
  }
  for (; piece.size() - at >= 32; at += 32) {
    uint64_t words[4];
    std::memcpy(words, piece.data() + at, sizeof words);
    if (((words[0] | words[1] | words[2] | words[3]) & HIGH_BITS) != 0) {
      break;
    }
  }
  for (; piece.size() - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, piece.data() + at, sizeof word);
    const size_t high = first_high_byte(word);
    if (high < 8) {
      return at + high;
    }
  }
  while (at < piece.size() && static_cast<uint8_t>(piece[at]) < 0x80) {
    ++at;
  }
  return at;
}

/// Whether the `length` bytes of `bytes`, whose first is a lead byte of a
/// character of that length, are that character well formed.
bool is_whole_character(const uint8_t* bytes, size_t length) {
  const Utf8Lead lead = utf8_lead(bytes[0]);
  if (bytes[1] < lead.second_low || bytes[1] > lead.second_high) {
    return false;
  }
  for (size_t i = 2; i < length; ++i) {
    if (!is_utf8_continuation(bytes[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

size_t first_non_ascii(std::string_view piece) {
  return skip_ascii(piece, 0);
}

Utf8Reading read_as_utf8_passing_over(std::string_view piece, char dropped, PieceEnd end) {
  bool multibyte = false;
  size_t at = skip_ascii(piece, 0);
  while (at < piece.size()) {
    const auto lead = static_cast<uint8_t>(piece[at]);
    const size_t length = utf8_lead(lead).length;
    if (length == 0) {
      return Utf8Reading::malformed;
    }
    // The character's bytes, gathered past the dropped ones among them.
    uint8_t bytes[UTF8_MAX_BYTES] = {lead};
    size_t gathered = 1;
    ++at;
    for (; gathered < length && at < piece.size(); ++at) {
      if (piece[at] != dropped) {
        bytes[gathered++] = static_cast<uint8_t>(piece[at]);
      }
    }
    if (gathered < length) {
      const std::string_view start(reinterpret_cast<const char*>(bytes), gathered);
      if (end == PieceEnd::text_end || !could_begin_character(start)) {
        return Utf8Reading::malformed;
      }
      break;
    }
    if (!is_whole_character(bytes, length)) {
      return Utf8Reading::malformed;
    }
    multibyte = true;
    at = skip_ascii(piece, at);
  }
  return multibyte ? Utf8Reading::multibyte : Utf8Reading::ascii;
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace quiplet
