// Copying part of a text.
#pragma once

#include <string>
#include <string_view>

namespace quiplet {

/// A copy of the `len` characters of `text` from index `start`; a `len` of
/// zero or less gives the empty text. A range reaching past the end is cut
/// at the end.
std::string substring(std::string_view text, long start, long len);

}  // namespace quiplet
