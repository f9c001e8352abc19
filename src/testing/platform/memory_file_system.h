// An in-memory file system for tests: exact paths, no case folding.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace quiplet {

class MemoryFileSystem : public FileSystem {
 public:
  struct Entry {
    std::string bytes;
    bool read_only = false;      // open_data and create_data fail
    bool unreadable = false;     // open_input fails
    uint64_t size_override = 0;  // when non-zero, find_file reports this size
    size_t bytes_read = 0;       // how many bytes all readers have taken
  };

  /// Puts a file in place (replacing any) and returns it for inspection.
  Entry& add_file(const std::string& path, std::string bytes);
  void add_directory(const std::string& path);
  /// A directory in which nothing can be created (for create failures).
  void protect_directory(const std::string& path);

  bool exists(const std::string& path) const;
  /// The file's bytes; empty when missing.
  std::string contents(const std::string& path) const;
  Entry* entry(const std::string& path);

  std::unique_ptr<InputFile> open_input(const std::string& path) override;
  std::optional<uint64_t> find_file(const std::string& path) override;
  std::unique_ptr<DataFile> open_data(const std::string& path) override;
  std::unique_ptr<DataFile> create_data(const std::string& path) override;
  std::unique_ptr<TextSink> create_text(const std::string& path) override;

 private:
  bool may_create(const std::string& path) const;

  std::map<std::string, std::shared_ptr<Entry>> files_;
  std::set<std::string> directories_;
  std::set<std::string> protected_;
};

}  // namespace quiplet
