// Case folding of the letters A to Z only, as DOS folds names. Done by hand
// rather than with tolower, so the locale never takes a byte such as 0xC9
// for a letter.
#pragma once

#include <string>
#include <string_view>

namespace quiplet {

inline char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// `text` with the letters A to Z lowered; every other byte stays.
inline std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    c = lower_ascii(c);
  }
  return lowered;
}

/// `text` with the letters a to z raised; every other byte stays.
inline std::string upper_ascii(std::string_view text) {
  std::string raised(text);
  for (char& c : raised) {
    c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return raised;
}

/// True when `a` and `b` are equal once the letters A to Z are lowered;
/// other bytes must match exactly.
inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace quiplet
