// A stand-in for the terminal database's library on a system that has no
// database: it loads and answers, but finds an entry for no terminal. Put
// first on the library path under the real library's name.
extern "C" {

int setupterm(const char* /*term*/, int /*fd*/, int* found) {
  if (found != nullptr) {
    *found = 0;
  }
  return -1;
}

const char* tigetstr(const char* /*name*/) {
  return nullptr;
}

int tigetnum(const char* /*name*/) {
  return -2;
}

void* set_curterm(void* /*entry*/) {
  return nullptr;
}

int del_curterm(void* /*entry*/) {
  return 0;
}
}
