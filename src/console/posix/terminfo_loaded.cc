// Loading libtinfo costs a run about a tenth of an empty program's start,
// and only a run that draws on a terminal asks the database anything: the
// library is opened then, by the name it had when the program was built.
#include "console/posix/terminfo_loaded.h"

#include <dlfcn.h>

#include <optional>

#ifndef QUIPLET_TINFO_SONAME
#error "QUIPLET_TINFO_SONAME names the library to load (set by the build)"
#endif

namespace quiplet {

namespace {

/// The symbol `name` of `handle` as a function pointer of type F.
template <typename F>
bool find(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  return function != nullptr;
}

}  // namespace

std::optional<TerminfoLibrary> load_terminfo_library(const char* file_name) {
  // The library stays loaded for the life of the process: its entries
  // and the strings read from them belong to it.
  void* handle = dlopen(file_name, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    return std::nullopt;
  }
  TerminfoLibrary library{};
  if (!find(handle, "setupterm", library.setupterm) ||
      !find(handle, "tigetstr", library.tigetstr) || !find(handle, "tigetnum", library.tigetnum) ||
      !find(handle, "set_curterm", library.set_curterm) ||
      !find(handle, "del_curterm", library.del_curterm)) {
    dlclose(handle);
    return std::nullopt;
  }
  return library;
}

const TerminfoLibrary* terminfo_library() {
  static const std::optional<TerminfoLibrary> library = load_terminfo_library(QUIPLET_TINFO_SONAME);
  return library ? &*library : nullptr;
}

}  // namespace quiplet
