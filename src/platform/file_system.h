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

/// What a read found: bytes, the end of the file, or a failure. A failed
/// read is never an end: a file that cannot be read to its end would
/// otherwise pass for a shorter one.
enum class ReadStatus {
  data,    // `size` bytes, at least one
  end,     // no byte is left
  failed,  // the system could not read the file
};

struct ReadResult {
  ReadStatus status = ReadStatus::end;
  size_t size = 0;  // the bytes read: above 0 exactly when the status is data

  /// The result of a read that took `size` bytes: data, or the end at 0.
  static ReadResult taken(size_t size) {
    return ReadResult{size > 0 ? ReadStatus::data : ReadStatus::end, size};
  }
  static ReadResult failure() { return ReadResult{ReadStatus::failed, 0}; }
  bool failed() const { return status == ReadStatus::failed; }
};

/// A file open for reading, from its start.
class InputFile {
 public:
  virtual ~InputFile() = default;
  /// Reads up to `size` bytes from where the last read stopped.
  virtual ReadResult read(char* buffer, size_t size) = 0;
  /// Goes back to the first byte. False if that failed, which is a failed
  /// read: the text from the start cannot be had.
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
  /// Reads up to `size` bytes from the start of the file: all of them,
  /// unless the file is shorter (data, or the end for an empty file).
  virtual ReadResult read_start(char* buffer, size_t size) = 0;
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
  /// missing, or the name is a directory.
  cannot_create,
  /// The directory is there but the user may not make a file in it: its
  /// permissions refuse one, or its file system is read-only.
  not_permitted,
};

struct DataOpening {
  std::unique_ptr<DataFile> file;  // null exactly when `failure` is set
  /// The size of the file opened, from the open file; 0 for one just made.
  uint64_t size = 0;
  DataOpenFailure failure = DataOpenFailure::none;
};

/// A text file to be written whole: line feeds become CR LF. Nothing that
/// is written reaches the file before finish(): a run that fails before it
/// leaves the file as it found it.
class OutputFile : public TextSink {
 public:
  /// Puts everything written into the file and closes it. A regular file is
  /// emptied and written while the program holds it locked, so that runs
  /// writing one file at once leave one whole text; a device, FIFO or
  /// terminal gets the text as it is, and a descriptor the caller opened
  /// gets it at its own offset. False when a write failed, or the close
  /// did: the file does not hold what was written (and may have lost what
  /// it held). Called at most once.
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
  /// Opens a file for writing as text without changing it, or creates it
  /// under its name in lower case. Null on failure, and null, with nothing
  /// changed, when the file is one of `kept_files`. A file this call made
  /// is removed again when the object goes without finish(); an existing
  /// one is then left as it was. On POSIX, /dev/stdin, /dev/stdout,
  /// /dev/stderr and /dev/fd/N name the descriptor the caller opened, which
  /// is written to as it is, never reopened or emptied.
  virtual std::unique_ptr<OutputFile> create_text(const std::string& path,
                                                  const std::vector<FileId>& kept_files) = 0;
};

}  // namespace quiplet
