// Process-wide preparation that must happen before anything is opened.
#pragma once

namespace quiplet {

/// Makes sure descriptors 0, 1 and 2 are open (on /dev/null when they were
/// closed), so that no file the program opens takes the place of a standard
/// stream, and turns a broken pipe or a write past the file-size limit into
/// a plain write error instead of a killing signal.
void prepare_process();

/// Writes "Out of memory" as a line on standard error, with nothing
/// allocated for it.
void report_out_of_memory();

}  // namespace quiplet
