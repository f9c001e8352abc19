// Whether the user's locale encodes text in UTF-8.
#pragma once

namespace quiplet {

/// True when the locale of the environment (LC_ALL, LC_CTYPE, LANG) uses
/// UTF-8, so that code-page-437 glyphs can be shown as UTF-8 characters.
bool locale_is_utf8();

}  // namespace quiplet
