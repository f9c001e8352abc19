/*
 * Buffers text for a Windows handle with each line feed as CR LF, writing it once 16384 bytes
 * collect, on flush() and on destruction; write_handle loops until every byte has gone.
 */
#include "platform/win32/handle_writer.h"

#include <algorithm>

namespace quiplet {
namespace {

// Large enough that a box or the usage text goes out in one write.
constexpr size_t BUFFER_CAPACITY = 16384;
// WriteFile takes a 32-bit count.
constexpr size_t LARGEST_WRITE = 1 << 30;

}  // namespace

bool write_handle(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // Caps each call at 1 GiB so the count fits WriteFile's DWORD.
    const auto count = static_cast<DWORD>(std::min(bytes.size(), LARGEST_WRITE));
    // A zero-byte write counts as failure; otherwise the loop would never end.
    if (!WriteFile(handle, bytes.data(), count, &written, nullptr) || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

HandleWriter::HandleWriter(HANDLE handle) : handle_(handle) {
  pending_.reserve(BUFFER_CAPACITY);
}

HandleWriter::~HandleWriter() {
  flush();
}

void HandleWriter::write(std::string_view text) {
  pending_ += with_crlf(text);
  if (pending_.size() >= BUFFER_CAPACITY) {
    flush();
  }
}

void HandleWriter::flush() {
  if (!pending_.empty()) {
    if (!write_handle(handle_, pending_)) {
      failed_ = true;
    }
    // Cleared even after a failure: the text is dropped, never retried.
    pending_.clear();
  }
}

}  // namespace quiplet
