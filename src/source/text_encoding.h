// How the bytes of a tagline file encode its characters, decided once per
// file from the head of its text.
#pragma once

#include <cstddef>
#include <string_view>

namespace quiplet {

enum class TextEncoding {
  cp437,  // one byte is one character
  utf8,   // a character is a lead byte and the continuation bytes after it
};

/// How much of the file's start the decision looks at.
constexpr size_t ENCODING_SAMPLE = 16 * 1024;

/// The UTF-8 byte order mark: a file that starts with it is UTF-8, and the
/// mark itself is not part of the text.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

struct EncodingVerdict {
  TextEncoding encoding = TextEncoding::cp437;
  size_t text_start = 0;  // bytes at the file's start that are not text (the mark)
};

/// The file's encoding from its first ENCODING_SAMPLE bytes (`sample`, fewer
/// when the file is shorter). UTF-8 when the sample starts with the byte
/// order mark, or when its text (carriage returns dropped, up to the first
/// Ctrl-Z) is well-formed UTF-8 and holds at least one character of two or
/// more bytes; a character cut by the sample's end is passed over. Code
/// page 437 otherwise: plain ASCII, and every text whose bytes above 0x7F
/// do not all pair up as UTF-8, as code-page-437 accents and line drawing
/// almost never do.
EncodingVerdict recognise_encoding(std::string_view sample);

}  // namespace quiplet
