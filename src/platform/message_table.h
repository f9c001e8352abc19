// Every message the program writes, each text once. The table sits in the
// lowest layer that writes one (out of memory), so that every layer above
// reads its words from here.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace quiplet {

/// A message; one that names something (a file, a word the user typed) is
/// followed by that name.
enum class Message {
  cannot_open,
  error_opening,
  error_creating,
  error_reading,
  error_writing,
  nothing_to_draw,
  invalid_color_when,
  invalid_background,
  invalid_foreground,
  out_of_memory,
  /// How a write error names standard output, which has no path.
  standard_output,
  /// Under the box on the screen.
  prompt,
  // The check's reasons that need no figure of the line:
  beyond_reach,
  no_line_end,
  end_of_text,
  empty_line,
  blank_line,
  // ... and what it says after its summary of a file read as code page 437:
  utf8_later,
  windows_1252,  // followed by how to convert the file
  /// Not a message: how many there are.
  end
};

namespace message_rows {

struct Row {
  Message id;
  std::string_view text;
};

/// Each row names its message, so that rows in the wrong order are found
/// when the program is built instead of swapping two messages.
inline constexpr Row ROWS[] = {
    {Message::cannot_open, "Cannot find/open "},
    {Message::error_opening, "Error opening "},
    {Message::error_creating, "Error creating "},
    {Message::error_reading, "Error reading "},
    {Message::error_writing, "Error writing "},
    {Message::nothing_to_draw, "No tagline can be drawn from "},
    {Message::invalid_color_when, "Invalid --color value "},
    {Message::invalid_background, "Invalid background color "},
    {Message::invalid_foreground, "Invalid foreground color "},
    {Message::out_of_memory, "Out of memory"},
    {Message::standard_output, "standard output"},
    {Message::prompt, "Press Enter for another tagline or Esc to exit..."},
    {Message::beyond_reach, "after the 32,767th line read; never drawn"},
    {Message::no_line_end, "no line end; not counted"},
    {Message::end_of_text, "a Ctrl-Z ends the text here; nothing after it is read"},
    {Message::empty_line, "empty; shows an empty box"},
    {Message::blank_line, "only blanks; shows an empty box"},
    {Message::utf8_later, "later lines look like UTF-8: start the file with a byte order mark"},
    {Message::windows_1252, "it looks like Windows-1252: "},
};

constexpr bool each_row_in_its_place() {
  for (size_t i = 0; i < std::size(ROWS); ++i) {
    if (static_cast<size_t>(ROWS[i].id) != i) {
      return false;
    }
  }
  return true;
}

static_assert(std::size(ROWS) == static_cast<size_t>(Message::end), "a row for every message");
static_assert(each_row_in_its_place(), "the rows in the order of their messages");

}  // namespace message_rows

/// The words of `message`, without a line end.
constexpr std::string_view message_text(Message message) {
  return message_rows::ROWS[static_cast<size_t>(message)].text;
}

}  // namespace quiplet
