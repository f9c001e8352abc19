/*
 * Writes every byte, looping over partial writes, retrying after EINTR, and polling a full
 * non-blocking descriptor until it takes more.
 */
#include "platform/posix/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quiplet {
namespace {

bool wait_until_writable(int fd) {
  pollfd entry{fd, POLLOUT, 0};
  int ready;
  do {
    // A timeout of -1 waits for as long as it takes; only a signal ends it early, and then the
    // wait starts again.
    ready = poll(&entry, 1, -1);
  } while (ready < 0 && errno == EINTR);
  // An error or hangup reported without POLLOUT ends the write as failed.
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
      // A write of zero bytes also ends here, so the loop cannot spin forever.
      return false;
    }
  }
  return true;
}

}  // namespace quiplet
