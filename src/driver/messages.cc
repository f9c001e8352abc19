#include "driver/messages.h"

#include <cstddef>

#include "console/terminal_text.h"

namespace quiplet {
namespace {

constexpr std::string_view MESSAGE_TEXTS[] = {
    "Cannot find/open ",              // cannot_open
    "Error writing ",                 // error_writing
    "Error reading ",                 // error_reading
    "Error opening QUIPLET.CFG",      // cache_open_failed
    "Error creating QUIPLET.CFG",     // cache_create_failed
    "No tagline can be drawn from ",  // nothing_to_draw
    "Invalid --color value ",         // invalid_color_when
};

}  // namespace

void MessageSink::write(std::string_view text) {
  UserTextSink(*message_.stream).write(text);
  message_.text += text;
}

FailureMessage report(StdStream& err, Message message, std::string_view name) {
  MessageSink sink(err);
  sink.write(MESSAGE_TEXTS[static_cast<size_t>(message)]);
  sink.write(name);
  sink.write("\n");
  err.flush();
  return sink.message();
}

void show_again_below_usage(const FailureMessage& message, const StdStream& out) {
  if (message.stream == nullptr || message.text.empty()) {
    return;
  }
  const std::optional<uint64_t> terminal = message.stream->terminal_id();
  if (!terminal || terminal != out.terminal_id()) {
    return;
  }
  UserTextSink(*message.stream).write(message.text);
  message.stream->flush();
}

}  // namespace quiplet
