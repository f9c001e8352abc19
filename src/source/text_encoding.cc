#include "source/text_encoding.h"

#include <cstdint>

#include "platform/utf8.h"
#include "source/text_scanner.h"

namespace quiplet {

const char* encoding_name(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::cp437:
      return "code page 437";
    case TextEncoding::utf8:
      return "UTF-8";
    case TextEncoding::utf16_le:
      return "UTF-16 LE";
    case TextEncoding::utf16_be:
      return "UTF-16 BE";
  }
  return "unknown";
}

bool needs_wider_sample(std::string_view head) {
  if (head.size() < ENCODING_SAMPLE || head.starts_with(UTF16_LE_MARK) ||
      head.starts_with(UTF16_BE_MARK)) {
    return false;
  }
  head = head.substr(0, ENCODING_SAMPLE);
  if (head.find(END_OF_TEXT) != std::string_view::npos) {
    return false;
  }
  const size_t high = first_non_ascii(head);
  if (high == head.size()) {
    return true;
  }
  // A first accent that the head's end cuts in two is no verdict yet: the
  // wider look sees it whole. Carriage returns are dropped inside it, as
  // the text drops them. As many bytes as the longest character holds
  // settle it at once: the first character is whole then.
  const std::string_view cut = head.substr(high);
  size_t kept = 0;
  for (char c : cut) {
    kept += c != CARRIAGE_RETURN;
    if (kept == UTF8_MAX_BYTES) {
      return false;
    }
  }
  return read_as_utf8_passing_over(cut, CARRIAGE_RETURN, PieceEnd::cut) == Utf8Reading::ascii;
}

EncodingVerdict recognise_encoding(std::string_view sample) {
  if (sample.starts_with(BYTE_ORDER_MARK)) {
    return EncodingVerdict{TextEncoding::utf8, BYTE_ORDER_MARK.size()};
  }
  if (sample.starts_with(UTF16_LE_MARK)) {
    return EncodingVerdict{TextEncoding::utf16_le, UTF16_LE_MARK.size()};
  }
  if (sample.starts_with(UTF16_BE_MARK)) {
    return EncodingVerdict{TextEncoding::utf16_be, UTF16_BE_MARK.size()};
  }
  const size_t looked_at = needs_wider_sample(sample) ? ENCODING_WIDER_SAMPLE : ENCODING_SAMPLE;
  PieceEnd end = sample.size() < looked_at ? PieceEnd::text_end : PieceEnd::cut;
  sample = sample.substr(0, looked_at);
  const size_t judged = sample.size();
  size_t stop = sample.find(END_OF_TEXT);
  if (stop != std::string_view::npos) {
    sample = sample.substr(0, stop);
    end = PieceEnd::text_end;
  }
  // A carriage return is dropped wherever it stands, even inside a
  // character, so the text is judged as if it were not there.
  const Utf8Reading reading = read_as_utf8_passing_over(sample, CARRIAGE_RETURN, end);
  return EncodingVerdict{
      reading == Utf8Reading::multibyte ? TextEncoding::utf8 : TextEncoding::cp437, 0, judged};
}

}  // namespace quiplet
