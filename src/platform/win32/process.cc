#include "platform/process.h"

#include <windows.h>

#include <initializer_list>
#include <string_view>

#include "platform/command_line.h"
#include "platform/message_table.h"
#include "platform/win32/wide.h"

namespace quiplet {

ClosedStreams prepare_process() {
  // A path on a drive with no disk in it (A:\ with no floppy) fails as a
  // missing file instead of stopping the program with a system dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // A missing standard handle is never filled in: make_std_stream finds it
  // missing and its text counts as lost there.
  return ClosedStreams{};
}

// argv holds the words in the ANSI code page, where a name in another
// script is lost or, worse, mapped to a look-alike that names another
// file. The command line itself is Unicode.
std::vector<std::string> command_line_words(int, char**) {
  return split_command_line(to_utf8(GetCommandLineW()));
}

void report_out_of_memory() {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  for (std::string_view text : {message_text(Message::out_of_memory), std::string_view("\r\n")}) {
    WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

}  // namespace quiplet
