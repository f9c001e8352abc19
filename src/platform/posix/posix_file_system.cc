#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos_path.h"
#include "platform/posix/fd.h"
#include "platform/posix/locale.h"
#include "platform/posix/path_case.h"
#include "platform/posix/shared_directory.h"
#include "platform/posix/write_all.h"
#include "platform/system.h"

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

/// Whether the symbolic link `name` in `directory` may be followed: always,
/// but in a shared sticky directory only when may_follow() says so.
bool may_follow_link(int directory, const char* name, const struct stat& directory_info) {
  if (!is_shared_sticky(directory_info)) {
    return true;
  }
  struct stat link;
  return fstatat(directory, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode) &&
         may_follow(link, directory_info, geteuid());
}

/// Where a file the run made lies, so that a run that fails can take it
/// away again: its directory, held open, and its name there.
struct NewName {
  Fd directory;
  std::string name;
};

/// How the box reaches an output.
enum class Placing {
  /// A regular file the program opened: emptied and written under a lock.
  replace_under_lock,
  /// A device, FIFO or terminal, or a descriptor the caller opened: written
  /// where it stands, never emptied.
  as_it_stands,
};

/// An output as the open left it: nothing in it changed yet.
struct OpenedOutput {
  Fd fd;
  struct stat info {};
  /// Set when the open made the file.
  std::optional<NewName> made;
  Placing placing = Placing::replace_under_lock;
};

// How many links to nothing are followed towards the file to make: as many
// as the system itself follows before it gives up (ELOOP).
constexpr int LINKS_TO_FOLLOW = 40;

/// An existing file under `name`, opened for writing without being
/// changed, without waiting on a FIFO; errno tells why not.
Fd open_existing_output(int directory, const char* name, const struct stat& directory_info) {
  const int flags = O_WRONLY | WITHOUT_WAITING;
  if (!is_shared_sticky(directory_info)) {
    return Fd(open_at_retrying(directory, name, flags));
  }
  Fd fd(open_at_retrying(directory, name, flags | O_NOFOLLOW));
  if (!fd.valid() && errno == ELOOP && may_follow_link(directory, name, directory_info)) {
    fd = Fd(open_at_retrying(directory, name, flags));
  }
  return fd;
}

/// What the symbolic link `name` in `directory` holds; nothing when the
/// name is no link.
std::optional<std::string> link_target(int directory, const char* name) {
  std::string target(4096, '\0');
  ssize_t length = readlinkat(directory, name, target.data(), target.size());
  if (length <= 0 || static_cast<size_t>(length) >= target.size()) {
    return std::nullopt;
  }
  target.resize(static_cast<size_t>(length));
  return target;
}

/// Opens the output `name` in `directory` for writing without changing it,
/// or makes it when nothing has that name; a link to nothing makes the file
/// it names. A file is made only where no name is (O_EXCL), so the run
/// knows for certain which file is its own to take away again.
OpenedOutput open_output_in(Fd directory, const std::string& name, int links_left) {
  OpenedOutput opened;
  struct stat directory_info;
  if (!directory.valid() || fstat(directory.get(), &directory_info) != 0) {
    return opened;
  }
  const char* c_name = name.c_str();
  for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
    Fd fd = open_existing_output(directory.get(), c_name, directory_info);
    if (fd.valid()) {
      opened.fd = checked(std::move(fd), Accept::ANY_BUT_DIRECTORY, opened.info);
      return opened;
    }
    if (errno != ENOENT) {
      return opened;
    }
    fd = Fd(
        open_at_retrying(directory.get(), c_name, O_WRONLY | O_CREAT | O_EXCL | WITHOUT_WAITING));
    if (fd.valid()) {
      opened.fd = checked(std::move(fd), Accept::ANY_BUT_DIRECTORY, opened.info);
      opened.made = NewName{std::move(directory), name};
      return opened;
    }
    if (errno != EEXIST) {
      return opened;
    }
    if (std::optional<std::string> target = link_target(directory.get(), c_name)) {
      if (links_left == 0 || !may_follow_link(directory.get(), c_name, directory_info)) {
        return opened;
      }
      // A relative target is found from the link's own directory.
      const PathParts parts = split_path(*target);
      Fd target_directory(open_at_retrying(directory.get(), parts.directory.c_str(),
                                           O_PATH | O_DIRECTORY | O_CLOEXEC));
      return open_output_in(std::move(target_directory), parts.name, links_left - 1);
    }
    // Someone made the file in between: it is opened as an existing one.
  }
  return opened;
}

