// Names travel inside the program as UTF-8; Windows takes and gives them
// as UTF-16 through its wide-character calls. These convert at the border.
#pragma once

#include <string>
#include <string_view>

namespace quiplet {

/// `utf8` as UTF-16; a byte that is not well-formed UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);
/// `wide` as UTF-8; a lone surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view wide);

/// The form of `path` to hand to the system's file calls. A path that is,
/// made absolute, too long for the calls' classic limit of 260 characters
/// gets the \\?\ form, which has no such limit: absolute, with backslashes
/// only and no "." or ".." parts, made so as the system itself would make
/// it. Shorter paths, and paths the user wrote in the \\?\ or \\.\ form,
/// pass as they are, so that they mean what they mean to every program.
std::wstring native_path(std::string_view utf8_path);

}  // namespace quiplet
