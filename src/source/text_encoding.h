// How the bytes of a tagline file encode its characters, decided once per
// file from the head of its text.
#pragma once

#include <cstddef>
#include <string_view>

namespace quiplet {

/// Dropped wherever it stands in the text, even inside a character.
constexpr char CARRIAGE_RETURN = '\r';
/// Ends the text, as DOS tools wrote it after the last line.
constexpr char END_OF_TEXT = '\x1A';

enum class TextEncoding {
  cp437,     // one byte is one character
  utf8,      // a character is a lead byte and the continuation bytes after it
  utf16_le,  // 16-bit code units, low byte first; a character is one unit or a surrogate pair
  utf16_be,  // the same, high byte first
};

/// The encoding's name as a person knows it: "code page 437", "UTF-8",
/// "UTF-16 LE", "UTF-16 BE".
const char* encoding_name(TextEncoding encoding);

/// How much of the file's start the decision looks at first.
constexpr size_t ENCODING_SAMPLE = 16 * 1024;
/// How far the look goes on when those first bytes are plain ASCII: a file
/// of mostly ASCII with its first accent far down is common, and any file
/// up to this size is then judged whole.
constexpr size_t ENCODING_WIDER_SAMPLE = 64 * 1024;

/// The UTF-8 byte order mark: a file that starts with it is UTF-8, and the
/// mark itself is not part of the text.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
/// The byte order marks of UTF-16, as Windows editors and PowerShell write
/// them.
constexpr std::string_view UTF16_LE_MARK = "\xFF\xFE";
constexpr std::string_view UTF16_BE_MARK = "\xFE\xFF";

struct EncodingVerdict {
  TextEncoding encoding = TextEncoding::cp437;
  size_t text_start = 0;  // bytes at the file's start that are not text (the mark)
  /// Without a mark, how many bytes from the file's start the decision
  /// looked at (16 KiB, 64 KiB or the whole of a shorter file): a line that
  /// starts past them and looks like UTF-8 in a file read
  /// as code page 437 tells that the file wants a byte order mark. 0 when a
  /// mark decided.
  size_t judged = 0;
};

/// Whether a head of ENCODING_SAMPLE bytes leaves the decision open: no byte
/// order mark and nothing but ASCII up to its end (carriage returns
/// included), or up to the start of a UTF-8 character that its end cuts,
/// and no Ctrl-Z, so that the look must go on to ENCODING_WIDER_SAMPLE
/// bytes.
bool needs_wider_sample(std::string_view head);

/// The file's encoding from its first bytes (`sample`): ENCODING_SAMPLE of
/// them, or ENCODING_WIDER_SAMPLE when needs_wider_sample says so of the
/// first ENCODING_SAMPLE, fewer when the file is shorter. A longer sample is
/// cut to what that rule looks at, so that every reader decides alike.
/// UTF-16 when the sample starts with its byte order mark; UTF-8 when it
/// starts with the UTF-8 mark, or when its text (carriage returns dropped,
/// up to the first Ctrl-Z) is well-formed UTF-8 and holds at least one
/// character of two or more bytes; a character cut by the sample's end is
/// passed over. Code page 437 otherwise: plain ASCII, and every text whose
/// bytes above 0x7F do not all pair up as UTF-8, as code-page-437 accents
/// and line drawing almost never do (C3 B4, ├┤, and CD B8, ═╕, do).
EncodingVerdict recognise_encoding(std::string_view sample);

}  // namespace quiplet
