// The few functions of the terminal database's library (libtinfo) that the
// console asks, reached through pointers: a dynamically linked program
// loads the library only when a run first needs it, a static one links it.
#pragma once

namespace quiplet {

/// The library's calls, with its own signatures; TERMINAL is left opaque.
struct TerminfoLibrary {
  int (*setupterm)(const char* term, int fd, int* found);
  const char* (*tigetstr)(const char* name);
  int (*tigetnum)(const char* name);
  /// Makes the given entry current and returns the one that was.
  void* (*set_curterm)(void* entry);
  int (*del_curterm)(void* entry);
};

/// The library, loaded on the first call; nothing when it cannot be had
/// (not installed, or lacking one of the calls), and the terminal is then
/// treated as one the database has no entry for.
const TerminfoLibrary* terminfo_library();

}  // namespace quiplet
