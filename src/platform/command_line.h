// A Windows command line split into words, as the C runtime of Windows
// programs splits it for main(). Windows hands a program its command line
// as one string; the program that reads it as Unicode must split it itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quiplet {

/// The words of `line`, the first being the program's name. Blanks (space
/// and tab) separate words outside double quotes. A double quote starts or
/// ends a quoted stretch and is dropped; inside one, two double quotes give
/// one. Backslashes are taken as they are, except before a double quote:
/// 2n of them then give n and the quote acts as above, 2n+1 give n and a
/// literal double quote. The program's name ends at the first blank, or
/// within double quotes at the next double quote, with no backslash rules.
/// Every other byte, UTF-8 sequences included, is kept as it stands.
std::vector<std::string> split_command_line(std::string_view line);

}  // namespace quiplet
