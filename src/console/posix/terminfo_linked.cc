// A wholly static program has no loader to open libraries with: the
// library is linked in and its calls are taken as they are.
#include <curses.h>
#include <term.h>

#include "console/posix/terminfo_library.h"

namespace quiplet {

namespace {

// The library's functions take names as char* but do not change them, and
// TERMINAL* is handed on without being looked into.
int call_setupterm(const char* term, int fd, int* found) {
  return setupterm(term, fd, found);
}
const char* call_tigetstr(const char* name) {
  return tigetstr(const_cast<char*>(name));
}
int call_tigetnum(const char* name) {
  return tigetnum(const_cast<char*>(name));
}
void* call_set_curterm(void* entry) {
  return set_curterm(static_cast<TERMINAL*>(entry));
}
int call_del_curterm(void* entry) {
  return del_curterm(static_cast<TERMINAL*>(entry));
}

}  // namespace

const TerminfoLibrary* terminfo_library() {
  static const TerminfoLibrary library{call_setupterm, call_tigetstr, call_tigetnum,
                                       call_set_curterm, call_del_curterm};
  return &library;
}

}  // namespace quiplet
