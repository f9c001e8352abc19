// The file operations the program needs, behind one interface, so that the
// whole run can be tested against an in-memory file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_id.h"
#include "platform/text_sink.h"

namespace quiplet {

/// A file open for reading, from its start.
class InputFile {
 public:
  virtual ~InputFile() = default;
  /// Reads up to `size` bytes; 0 means the end of the file or a read error.
  virtual size_t read(char* buffer, size_t size) = 0;
  /// Goes back to the first byte. False if that failed.
  virtual bool rewind() = 0;
  /// The size of the file that was opened, taken from the open file itself
  /// when it was opened: never from another look-up of its name, which
  /// could by then name another file.
  virtual uint64_t size() const = 0;
  virtual FileId id() const = 0;
};

/// A file open for reading and writing, without line-end translation.
class DataFile {
 public:
  virtual ~DataFile() = default;
  /// Reads up to `size` bytes from the start of the file.
  virtual size_t read_start(char* buffer, size_t size) = 0;
  /// Writes `bytes` from offset 0, leaving whatever lies beyond them in place.
  virtual bool write_start(std::string_view bytes) = 0;
  /// Taken from the open file, like InputFile::id().
  virtual FileId id() const = 0;
};

enum class DataOpenFailure {
  none,
  /// Something is there that may not be used: a file that cannot be opened
  /// for reading and writing, or a name that is a symbolic link, a second
  /// name of a file (more than one link), or no regular file.
  cannot_open,
  /// Nothing usable is there and no file can be made: the directory is
  /// missing or closed, or the name is a directory.
  cannot_create,
};

struct DataOpening {
  std::unique_ptr<DataFile> file;  // null exactly when `failure` is set
  /// The size of the file opened, from the open file; 0 for one just made.
  uint64_t size = 0;
  DataOpenFailure failure = DataOpenFailure::none;
};

/// A text file being written: line feeds become CR LF.
class OutputFile : public TextSink {
 public:
  /// Hands everything written to the file and closes it. False when any
  /// write since the file was opened failed, or the close did: the file
  /// does not hold what was written. Called at most once.
  virtual bool finish() = 0;
  /// Taken from the open file, like InputFile::id(); nothing for a device
  /// that has no file identity (NUL on Windows).
  virtual std::optional<FileId> id() const = 0;
};

/// Paths are given as the user typed them (DOS-style or POSIX). A name that
/// exists as typed is that file; otherwise the one name in its directory
/// that differs from it only in the case of A to Z; when several do and
/// none matches as typed, the path names nothing. Every file is closed when
/// its object is destroyed.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Opens an existing regular file for reading as text. Null when it is
  /// missing, unreadable or not a regular file; never blocks.
  virtual std::unique_ptr<InputFile> open_input(const std::string& path) = 0;
  /// Opens the file at `path` for reading and writing, or creates it when
  /// nothing has that name; never truncates. The name is used only when it
  /// is a regular file with a single link, reached without following a
  /// symbolic link; anything else is refused before it is opened for
  /// writing, so a link planted by someone else leads nowhere.
  virtual DataOpening open_data(const std::string& path) = 0;
  /// The identity of the file `path` names now, following links, without
  /// opening it for reading or writing; nothing when no file is there.
  virtual std::optional<FileId> identify(const std::string& path) = 0;
  /// Opens a file for writing as text and empties it, or creates it under
  /// its name in lower case. Null on failure, and null, with nothing
  /// changed, when the file is one of `kept_files`.
  virtual std::unique_ptr<OutputFile> create_text(const std::string& path,
                                                  const std::vector<FileId>& kept_files) = 0;
};

}  // namespace quiplet
