// An in-memory file system for tests. Names follow the real one's rule: a
// name as typed, else the one name that differs from it only in case, and
// nothing when several do; a new file takes its last name in lower case.
// Hard and symbolic links can be planted to try the program's refusals.
#pragma once

#include <functional>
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
    bool read_only = false;      // open_data and create_text fail
    bool unreadable = false;     // open_input fails
    bool full = false;           // every write to it as an output file fails
    bool close_fails = false;    // closing it as an output file fails
    uint64_t size_override = 0;  // when non-zero, the size an open reports
    size_t bytes_read = 0;       // how many bytes all readers have taken
    size_t read_calls = 0;       // reads asked of it by all readers, failed ones too
    /// When non-zero, the read call of this number (read_calls after it)
    /// fails, as an I/O error injected into one system call does; the
    /// calls before and after it read as usual.
    size_t failing_read = 0;
  };

  /// Puts a file in place (replacing any) and returns it for inspection.
  Entry& add_file(const std::string& path, std::string bytes);
  /// A second name for the file at `existing`, as a hard link makes.
  void add_hard_link(const std::string& existing, const std::string& path);
  /// A symbolic link at `path` to `target`, which need not exist.
  void add_symbolic_link(const std::string& path, const std::string& target);
  void add_directory(const std::string& path);
  /// A directory in which nothing can be created (for create failures);
  /// "" is the current directory.
  void protect_directory(const std::string& path);

  /// Whether a file has exactly this name (no case matching, no links).
  bool exists(const std::string& path) const;
  /// Whether anything has this name: a file or link in any case, readable
  /// or not, or a directory.
  bool has_name(const std::string& path) const;
  /// The file's bytes; empty when missing.
  std::string contents(const std::string& path) const;
  Entry* entry(const std::string& path);

  std::unique_ptr<InputFile> open_input(const std::string& path) override;
  DataOpening open_data(const std::string& path) override;
  std::optional<FileId> identify(const std::string& path) override;
  std::unique_ptr<OutputFile> create_text(const std::string& path,
                                          const std::vector<FileId>& kept_files) override;

 private:
  enum class Found { file, link, nothing, unclear };
  struct Lookup {
    Found found = Found::nothing;
    std::string name;  // the name found, or the one a new file would take
  };
  Lookup look_up(const std::string& path) const;
  /// The file a name leads to, following a symbolic link; null if none.
  std::shared_ptr<Entry> follow(const Lookup& lookup) const;
  size_t link_count(const std::shared_ptr<Entry>& entry) const;
  bool may_create(const std::string& path) const;
  /// open_data() of the file that has the name `name`, and of a name that
  /// nothing has.
  DataOpening open_existing_data(const std::string& name);
  DataOpening make_data(const std::string& name);
  /// Takes the file just made under `name` away again, unless the name has
  /// come to mean another file meanwhile.
  std::function<void()> remover(const std::string& name);

  std::map<std::string, std::shared_ptr<Entry>> files_;
  std::map<std::string, std::string> symbolic_links_;
  std::set<std::string> directories_;
  std::set<std::string> protected_;
};

}  // namespace quiplet
