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
};

}  // namespace

void report(StdStream& err, Message message, std::string_view name) {
  err.write(MESSAGE_TEXTS[static_cast<size_t>(message)]);
  UserTextSink(err).write(name);
  err.write("\n");
  err.flush();
}

}  // namespace quiplet