/// Opens the output file `path` (see open_output_in). Reached through the
/// directory's own descriptor, so that the directory checked is the one
/// the name is found in.
OpenedOutput open_output(const std::string& path) {
  const PathParts parts = split_path(path);
  Fd directory(open_retrying(parts.directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return open_output_in(std::move(directory), parts.name, LINKS_TO_FOLLOW);
}

/// The number N of a path that names a descriptor as DIRECTORY/N, in one of
/// the directories where the system shows the process's own descriptors.
std::optional<int> descriptor_in_directory(const std::string& path) {
  // /proc/self/fd is where /dev/fd leads, and is named as often.
  for (const std::string_view directory : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
    if (path.rfind(directory, 0) != 0) {
      continue;
    }
    const std::string_view number = std::string_view(path).substr(directory.size());
    if (number.empty() || number.size() > 9 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    return std::stoi(std::string(number));
  }
  return std::nullopt;
}

/// The descriptor that /dev/stdin, /dev/stdout, /dev/stderr or /dev/fd/N
/// (or /proc/self/fd/N) stands for; nothing for any other path.
std::optional<int> named_descriptor(const std::string& path) {
  if (path == "/dev/stdin") {
    return 0;
  }
  if (path == "/dev/stdout") {
    return 1;
  }
  if (path == "/dev/stderr") {
    return 2;
  }
  return descriptor_in_directory(path);
}

/// A copy of the caller's descriptor `fd`, when it is open for writing:
/// the box goes wherever the caller pointed it (a file it appends to, a
/// socket), at the descriptor's own offset. Opening the name instead would
/// empty a file the caller appends to, and fails on a socket.
OpenedOutput caller_output(int fd) {
  OpenedOutput opened;
  opened.placing = Placing::as_it_stands;
  const int status = fcntl(fd, F_GETFL);
  if (status < 0 || (status & O_PATH) != 0 || (status & O_ACCMODE) == O_RDONLY) {
    return opened;
  }
  Fd copy(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  if (copy.valid() && fstat(copy.get(), &opened.info) == 0 && !S_ISDIR(opened.info.st_mode)) {
    opened.fd = std::move(copy);
  }
  return opened;
}

/// Waits until no other run holds the file, then empties it; the lock
/// lasts until the descriptor is closed, after the box is written. A file
/// system that keeps no locks gets the box all the same.
bool empty_under_lock(int fd) {
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  return ftruncate(fd, 0) == 0;
}

/// Removes the file the run made under `made`, unless the name has come to
/// mean another file meanwhile.
void remove_made(const NewName& made, const FileId& id) {
  struct stat info;
  if (fstatat(made.directory.get(), made.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      id_of(info) == id) {
    unlinkat(made.directory.get(), made.name.c_str(), 0);
  }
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
  /// `made` is set when the open made the file.
  PosixData(Fd fd, const struct stat& info, std::optional<NewName> made = std::nullopt)
      : fd_(std::move(fd)), id_(id_of(info)), made_(std::move(made)) {}
  // A file the run made and never wrote a record into holds nothing of
  // use: a run whose count failed leaves no new file behind. One that
  // another run has written its record into meanwhile stays.
  ~PosixData() override {
    struct stat info;
    if (made_ && fstat(fd_.get(), &info) == 0 && info.st_size == 0) {
      remove_made(*made_, id_);
    }
  }
  PosixData(const PosixData&) = delete;
  PosixData& operator=(const PosixData&) = delete;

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
    made_.reset();
    return true;
  }
  FileId id() const override { return id_; }

 private:
  Fd fd_;
  FileId id_;
  std::optional<NewName> made_;
};

class PosixTextFile : public OutputFile {
 public:
  PosixTextFile(OpenedOutput opened, const Utf8Locale& locale)
      : fd_(std::move(opened.fd)),
        id_(id_of(opened.info)),
        made_(std::move(opened.made)),
        placing_(opened.placing),
        terminal_(!S_ISREG(opened.info.st_mode) && isatty(fd_.get()) == 1),
        glyphs_(terminal_ && locale.is_utf8()) {}
  // Never finished: the run failed. A file it made goes again; one that
  // was there keeps every byte, for nothing was written to it.
  ~PosixTextFile() override {
    if (fd_.valid() && made_) {
      remove_made(*made_, id_);
    }
  }
  PosixTextFile(const PosixTextFile&) = delete;
  PosixTextFile& operator=(const PosixTextFile&) = delete;

  void write(std::string_view text) override { append_crlf(pending_, text); }
  bool is_terminal() const override { return terminal_; }
  bool shows_glyphs() const override { return glyphs_; }
  std::optional<FileId> id() const override { return id_; }

  bool finish() override {
    if (!fd_.valid()) {
      return false;
    }
    // From here on the file is the run's result, even one cut short.
    made_.reset();
    const bool written = (placing_ == Placing::as_it_stands || empty_under_lock(fd_.get())) &&
                         write_all(fd_.get(), pending_);
    pending_.clear();
    // A file system may report a failed write only when the file is closed
    // (a network file system, a quota). The lock goes with the descriptor.
    const bool closed = fd_.close();
    return written && closed;
  }

 private:
  Fd fd_;
  FileId id_;
  std::optional<NewName> made_;
  Placing placing_;
  bool terminal_;
  bool glyphs_;
  /// The whole text, held until finish(): a box is a few hundred bytes.
  std::string pending_;
};

DataOpening refused(DataOpenFailure failure) {
  return DataOpening{nullptr, 0, failure};
}

/// Why no file could be made, from the error of the call that tried: a
/// directory the user may not search or write, or a file system mounted
/// read-only, is a place that cannot take one; anything else is a place
/// that is not there.
DataOpenFailure creation_failure(int error) {
  return error == EACCES || error == EPERM || error == EROFS ? DataOpenFailure::not_permitted
                                                             : DataOpenFailure::cannot_create;
}

bool on_read_only_file_system(int fd) {
  struct statvfs info;
  return fstatvfs(fd, &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

/// True when a file the user may not write (`error`, of the open that
/// tried) lies in a directory the user may not write either: someone else
/// left it there (the administrator's first run in a shared folder), and
/// the user can neither use it nor put another in its place. Such a place
/// cannot take the user's cache, as one where no file can be made.
bool closed_to_user(int error, const std::string& path) {
  if (error != EACCES && error != EPERM) {
    return false;
  }
  const std::string directory = split_path(path).directory;
  return faccessat(AT_FDCWD, directory.c_str(), W_OK, AT_EACCESS) != 0 &&
         (errno == EACCES || errno == EPERM || errno == EROFS);
}

/// Opens the existing cache `path` for reading and writing, once the
/// descriptor of its name shows a regular file with no other name; nothing
/// when no file has that name.
std::optional<DataOpening> open_existing_data(const std::string& path) {
  Fd named(open_retrying(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!named.valid() && errno == ENOENT) {
    return std::nullopt;
  }
  if (!named.valid()) {
    // The directory cannot be searched or the path is no path.
    return refused(creation_failure(errno));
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
  Fd fd = reopen_for_update(named.get(), path, info);
  if (!fd.valid() && (on_read_only_file_system(named.get()) || closed_to_user(errno, path))) {
    return refused(DataOpenFailure::not_permitted);
  }
  if (!fd.valid()) {
    // An empty file counts as missing, so it is one that cannot be made.
    return refused(info.st_size > 0 ? DataOpenFailure::cannot_open
                                    : DataOpenFailure::cannot_create);
  }
  return DataOpening{std::make_unique<PosixData>(std::move(fd), info),
                     static_cast<uint64_t>(info.st_size), DataOpenFailure::none};
}

/// Makes the cache `path` where nothing has that name; nothing when a file
/// of that name has appeared meanwhile.
std::optional<DataOpening> make_data(const std::string& path) {
  // Made through its directory's descriptor, which is kept to take the
  // file away again should the run write no record into it.
  const PathParts parts = split_path(path);
  Fd directory(open_retrying(parts.directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid()) {
    return refused(creation_failure(errno));
  }
  Fd fd(open_at_retrying(directory.get(), parts.name.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid() && errno == EEXIST) {
    return std::nullopt;
  }
  if (!fd.valid()) {
    return refused(creation_failure(errno));
  }
  // The identity of the file made, from its descriptor: whatever the name
  // leads to by now, this is the file the record goes into.
  struct stat made;
  if (fstat(fd.get(), &made) != 0) {
    return refused(DataOpenFailure::cannot_create);
  }
  return DataOpening{
      std::make_unique<PosixData>(std::move(fd), made, NewName{std::move(directory), parts.name}),
      0, DataOpenFailure::none};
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
      if (std::optional<DataOpening> found = open_existing_data(*path)) {
        return std::move(*found);
      }
      if (std::optional<DataOpening> made = make_data(*path)) {
        return std::move(*made);
      }
      // Someone made the file in between: it is opened as an existing one.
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
  // reads fails the non-blocking open at once. Nothing is changed before
  // the descriptor has shown which file it is.
  std::unique_ptr<OutputFile> create_text(const std::string& dos_path,
                                          const std::vector<FileId>& kept_files) override {
    std::optional<std::string> path = resolve_dos_path(dos_path);
    if (!path) {
      return nullptr;
    }
    const std::optional<int> named = named_descriptor(*path);
    OpenedOutput opened = named ? caller_output(*named) : open_output(*path);
    if (!opened.fd.valid()) {
      return nullptr;
    }
    if (!S_ISREG(opened.info.st_mode)) {
      opened.placing = Placing::as_it_stands;
    }
    auto file = std::make_unique<PosixTextFile>(std::move(opened), locale_);
    if (std::find(kept_files.begin(), kept_files.end(), file->id()) != kept_files.end()) {
      return nullptr;
    }
    return file;
  }

 private:
  // Asked only when a text file turns out to be a terminal.
  Utf8Locale locale_;
};

}  // namespace

std::unique_ptr<FileSystem> make_file_system(const Environment& environment) {
  return std::make_unique<PosixFileSystem>(environment);
}

}  // namespace quiplet
