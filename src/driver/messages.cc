/*
 * Writes one-line failure messages on standard error and keeps each as it was written, so that it
 * can be repeated below the usage text.
 */
#include "driver/messages.h"

#include "console/terminal_text.h"
#include "platform/ascii_case.h"
#include "platform/file_names.h"

namespace quiplet {

std::string cache_file_shown() {
  return upper_ascii(CACHE_FILE_NAME);
}

void MessageSink::write(std::string_view text) {
  UserTextSink(*message_.stream).write(text);
  message_.text += text;
}

FailureMessage report(StdStream& err, Message message, std::string_view name) {
  MessageSink sink(err);
  sink.write(message_text(message));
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
  // Repeats only when standard error has a terminal id and standard output reports the same one; a
  // stream without an id never matches.
  if (!terminal || terminal != out.terminal_id()) {
    return;
  }
  UserTextSink(*message.stream).write(message.text);
  message.stream->flush();
}

}  // namespace quiplet
