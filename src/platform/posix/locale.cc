#include "platform/locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace quiplet {

bool locale_is_utf8() {
  static const bool utf8 = [] {
    // Only the character type is taken from the environment; numbers and
    // messages stay in the C locale so nothing else changes.
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
      return false;
    }
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }();
  return utf8;
}

}  // namespace quiplet
