/*
 * Writes a whole byte view to a Windows handle in chunks of at most LARGEST_WRITE, resuming after
 * each partial write.
 */
#include "platform/win32/write_handle.h"

#include <algorithm>

namespace quiplet {
namespace {

// WriteFile takes a 32-bit count.
constexpr size_t LARGEST_WRITE = 1 << 30;

}  // namespace

bool write_handle(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(std::min(bytes.size(), LARGEST_WRITE));
    // A write of zero bytes counts as failure, so the loop cannot spin forever.
    if (!WriteFile(handle, bytes.data(), count, &written, nullptr) || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace quiplet
