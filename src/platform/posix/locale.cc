#include "platform/posix/locale.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/utf8.h"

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

namespace {

/// The codeset a locale's name gives after its dot ("ISO-8859-1" of
/// "de_DE.ISO-8859-1@euro"); empty when it gives none.
std::string codeset_in_name(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    return {};
  }
  std::string_view codeset = name.substr(dot + 1);
  return std::string(codeset.substr(0, codeset.find('@')));
}

/// The codeset of the named locale: the C library's when the locale is
/// installed, else the one its name gives.
std::string locale_codeset(const std::string& name) {
  if (std::setlocale(LC_CTYPE, name.c_str()) != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && *codeset != '\0') {
      return codeset;
    }
  }
  return codeset_in_name(name);
}

/// The length of the UTF-8 character that starts at `at`.
size_t character_length(std::string_view utf8, size_t at) {
  size_t length = 1;
  while (at + length < utf8.size() &&
         is_utf8_continuation(static_cast<uint8_t>(utf8[at + length]))) {
    ++length;
  }
  return length;
}

}  // namespace

LocaleCharset::~LocaleCharset() {
  if (converter_ != nullptr) {
    iconv_close(static_cast<iconv_t>(converter_));
  }
}

void LocaleCharset::open() const {
  if (kind_ != Kind::unknown) {
    return;
  }
  std::optional<bool> by_name = utf8_by_locale_name(environment_);
  if (by_name) {
    kind_ = *by_name ? Kind::utf8 : Kind::ascii;
    return;
  }
  const std::string codeset = locale_codeset(character_locale_name(environment_));
  if (codeset.empty()) {
    kind_ = Kind::ascii;
    return;
  }
  if (locale_name_is_utf8(codeset)) {
    kind_ = Kind::utf8;
    return;
  }
  iconv_t converter = iconv_open(codeset.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    kind_ = Kind::ascii;
    return;
  }
  converter_ = converter;
  kind_ = Kind::converted;
}

std::optional<std::string> LocaleCharset::encode(std::string_view character) const {
  open();
  const std::optional<char32_t> code = decode_utf8(character);
  if (!code) {
    return std::nullopt;
  }
  switch (kind_) {
    case Kind::utf8:
      return std::string(character);
    case Kind::unknown:
    case Kind::ascii:
      return *code < 0x80 ? std::optional<std::string>(std::string(character)) : std::nullopt;
    case Kind::converted:
      break;
  }
  const auto converter = static_cast<iconv_t>(converter_);
  std::string in(character);
  char out[16];
  char* in_next = in.data();
  size_t in_left = in.size();
  char* out_next = out;
  size_t out_left = sizeof out;
  // Each character from the initial state, so that one the set lacks
  // leaves nothing behind for the next.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in_next, &in_left, &out_next, &out_left) == static_cast<size_t>(-1) ||
      iconv(converter, nullptr, nullptr, &out_next, &out_left) == static_cast<size_t>(-1)) {
    return std::nullopt;
  }
  return std::string(out, static_cast<size_t>(out_next - out));
}

std::string LocaleCharset::encode_text(std::string_view utf8) const {
  std::string encoded;
  encoded.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const size_t length = character_length(utf8, at);
    std::optional<std::string> character = encode(utf8.substr(at, length));
    encoded += character ? *character : std::string("?");
    at += length;
  }
  return encoded;
}

}  // namespace quiplet
