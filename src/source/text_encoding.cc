#include "source/text_encoding.h"

#include <string>

#include "platform/utf8.h"
#include "source/text_scanner.h"

namespace quiplet {

EncodingVerdict recognise_encoding(std::string_view sample) {
  if (sample.starts_with(BYTE_ORDER_MARK)) {
    return EncodingVerdict{TextEncoding::utf8, BYTE_ORDER_MARK.size()};
  }
  PieceEnd end = sample.size() < ENCODING_SAMPLE ? PieceEnd::text_end : PieceEnd::cut;
  size_t stop = sample.find(END_OF_TEXT);
  if (stop != std::string_view::npos) {
    sample = sample.substr(0, stop);
    end = PieceEnd::text_end;
  }
  Utf8Reading reading;
  if (sample.find(CARRIAGE_RETURN) == std::string_view::npos) {
    reading = read_as_utf8(sample, end);
  } else {
    // A carriage return is dropped wherever it stands, even inside a
    // character, so the text is judged without them.
    std::string text;
    text.reserve(sample.size());
    for (char c : sample) {
      if (c != CARRIAGE_RETURN) {
        text += c;
      }
    }
    reading = read_as_utf8(text, end);
  }
  return EncodingVerdict{
      reading == Utf8Reading::multibyte ? TextEncoding::utf8 : TextEncoding::cp437, 0};
}

}  // namespace quiplet
