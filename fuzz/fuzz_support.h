// What the fuzz targets share: fixed fields taken off the front of an input,
// UTF-8 text made from fuzz bytes, and a stop on the first broken invariant.
// A stop aborts, so that libFuzzer keeps the input as a crash and prints the
// stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

namespace quiplet {

/// The fuzzer's bytes, consumed from the front. Fields past the end read as
/// zero, so that every input, however short, is a valid case.
struct FuzzInput {
  const uint8_t* data;
  size_t size;

  uint8_t take_byte() {
    if (size == 0) {
      return 0;
    }
    --size;
    return *data++;
  }

  uint16_t take_u16() {
    uint16_t low = take_byte();
    return static_cast<uint16_t>(low | take_byte() << 8);
  }

  uint32_t take_u32() {
    uint32_t low = take_u16();
    return low | uint32_t{take_u16()} << 16;
  }

  /// What is left, cut to `limit` bytes so that each run stays quick.
  std::string rest(size_t limit) {
    size_t length = size < limit ? size : limit;
    std::string bytes(reinterpret_cast<const char*>(data), length);
    data += size;
    size = 0;
    return bytes;
  }
};

/// UTF-8 from fuzz bytes: a byte under 0x80 stands for itself; 0xF8 and
/// above put the next byte in as it is (stray or cut sequences); 0xF0 to
/// 0xF7 and the next two bytes make a character past U+FFFF; any other byte
/// and the next make a character from U+0080 to U+787F, which holds the
/// accents, the typography, the arrows and the box drawing.
inline std::string utf8_text(const std::string& bytes) {
  std::string text;
  auto next = [&](size_t& i) -> uint8_t {
    return ++i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<uint8_t>(bytes[i]);
    char32_t code;
    if (byte < 0x80) {
      text += static_cast<char>(byte);
      continue;
    }
    if (byte >= 0xF8) {
      text += static_cast<char>(next(i));
      continue;
    }
    if (byte >= 0xF0) {
      code = 0x10000 + ((char32_t{byte} & 7) << 16 | char32_t{next(i)} << 8);
      code |= next(i);
    } else {
      code = 0x80 + ((char32_t{byte} & 0x7F) << 8 | next(i));
    }
    if (code >= 0xD800 && code <= 0xDFFF) {
      code -= 0x800;  // no surrogates
    }
    if (code < 0x800) {
      text += static_cast<char>(0xC0 | code >> 6);
    } else if (code < 0x10000) {
      text += static_cast<char>(0xE0 | code >> 12);
      text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | code >> 18);
      text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
  return text;
}

/// The bytes as a C-style quoted text, every unprintable byte escaped.
inline std::string quoted(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
  return out + "\"";
}

inline std::string shown(std::string_view text) {
  return quoted(text);
}

template <typename Number, typename = std::enable_if_t<std::is_arithmetic_v<Number>>>
std::string shown(Number number) {
  return std::to_string(number);
}

[[noreturn]] inline void stop(const char* what, const std::string& detail) {
  std::fprintf(stderr, "\n*** broken invariant: %s\n%s\n", what, detail.c_str());
  std::abort();
}

inline void expect(bool holds, const char* what, const std::string& detail = "") {
  if (!holds) {
    stop(what, detail);
  }
}

template <typename Actual, typename Expected>
void expect_equal(const Actual& actual, const Expected& expected, const char* what) {
  if (!(actual == expected)) {
    stop(what, "  got      " + shown(actual) + "\n  expected " + shown(expected));
  }
}

}  // namespace quiplet
