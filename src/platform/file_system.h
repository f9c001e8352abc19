// The file operations the program needs, behind one interface, so that the
// whole run can be tested against an in-memory file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
};

/// A file open for reading and writing, without line-end translation.
class DataFile {
 public:
  virtual ~DataFile() = default;
  /// Reads up to `size` bytes from the start of the file.
  virtual size_t read_start(char* buffer, size_t size) = 0;
  /// Writes `bytes` from offset 0, leaving whatever lies beyond them in place.
  virtual bool write_start(std::string_view bytes) = 0;
};

/// Paths are given as the user wrote them (DOS-style or POSIX). Every file
/// is closed when its object is destroyed.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Opens an existing regular file for reading as text. Null when it is
  /// missing, unreadable or not a regular file; never blocks.
  virtual std::unique_ptr<InputFile> open_input(const std::string& path) = 0;
  /// The directory search: the size of the regular file at `path`, or
  /// nothing when there is none (a directory counts as not found).
  virtual std::optional<uint64_t> find_file(const std::string& path) = 0;
  /// Opens an existing file for reading and writing without creating or
  /// truncating it. Null on failure.
  virtual std::unique_ptr<DataFile> open_data(const std::string& path) = 0;
  /// Creates a file, or truncates an existing one, for reading and writing.
  /// Null on failure.
  virtual std::unique_ptr<DataFile> create_data(const std::string& path) = 0;
  /// Creates or empties a file for writing as text (line feeds become
  /// CR LF). Null on failure.
  virtual std::unique_ptr<TextSink> create_text(const std::string& path) = 0;
};

}  // namespace quiplet
