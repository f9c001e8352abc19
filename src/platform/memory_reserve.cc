#include "platform/memory_reserve.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "platform/process.h"

namespace quiplet {
namespace {

// Far more than a throw and the unwinding of the run take; allocated but
// never touched, so it costs address space only.
constexpr size_t RESERVE_SIZE = 64 * 1024;

void* reserve = nullptr;

/// The first failed allocation ends the run from where it happened: what
/// the run was doing needs memory it cannot have, and no step of the run
/// has a use for less. The reserve goes back first, so the exception can
/// be made whatever the runtime's own emergency store holds.
void on_allocation_failure() {
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

/// The last line: an exception that could not be made or thrown, or a
/// failure while the run was being unwound. Nothing can be given back from
/// here, but the process ends with the report, not by a signal.
[[noreturn]] void on_terminate() {
  report_out_of_memory();
  std::_Exit(1);
}

}  // namespace

bool set_memory_aside() {
  std::set_terminate(on_terminate);
  reserve = std::malloc(RESERVE_SIZE);
  if (reserve == nullptr) {
    return false;
  }
  std::set_new_handler(on_allocation_failure);
  return true;
}

}  // namespace quiplet
