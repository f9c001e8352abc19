#include "platform/locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/ascii_case.h"

namespace quiplet {

namespace {

/// The locale name that decides the character type, as the C library
/// picks it: LC_ALL, then LC_CTYPE, then LANG; an empty one counts as
/// unset.
std::string_view character_locale_name() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      return value;
    }
  }
  return {};
}

}  // namespace

bool locale_name_is_utf8(std::string_view name) {
  // A name may be the codeset alone, as macOS sends LC_CTYPE over ssh.
  const size_t dot = name.find('.');
  std::string_view codeset = dot == std::string_view::npos ? name : name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  const std::string lowered = lower_ascii(codeset);
  return lowered == "utf-8" || lowered == "utf8";
}

bool locale_is_utf8() {
  static const bool utf8 = [] {
    // Only the character type is taken from the environment; numbers and
    // messages stay in the C locale so nothing else changes.
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
      // Not installed here: the terminal on the other end was most likely
      // set up for the locale the user named.
      return locale_name_is_utf8(character_locale_name());
    }
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }();
  return utf8;
}

}  // namespace quiplet
