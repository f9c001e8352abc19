// The one-line messages a run writes on standard error, each text kept once.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_sink.h"

namespace quiplet {

/// How a write error names standard output, which has no path.
inline constexpr std::string_view STANDARD_OUTPUT = "standard output";

/// How a read error names the cache file, as its other messages do.
inline constexpr std::string_view CACHE_FILE = "QUIPLET.CFG";

/// The messages; each is followed by the name it is about, if any.
enum class Message {
  cannot_open,
  error_writing,
  error_reading,
  cache_open_failed,
  cache_create_failed,
  nothing_to_draw,
  invalid_color_when,
};

/// A failure's message as it was written, so that it can be shown again
/// once the usage text has pushed it up the screen.
struct FailureMessage {
  StdStream* stream = nullptr;
  /// The line with its line end, the user's words in it as they were typed.
  std::string text;
};

/// Passes a failure's message to its stream (on a terminal the control
/// bytes of the user's words are shown, never obeyed) and keeps its text.
class MessageSink : public TextSink {
 public:
  explicit MessageSink(StdStream& stream) : message_{&stream, {}} {}
  void write(std::string_view text) override;
  const FailureMessage& message() const { return message_; }

 private:
  FailureMessage message_;
};

/// Writes `message`, then `name` (on a terminal its control bytes are
/// shown, never obeyed), as one line on `err`. Flushed at once, so that it
/// shows before the usage text when both go to one terminal.
FailureMessage report(StdStream& err, Message message, std::string_view name = {});

/// Writes `message` once more, after the usage text on standard output
/// `out`, when both went to one terminal: the usage text is as long as a
/// PC screen, and the reason for it would otherwise be scrolled away. A
/// message that went elsewhere (a file, a pipe, another terminal) is still
/// in sight or was never to be seen, and nothing is written twice into a
/// file.
void show_again_below_usage(const FailureMessage& message, const StdStream& out);

}  // namespace quiplet
