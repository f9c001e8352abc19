#include "platform/dos_path.h"

#include <algorithm>

namespace quiplet {
namespace {

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string to_posix_path(std::string_view dos_path) {
  if (dos_path.size() >= 2 && is_ascii_letter(dos_path[0]) && dos_path[1] == ':') {
    dos_path.remove_prefix(2);
    if (dos_path.empty()) {
      // The current directory of that drive.
      return ".";
    }
  }
  std::string posix(dos_path);
  std::replace(posix.begin(), posix.end(), '\\', '/');
  return posix;
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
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
