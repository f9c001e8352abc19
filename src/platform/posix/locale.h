// Whether the user's locale encodes text in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace quiplet {

/// True when the locale of `environment` (LC_ALL, LC_CTYPE, LANG) uses
/// UTF-8, so that code-page-437 glyphs can be shown as UTF-8 characters.
/// The name answers where it can, so
/// that most runs load no locale data: the C locale ("C", "POSIX", or no
/// name) is not UTF-8 and a name with the UTF-8 codeset is. Any other name
/// is loaded as the character type's locale and its codeset asked; a
/// locale that is named but not installed (common over ssh and in
/// containers) is judged by its name.
bool locale_is_utf8(const Environment& environment);

/// What the locale's name alone says: true or false where it answers,
/// nothing where the locale itself must be loaded to tell.
std::optional<bool> utf8_by_locale_name(const Environment& environment);

/// The locale name that decides the character type, as the C library picks
/// it: LC_ALL, then LC_CTYPE, then LANG; an empty one counts as unset.
/// Empty when none is set.
std::string character_locale_name(const Environment& environment);

/// True when a locale name such as "en_US.UTF-8", "de_DE.utf8@euro" or a
/// bare "UTF-8" names the UTF-8 codeset (in any case, with or without the
/// dash).
bool locale_name_is_utf8(std::string_view name);

/// locale_is_utf8 of one environment, decided when first asked and then
/// kept: most runs never ask, and a locale loaded to tell is loaded once.
/// The environment must outlive it.
class Utf8Locale {
 public:
  explicit Utf8Locale(const Environment& environment) : environment_(environment) {}
  bool is_utf8() const {
    if (!utf8_) {
      utf8_ = locale_is_utf8(environment_);
    }
    return *utf8_;
  }

 private:
  const Environment& environment_;
  mutable std::optional<bool> utf8_;
};

/// The character set of the locale of `environment`, for text written for
/// its reader: UTF-8 as it is, any other set through the C library's
/// converter, and plain ASCII where the locale is the C one or its set
/// cannot be converted to. Opened when first asked.
class LocaleCharset {
 public:
  explicit LocaleCharset(const Environment& environment) : environment_(environment) {}
  ~LocaleCharset();
  LocaleCharset(const LocaleCharset&) = delete;
  LocaleCharset& operator=(const LocaleCharset&) = delete;

  /// `character`, one UTF-8 character, in the locale's set; nothing when
  /// the set lacks it.
  std::optional<std::string> encode(std::string_view character) const;
  /// UTF-8 text in the locale's set, each character it lacks as '?'.
  std::string encode_text(std::string_view utf8) const;

 private:
  enum class Kind { unknown, utf8, ascii, converted };
  void open() const;

  const Environment& environment_;
  mutable Kind kind_ = Kind::unknown;
  /// The converter from UTF-8 when kind_ is converted (an iconv_t).
  mutable void* converter_ = nullptr;
};

}  // namespace quiplet
