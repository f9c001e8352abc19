// Process-wide preparation that must happen before anything is opened.
#pragma once

#include <string>
#include <vector>

namespace quiplet {

/// The standard streams the program was started without.
struct ClosedStreams {
  bool output = false;
};

/// Makes sure descriptors 0, 1 and 2 are open (on /dev/null when they were
/// closed), so that no file the program opens takes the place of a standard
/// stream, and turns a broken pipe or a write past the file-size limit into
/// a plain write error instead of a killing signal. Says whether standard
/// output was closed: text written there then reaches nobody.
ClosedStreams prepare_process();

/// Writes "Out of memory" as a line on standard error, with nothing
/// allocated for it.
void report_out_of_memory();

/// The words the program was started with, the program's name first, as
/// UTF-8 where the system knows names in Unicode: from `argv` where the
/// system passes words, from the system's own command line where it
/// passes one string that `argv` gives only in a narrow code page.
std::vector<std::string> command_line_words(int argc, char** argv);

}  // namespace quiplet
