#include "platform/posix/locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/system.h"

namespace quiplet {

namespace {

/// The answer of the C library: the character type's locale loaded by its
/// name and its codeset asked. Loading by the name the environment gives
/// is what setlocale(LC_CTYPE, "") does, picking it the same way.
bool loaded_locale_is_utf8(const std::string& name) {
  // Only the character type is set; numbers and messages stay in the C
  // locale so nothing else changes.
  if (std::setlocale(LC_CTYPE, name.c_str()) == nullptr) {
    // Not installed here: the terminal on the other end was most likely
    // set up for the locale the user named.
    return locale_name_is_utf8(name);
  }
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

std::string character_locale_name(const Environment& environment) {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::optional<std::string> value = environment.get(variable);
    if (value && !value->empty()) {
      return *value;
    }
  }
  return {};
}

bool locale_name_is_utf8(std::string_view name) {
  // A name may be the codeset alone, as macOS sends LC_CTYPE over ssh.
  const size_t dot = name.find('.');
  std::string_view codeset = dot == std::string_view::npos ? name : name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  const std::string lowered = lower_ascii(codeset);
  return lowered == "utf-8" || lowered == "utf8";
}

std::optional<bool> utf8_by_locale_name(const Environment& environment) {
  const std::string name = character_locale_name(environment);
  // The C library's own locale: nothing is loaded for it either.
  if (name.empty() || name == "C" || name == "POSIX") {
    return false;
  }
  // Loaded or not installed, a locale named for the UTF-8 codeset is
  // judged UTF-8.
  if (locale_name_is_utf8(name)) {
    return true;
  }
  return std::nullopt;
}

bool locale_is_utf8(const Environment& environment) {
  std::optional<bool> by_name = utf8_by_locale_name(environment);
  return by_name ? *by_name : loaded_locale_is_utf8(character_locale_name(environment));
}

bool locale_is_utf8() {
  static const bool utf8 = locale_is_utf8(*make_process_environment());
  return utf8;
}

}  // namespace quiplet
