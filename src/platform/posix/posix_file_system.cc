#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/crlf_writer.h"
#include "platform/locale.h"
#include "platform/path_case.h"
#include "platform/posix.h"

namespace quiplet {
namespace {

enum class Accept { REGULAR_ONLY, ANY_BUT_DIRECTORY };

/// Opens `dos_path` without ever waiting on a FIFO or device: the open is
/// non-blocking, the kind of file is checked on the open descriptor (so it
/// cannot change in between), and only then is blocking mode restored.
int open_checked(std::string_view dos_path, int flags, Accept accept) {
  std::optional<std::string> path = resolve_dos_path(dos_path);
  if (!path) {
    return -1;
  }
  int fd;
  do {
    fd = ::open(path->c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return -1;
  }
  struct stat info;
  bool accepted = fstat(fd, &info) == 0 &&
                  (accept == Accept::REGULAR_ONLY ? S_ISREG(info.st_mode) : !S_ISDIR(info.st_mode));
  int status = accepted ? fcntl(fd, F_GETFL) : -1;
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

class PosixInput : public InputFile {
 public:
  explicit PosixInput(int fd) : fd_(fd) {}
  ~PosixInput() override { close(fd_); }
  PosixInput(const PosixInput&) = delete;
  PosixInput& operator=(const PosixInput&) = delete;

  size_t read(char* buffer, size_t size) override {
    ssize_t got;
    do {
      got = ::read(fd_, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
  bool rewind() override { return lseek(fd_, 0, SEEK_SET) == 0; }

 private:
  int fd_;
};

class PosixData : public DataFile {
 public:
  explicit PosixData(int fd) : fd_(fd) {}
  ~PosixData() override { close(fd_); }
  PosixData(const PosixData&) = delete;
  PosixData& operator=(const PosixData&) = delete;

  size_t read_start(char* buffer, size_t size) override {
    size_t total = 0;
    while (total < size) {
      ssize_t got = pread(fd_, buffer + total, size - total, static_cast<off_t>(total));
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        break;
      }
      total += static_cast<size_t>(got);
    }
    return total;
  }
  bool write_start(std::string_view bytes) override {
    size_t total = 0;
    while (total < bytes.size()) {
      ssize_t put =
          pwrite(fd_, bytes.data() + total, bytes.size() - total, static_cast<off_t>(total));
      if (put < 0 && errno == EINTR) {
        continue;
      }
      if (put <= 0) {
        return false;
      }
      total += static_cast<size_t>(put);
    }
    return true;
  }

 private:
  int fd_;
};

class PosixTextFile : public TextSink {
 public:
  explicit PosixTextFile(int fd)
      : fd_(fd), writer_(fd), terminal_(isatty(fd) == 1), glyphs_(terminal_ && locale_is_utf8()) {}
  ~PosixTextFile() override {
    writer_.flush();
    close(fd_);
  }
  PosixTextFile(const PosixTextFile&) = delete;
  PosixTextFile& operator=(const PosixTextFile&) = delete;

  void write(std::string_view text) override { writer_.write(text); }
  bool is_terminal() const override { return terminal_; }
  bool shows_glyphs() const override { return glyphs_; }

 private:
  int fd_;
  CrlfWriter writer_;
  bool terminal_;
  bool glyphs_;
};

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> open_input(const std::string& path) override {
    int fd = open_checked(path, O_RDONLY, Accept::REGULAR_ONLY);
    return fd < 0 ? nullptr : std::make_unique<PosixInput>(fd);
  }

  std::optional<uint64_t> find_file(const std::string& path) override {
    std::optional<std::string> resolved = resolve_dos_path(path);
    struct stat info;
    if (!resolved || stat(resolved->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return std::nullopt;
    }
    return static_cast<uint64_t>(info.st_size);
  }

  std::unique_ptr<DataFile> open_data(const std::string& path) override {
    int fd = open_checked(path, O_RDWR, Accept::REGULAR_ONLY);
    return fd < 0 ? nullptr : std::make_unique<PosixData>(fd);
  }

  // The cache must be a real file: a FIFO or device would never give back
  // what was written to it.
  std::unique_ptr<DataFile> create_data(const std::string& path) override {
    int fd = open_checked(path, O_RDWR | O_CREAT | O_TRUNC, Accept::REGULAR_ONLY);
    return fd < 0 ? nullptr : std::make_unique<PosixData>(fd);
  }

  // Devices such as /dev/null are fair destinations for text; a FIFO nobody
  // reads fails the non-blocking open at once.
  std::unique_ptr<TextSink> create_text(const std::string& path) override {
    int fd = open_checked(path, O_WRONLY | O_CREAT | O_TRUNC, Accept::ANY_BUT_DIRECTORY);
    return fd < 0 ? nullptr : std::make_unique<PosixTextFile>(fd);
  }
};

}  // namespace

std::unique_ptr<FileSystem> make_posix_file_system() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace quiplet
