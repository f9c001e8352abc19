// Running out of memory ends the run like any other failure: with a message
// and status 1, the terminal given back and no file left half-written,
// never killed by a signal.
#pragma once

namespace quiplet {

/// Sets a little memory aside and has every failed allocation from here on
/// give it back and throw std::bad_alloc, so that the throw, the unwinding
/// (which gives the terminal back and closes the files) and the report at
/// the top of the run have room to work in. A failure the runtime cannot
/// even throw ends the process with the report and status 1 instead of an
/// abort. False when the memory to set aside cannot be had: the run must end
/// at once, before it has changed anything.
bool set_memory_aside();

}  // namespace quiplet
