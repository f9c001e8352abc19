#include "platform/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string_view>

#include "platform/message_table.h"
#include "platform/posix/write_all.h"

namespace quiplet {

ClosedStreams prepare_process() {
  ClosedStreams closed;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      // Filled only so that no file opened later becomes this stream; what
      // is written to it still reaches nobody, and is known to.
      closed.output = closed.output || fd == 1;
      int spare = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (spare != -1 && spare != fd) {
        dup2(spare, fd);
        close(spare);
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  // Past a file-size limit a write then fails with EFBIG, which the output
  // file reports by name, instead of the signal ending the run unexplained.
  std::signal(SIGXFSZ, SIG_IGN);
  return closed;
}

std::vector<std::string> command_line_words(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void report_out_of_memory() {
  write_all(STDERR_FILENO, message_text(Message::out_of_memory));
  write_all(STDERR_FILENO, "\r\n");
}

}  // namespace quiplet
