#include "platform/crlf_writer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quiplet {
namespace {

// Large enough that a box or the usage text goes out in one write.
constexpr size_t BUFFER_CAPACITY = 16384;

bool wait_until_writable(int fd) {
  pollfd entry{fd, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&entry, 1, -1);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (entry.revents & POLLOUT) != 0;
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor inherited in non-blocking mode: wait instead of losing text.
      if (!wait_until_writable(fd)) {
        return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

CrlfWriter::CrlfWriter(int fd) : fd_(fd) {
  pending_.reserve(BUFFER_CAPACITY);
}

CrlfWriter::~CrlfWriter() {
  flush();
}

void CrlfWriter::write(std::string_view text) {
  while (!text.empty()) {
    size_t line_feed = text.find('\n');
    if (line_feed == std::string_view::npos) {
      pending_.append(text);
      text = {};
    } else {
      pending_.append(text.substr(0, line_feed));
      pending_.append("\r\n");
      text.remove_prefix(line_feed + 1);
    }
    if (pending_.size() >= BUFFER_CAPACITY) {
      flush();
    }
  }
}

void CrlfWriter::write_as_is(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= BUFFER_CAPACITY) {
    flush();
  }
}

void CrlfWriter::flush() {
  if (!pending_.empty()) {
    // The text is dropped either way; the caller decides whether it matters.
    if (!write_all(fd_, pending_)) {
      failed_ = true;
    }
    pending_.clear();
  }
}

}  // namespace quiplet
