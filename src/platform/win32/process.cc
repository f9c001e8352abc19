#include "platform/process.h"

#include <windows.h>

namespace quiplet {

void prepare_process() {
  // A path on a drive with no disk in it (A:\ with no floppy) fails as a
  // missing file instead of stopping the program with a system dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

void report_out_of_memory() {
  static constexpr char MESSAGE[] = "Out of memory\r\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), MESSAGE, sizeof MESSAGE - 1, &written, nullptr);
}

}  // namespace quiplet
