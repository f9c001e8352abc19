/*
 * Copies part of a text: empty for a non-positive length or out-of-range start; substr cuts
 * overlong ranges.
 */
#include "driver/substring.h"

namespace quiplet {

std::string substring(std::string_view text, long start, long len) {
  if (len <= 0 || start < 0 || static_cast<size_t>(start) >= text.size()) {
    return std::string();
  }
  return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(len)));
}

}  // namespace quiplet
