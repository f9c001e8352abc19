// What the fuzz targets share: fixed fields taken off the front of an input,
// and a stop on the first broken invariant. A stop aborts, so that libFuzzer
// keeps the input as a crash and prints the stack.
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
