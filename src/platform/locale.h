// Whether the user's locale encodes text in UTF-8.
#pragma once

#include <string_view>

namespace quiplet {

/// True when the locale of the environment (LC_ALL, LC_CTYPE, LANG) uses
/// UTF-8, so that code-page-437 glyphs can be shown as UTF-8 characters.
/// A locale that is named but not installed (common over ssh and in
/// containers) is judged by its name.
bool locale_is_utf8();

/// True when a locale name such as "en_US.UTF-8", "de_DE.utf8@euro" or a
/// bare "UTF-8" names the UTF-8 codeset (in any case, with or without the
/// dash).
bool locale_name_is_utf8(std::string_view name);

}  // namespace quiplet
