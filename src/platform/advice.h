// Advice in the program's reports that names a tool of the system it was
// built for: a Windows user has no iconv, a Linux user no Notepad.
#pragma once

#include <string_view>

namespace quiplet {

/// How to turn a text file saved as Windows-1252 into UTF-8, said as the
/// end of a sentence.
extern const std::string_view CONVERT_FROM_WINDOWS_1252;

}  // namespace quiplet
