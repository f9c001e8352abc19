#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/dos_path.h"
#include "platform/posix/fd.h"
#include "platform/posix/locale.h"
#include "platform/posix/path_case.h"
#include "platform/posix/posix.h"
#include "platform/posix/write_all.h"

namespace quiplet {
namespace {

enum class Accept { REGULAR_ONLY, ANY_BUT_DIRECTORY };

// A name that keeps appearing and vanishing between the looks at it is
// given up on after this many tries.
constexpr int OPEN_ATTEMPTS = 3;

FileId id_of(const struct stat& info) {
  return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

int open_at_retrying(int directory, const char* name, int flags) {
  int fd;
  do {
    fd = ::openat(directory, name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int open_retrying(const char* path, int flags) {
  return open_at_retrying(AT_FDCWD, path, flags);
}

/// Puts a descriptor opened without waiting back into blocking mode.
bool make_blocking(int fd) {
  int status = fcntl(fd, F_GETFL);
  return status >= 0 && fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0;
}

/// The kind of file `fd` was opened on is checked on the descriptor (so it
/// cannot change in between), and only then is blocking mode restored.
/// `info` receives what the descriptor says of the file.
Fd checked(Fd fd, Accept accept, struct stat& info) {
  if (!fd.valid()) {
    return Fd();
  }
  bool accepted = fstat(fd.get(), &info) == 0 &&
                  (accept == Accept::REGULAR_ONLY ? S_ISREG(info.st_mode) : !S_ISDIR(info.st_mode));
  // Reads and writes of a regular file never wait on O_NONBLOCK, so only
  // other kinds of file are put back into blocking mode.
  if (!accepted || (!S_ISREG(info.st_mode) && !make_blocking(fd.get()))) {
    return Fd();
  }
  return fd;
}

/// The flags of every open that may meet a FIFO or device: it never waits
/// on one, and never makes it the controlling terminal.
constexpr int WITHOUT_WAITING = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

/// Opens `dos_path` without ever waiting on a FIFO or device (see checked()).
Fd open_checked(std::string_view dos_path, int flags, Accept accept, struct stat& info) {
  std::optional<std::string> path = resolve_dos_path(dos_path);
  if (!path) {
    return Fd();
  }
  return checked(Fd(open_retrying(path->c_str(), flags | WITHOUT_WAITING)), accept, info);
}

/// A path split into the directory that holds its last name, and that name.
struct PathParts {
  std::string directory;
  std::string name;
};

PathParts split_path(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return PathParts{".", path};
  }
  return PathParts{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

/// A directory where anyone may make entries but only their owners may
/// remove them, such as /tmp: a link found there may have been planted by
/// another user.
bool is_shared_sticky(const struct stat& directory) {
  return (directory.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

/// The rule many kernels apply when told to (fs.protected_symlinks), applied
/// here whatever the system's setting: a link in a shared sticky directory
/// leads somewhere only when it is the user's own or the directory owner's.
/// Nobody else can replace such a link there once it has been looked at.
bool may_follow(const struct stat& link, const struct stat& directory) {
  return link.st_uid == geteuid() || link.st_uid == directory.st_uid;
}

/// Opens the output file `path` for writing, creating it when missing,
/// without waiting on a FIFO. Reached through the directory's own
/// descriptor, so that the directory checked is the one the name is found in.
Fd open_output(const std::string& path, struct stat& info) {
  const PathParts parts = split_path(path);
  Fd directory(open_retrying(parts.directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat directory_info;
  if (!directory.valid() || fstat(directory.get(), &directory_info) != 0) {
    return Fd();
  }
  const char* name = parts.name.c_str();
  const int flags = O_WRONLY | O_CREAT | WITHOUT_WAITING;
  if (!is_shared_sticky(directory_info)) {
    return checked(Fd(open_at_retrying(directory.get(), name, flags)), Accept::ANY_BUT_DIRECTORY,
                   info);
  }
  Fd fd(open_at_retrying(directory.get(), name, flags | O_NOFOLLOW));
  if (!fd.valid() && errno == ELOOP) {
    struct stat link;
    if (fstatat(directory.get(), name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode) &&
        may_follow(link, directory_info)) {
      fd = Fd(open_at_retrying(directory.get(), name, flags));
    }
  }
  return checked(std::move(fd), Accept::ANY_BUT_DIRECTORY, info);
}

bool is_single_regular_file(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

/// A descriptor for reading and writing the file that `path_fd` (opened
/// with O_PATH, which reads or writes nothing) refers to, reached through
/// the process's own descriptor table, so that the name is not looked up a
/// second time. Without /proc, the name is opened again, not following a
/// link, and kept only when it is still the file that was checked.
Fd reopen_for_update(int path_fd, const std::string& path, const struct stat& checked) {
  char own[48];
  std::snprintf(own, sizeof own, "/proc/self/fd/%d", path_fd);
  Fd fd(open_retrying(own, O_RDWR | O_NOCTTY | O_CLOEXEC));
  bool by_name = !fd.valid() && errno == ENOENT;
  if (by_name) {
    fd = Fd(open_retrying(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  }
  struct stat info;
  if (fd.valid() && (fstat(fd.get(), &info) != 0 || !(id_of(info) == id_of(checked)) ||
                     !is_single_regular_file(info) || (by_name && !make_blocking(fd.get())))) {
    return Fd();
  }
  return fd;
}

class PosixInput : public InputFile {
 public:
  PosixInput(Fd fd, const struct stat& info)
      : fd_(std::move(fd)), size_(static_cast<uint64_t>(info.st_size)), id_(id_of(info)) {}

  ReadResult read(char* buffer, size_t size) override {
    ssize_t got;
    do {
      got = ::read(fd_.get(), buffer, size);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? ReadResult::failure() : ReadResult::taken(static_cast<size_t>(got));
  }
  bool rewind() override { return lseek(fd_.get(), 0, SEEK_SET) == 0; }
  uint64_t size() const override { return size_; }
  FileId id() const override { return id_; }

 private:
  Fd fd_;
  uint64_t size_;
  FileId id_;
};

class PosixData : public DataFile {
 public:
  PosixData(Fd fd, const struct stat& info) : fd_(std::move(fd)), id_(id_of(info)) {}

  ReadResult read_start(char* buffer, size_t size) override {
    size_t total = 0;
    while (total < size) {
      ssize_t got = pread(fd_.get(), buffer + total, size - total, static_cast<off_t>(total));
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        return ReadResult::failure();
      }
      if (got == 0) {
        break;
      }
      total += static_cast<size_t>(got);
    }
    return ReadResult::taken(total);
  }
  bool write_start(std::string_view bytes) override {
    size_t total = 0;
    while (total < bytes.size()) {
      ssize_t put =
          pwrite(fd_.get(), bytes.data() + total, bytes.size() - total, static_cast<off_t>(total));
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
  FileId id() const override { return id_; }

 private:
  Fd fd_;
  FileId id_;
};

class PosixTextFile : public OutputFile {
 public:
  /// `info` is what the descriptor says of the file: a regular file is
  /// never a terminal, so the system is not asked.
  PosixTextFile(Fd fd, const struct stat& info, const Utf8Locale& locale)
      : fd_(std::move(fd)),
        id_(id_of(info)),
        writer_(fd_output(fd_.get())),
        terminal_(!S_ISREG(info.st_mode) && isatty(fd_.get()) == 1),
        glyphs_(terminal_ && locale.is_utf8()) {}
  // What is still buffered reaches the file before it is closed.
  ~PosixTextFile() override { finish(); }

  void write(std::string_view text) override { writer_.write(text); }
  bool is_terminal() const override { return terminal_; }
  bool shows_glyphs() const override { return glyphs_; }
  std::optional<FileId> id() const override { return id_; }

  bool finish() override {
    if (!fd_.valid()) {
      return false;
    }
    writer_.flush();
    // A file system may report a failed write only when the file is closed
    // (a network file system, a quota).
    bool closed = fd_.close();
    return closed && !writer_.failed();
  }

 private:
  Fd fd_;
  FileId id_;
  CrlfWriter writer_;
  bool terminal_;
  bool glyphs_;
};

DataOpening refused(DataOpenFailure failure) {
  return DataOpening{nullptr, 0, failure};
}

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(const Environment& environment) : locale_(environment) {}

  std::unique_ptr<InputFile> open_input(const std::string& path) override {
    struct stat info;
    Fd fd = open_checked(path, O_RDONLY, Accept::REGULAR_ONLY, info);
    return fd.valid() ? std::make_unique<PosixInput>(std::move(fd), info) : nullptr;
  }

  // The cache may sit in a directory that others can write to. The name is
  // looked at once, without following a final link and without opening it
  // for reading or writing (O_PATH); it is opened for writing only once the
  // descriptor shows a regular file with no other name, and nothing is ever
  // truncated. A missing name is created only if it is still missing
  // (O_EXCL), so no link can send the new file elsewhere either.
  DataOpening open_data(const std::string& dos_path) override {
    std::optional<std::string> path = resolve_dos_path(dos_path);
    if (!path) {
      return refused(DataOpenFailure::cannot_open);
    }
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
      Fd named(open_retrying(path->c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (named.get() < 0) {
        if (errno != ENOENT) {
          // The directory cannot be searched or the path is no path.
          return refused(DataOpenFailure::cannot_create);
        }
        Fd fd(open_retrying(path->c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        // The identity of the file made, from its descriptor: whatever
        // the name leads to by now, this is the file the record goes into.
        struct stat made;
        if (fd.valid() && fstat(fd.get(), &made) == 0) {
          return DataOpening{std::make_unique<PosixData>(std::move(fd), made), 0,
                             DataOpenFailure::none};
        }
        if (fd.valid()) {
          return refused(DataOpenFailure::cannot_create);
        }
        if (errno == EEXIST) {
          continue;
        }
        return refused(DataOpenFailure::cannot_create);
      }
      struct stat info;
      if (fstat(named.get(), &info) != 0) {
        return refused(DataOpenFailure::cannot_open);
      }
      // A directory of that name counts as no file, one that cannot be made.
      if (S_ISDIR(info.st_mode)) {
        return refused(DataOpenFailure::cannot_create);
      }
      if (!is_single_regular_file(info)) {
        return refused(DataOpenFailure::cannot_open);
      }
      Fd fd = reopen_for_update(named.get(), *path, info);
      if (!fd.valid()) {
        // An empty file counts as missing, so it is one that cannot be made.
        return refused(info.st_size > 0 ? DataOpenFailure::cannot_open
                                        : DataOpenFailure::cannot_create);
      }
      return DataOpening{std::make_unique<PosixData>(std::move(fd), info),
                         static_cast<uint64_t>(info.st_size), DataOpenFailure::none};
    }
    return refused(DataOpenFailure::cannot_create);
  }

  std::optional<FileId> identify(const std::string& dos_path) override {
    if (dos_path.empty()) {
      return std::nullopt;
    }
    struct stat info;
    // A name found as written is the name matching would give, so its one
    // look-up is enough; only a name missing as written is matched, and
    // looked up again only when matching found another.
    const std::string as_written = to_posix_path(dos_path);
    if (stat(as_written.c_str(), &info) == 0) {
      return id_of(info);
    }
    std::optional<std::string> path = resolve_dos_path(dos_path);
    if (!path || *path == as_written || stat(path->c_str(), &info) != 0) {
      return std::nullopt;
    }
    return id_of(info);
  }

  // Devices such as /dev/null are fair destinations for text; a FIFO nobody
  // reads fails the non-blocking open at once. The file is emptied only
  // after the descriptor has shown which file it is.

  std::unique_ptr<OutputFile> create_text(const std::string& dos_path,
                                          const std::vector<FileId>& kept_files) override {
    std::optional<std::string> path = resolve_dos_path(dos_path);
    if (!path) {
      return nullptr;
    }
    struct stat info;
    Fd fd = open_output(*path, info);
    if (!fd.valid()) {
      return nullptr;
    }
    if (std::find(kept_files.begin(), kept_files.end(), id_of(info)) != kept_files.end() ||
        (S_ISREG(info.st_mode) && ftruncate(fd.get(), 0) != 0)) {
      return nullptr;
    }
    return std::make_unique<PosixTextFile>(std::move(fd), info, locale_);
  }

 private:
  // Asked only when a text file turns out to be a terminal.
  Utf8Locale locale_;
};

}  // namespace

std::unique_ptr<FileSystem> make_posix_file_system(const Environment& environment) {
  return std::make_unique<PosixFileSystem>(environment);
}

}  // namespace quiplet
