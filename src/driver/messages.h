// How a run writes its one-line messages on standard error; their words
// are in the message table.
#pragma once

#include <string>
#include <string_view>

#include "platform/message_table.h"
#include "platform/text_sink.h"

namespace quiplet {

/// How messages name the cache file: in capitals, as DOS shows a name.
std::string cache_file_shown();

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
