// Whether the user's locale encodes text in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace quiplet {

/// True when the locale of the process's environment (LC_ALL, LC_CTYPE,
/// LANG) uses UTF-8, so that code-page-437 glyphs can be shown as UTF-8
/// characters. Decided once, by locale_is_utf8(environment).
bool locale_is_utf8();

/// The same for the given environment. The name answers where it can, so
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

}  // namespace quiplet
