/*
 * Converts a DOS-style path to POSIX form: a leading ASCII letter and colon are dropped, a bare
 * drive becomes the current directory, and every backslash becomes a slash.
 */
#include "platform/dos_path.h"

#include <algorithm>

namespace quiplet {
namespace {

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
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

}  // namespace quiplet
