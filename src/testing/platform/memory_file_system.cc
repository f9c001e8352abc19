/*
 * An in-memory file system for tests that keeps names in `files_` as shared entries, so that hard
 * links share one entry, and keeps symbolic links, directories and protected directories apart
 * from it. Each lookup tries the exact name first and then a case-insensitive match; two such
 * matches make the name unclear. Each open hands out a handle that holds the shared entry, so byte
 * counts, failing reads and contents are seen through every name. A file that an open creates
 * carries a remover, which erases it again if its handle ends with nothing in it.
 */
#include "testing/platform/memory_file_system.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/ascii_case.h"
#include "platform/crlf_writer.h"

namespace quiplet {
namespace {

using Entry = MemoryFileSystem::Entry;

// The id is the address of the shared entry, so two hard-linked names give equal ids.
FileId id_of(const std::shared_ptr<Entry>& entry) {
  return FileId{0, reinterpret_cast<uintptr_t>(entry.get())};
}

/// Counts a read of `entry` and tells whether it is the one to fail.
bool read_fails(Entry& entry) {
  // The count rises before the comparison, so with `failing_read` 3 only the third call fails, and
  // later calls pass again once the count has moved past it.
  return ++entry.read_calls == entry.failing_read;
}

class MemoryInput : public InputFile {
 public:
  // The size is fixed at open; a nonzero `size_override` reports a size other than that of the
  // bytes held.
  explicit MemoryInput(std::shared_ptr<Entry> entry)
      : entry_(std::move(entry)),
        size_(entry_->size_override != 0 ? entry_->size_override : entry_->bytes.size()) {}
  ReadResult read(char* buffer, size_t size) override {
    if (read_fails(*entry_)) {
      return ReadResult::failure();
    }
    const std::string& bytes = entry_->bytes;
    // A position at or past the end reads nothing. With 10 bytes, position 8 and a request for 4,
    // n is 2.
    size_t n = position_ < bytes.size() ? std::min(size, bytes.size() - position_) : 0;
    if (n > 0) {
      std::memcpy(buffer, bytes.data() + position_, n);
    }
    position_ += n;
    // `bytes_read` lives on the entry, so it sums the reads of every handle and every name.
    entry_->bytes_read += n;
    return ReadResult::taken(n);
  }
  // Rewinding leaves the read count as it is, so a scheduled failure still comes on its turn.
  bool rewind() override {
    position_ = 0;
    return true;
  }
  uint64_t size() const override { return size_; }
  FileId id() const override { return id_of(entry_); }

 private:
  std::shared_ptr<Entry> entry_;
  uint64_t size_;
  size_t position_ = 0;
};

/// One that the open made, and that holds no record when it goes, takes
/// that file away again, as the real ones do.
class MemoryData : public DataFile {
 public:
  /// `remove_made`, when set, removes the file the open made.
  explicit MemoryData(std::shared_ptr<Entry> entry, std::function<void()> remove_made = nullptr)
      : entry_(std::move(entry)), remove_made_(std::move(remove_made)) {}
  // Only a created file that is still empty is removed; one that took a write stays.
  ~MemoryData() override {
    if (remove_made_ && entry_->bytes.empty()) {
      remove_made_();
    }
  }
  MemoryData(const MemoryData&) = delete;
  MemoryData& operator=(const MemoryData&) = delete;
  ReadResult read_start(char* buffer, size_t size) override {
    if (read_fails(*entry_)) {
      return ReadResult::failure();
    }
    // Every call reads from offset 0, because no position is kept.
    size_t n = std::min(size, entry_->bytes.size());
    std::memcpy(buffer, entry_->bytes.data(), n);
    entry_->bytes_read += n;
    return ReadResult::taken(n);
  }
  // A write overwrites from the start and grows the file, but never shrinks it. A 4-byte write
  // over 10 bytes replaces the first 4 and leaves the length at 10.
  bool write_start(std::string_view bytes) override {
    std::string& file = entry_->bytes;
    if (file.size() < bytes.size()) {
      file.resize(bytes.size());
    }
    file.replace(0, bytes.size(), bytes);
    return true;
  }
  FileId id() const override { return id_of(entry_); }

 private:
  std::shared_ptr<Entry> entry_;
  std::function<void()> remove_made_;
};

/// Holds its text until finish(), as the real ones do; one never finished
/// takes away the file its open made.
class MemoryText : public OutputFile {
 public:
  /// `remove_made`, when set, removes the file the open made.
  MemoryText(std::shared_ptr<Entry> entry, std::function<void()> remove_made)
      : entry_(std::move(entry)), remove_made_(std::move(remove_made)) {}
  ~MemoryText() override {
    if (!finished_ && remove_made_) {
      remove_made_();
    }
  }
  MemoryText(const MemoryText&) = delete;
  MemoryText& operator=(const MemoryText&) = delete;

  // Text gathers through `append_crlf` and reaches the entry only at finish().
  void write(std::string_view text) override { append_crlf(pending_, text); }
  // `finished_` is set even when finishing fails, so the destructor keeps the file. With
  // `close_fails` the text is still stored, but false is returned.
  bool finish() override {
    finished_ = true;
    // A full file is emptied and then takes nothing, as a full disk would.
    entry_->bytes = entry_->full ? std::string() : pending_;
    return !entry_->full && !entry_->close_fails;
  }
  std::optional<FileId> id() const override { return id_of(entry_); }

 private:
  std::shared_ptr<Entry> entry_;
  std::function<void()> remove_made_;
  std::string pending_;
  bool finished_ = false;
};

size_t last_separator(const std::string& path) {
  return path.find_last_of("/\\");
}

// A path with no separator, or with only a leading one such as "/x", gets an empty parent, which
// `may_create` takes as the current directory.
std::string parent_of(const std::string& path) {
  size_t slash = last_separator(path);
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

/// The name a new file at `path` takes: its last name in lower case.
std::string new_file_name(const std::string& path) {
  // Only the last name is lowered: "Dir/README.TXT" becomes "Dir/readme.txt".
  size_t slash = last_separator(path);
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, start) + lower_ascii(std::string_view(path).substr(start));
}

DataOpening refused(DataOpenFailure failure) {
  return DataOpening{nullptr, 0, failure};
}

}  // namespace

// The new entry replaces any file or symbolic link of that name. Handles and hard links still
// holding the old entry keep it.
Entry& MemoryFileSystem::add_file(const std::string& path, std::string bytes) {
  auto entry = std::make_shared<Entry>();
  entry->bytes = std::move(bytes);
  symbolic_links_.erase(path);
  files_[path] = entry;
  return *entry;
}

// The captured entry makes removal happen only while the name still maps to that same entry, so a
// file added later under the name survives. The lambda captures `this`, so it must not outlive the
// file system.
std::function<void()> MemoryFileSystem::remover(const std::string& name) {
  std::shared_ptr<Entry> made = files_.at(name);
  return [this, name, made] {
    if (auto it = files_.find(name); it != files_.end() && it->second == made) {
      files_.erase(it);
    }
  };
}

void MemoryFileSystem::add_hard_link(const std::string& existing, const std::string& path) {
  symbolic_links_.erase(path);
  files_[path] = files_.at(existing);
}

void MemoryFileSystem::add_symbolic_link(const std::string& path, const std::string& target) {
  files_.erase(path);
  symbolic_links_[path] = target;
}

void MemoryFileSystem::add_directory(const std::string& path) {
  directories_.insert(path);
}

void MemoryFileSystem::protect_directory(const std::string& path) {
  directories_.insert(path);
  protected_.insert(path);
}

bool MemoryFileSystem::exists(const std::string& path) const {
  return files_.count(path) > 0;
}

// A case-insensitive match, a symbolic link or a directory all count as a name.
bool MemoryFileSystem::has_name(const std::string& path) const {
  return look_up(path).found != Found::nothing || directories_.count(path) > 0;
}

std::string MemoryFileSystem::contents(const std::string& path) const {
  auto it = files_.find(path);
  return it == files_.end() ? std::string() : it->second->bytes;
}

Entry* MemoryFileSystem::entry(const std::string& path) {
  auto it = files_.find(path);
  return it == files_.end() ? nullptr : it->second.get();
}

// If files "README.TXT" and "Readme.txt" both exist, "readme.txt" comes out unclear with an empty
// name. With only one of them, it finds that one.
MemoryFileSystem::Lookup MemoryFileSystem::look_up(const std::string& path) const {
  if (files_.count(path) > 0) {
    return {Found::file, path};
  }
  if (symbolic_links_.count(path) > 0) {
    return {Found::link, path};
  }
  Lookup lookup{Found::nothing, new_file_name(path)};
  auto consider = [&](const std::string& name, Found kind) {
    if (equal_ignoring_case(name, path)) {
      lookup = lookup.found == Found::nothing ? Lookup{kind, name} : Lookup{Found::unclear, {}};
    }
  };
  for (const auto& [name, entry] : files_) {
    consider(name, Found::file);
  }
  for (const auto& [name, target] : symbolic_links_) {
    consider(name, Found::link);
  }
  return lookup;
}

// A link is followed one step only; a link to a link, or to a missing name, gives null.
std::shared_ptr<Entry> MemoryFileSystem::follow(const Lookup& lookup) const {
  std::string name = lookup.name;
  if (lookup.found == Found::link) {
    name = symbolic_links_.at(name);
  } else if (lookup.found != Found::file) {
    return nullptr;
  }
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : it->second;
}

// Only names in `files_` are counted; symbolic links to the entry are not.
size_t MemoryFileSystem::link_count(const std::shared_ptr<Entry>& entry) const {
  return static_cast<size_t>(std::count_if(
      files_.begin(), files_.end(), [&](const auto& named) { return named.second == entry; }));
}

// Creating is refused for an empty path, for an existing directory, and under a protected or
// unknown parent.
bool MemoryFileSystem::may_create(const std::string& path) const {
  if (path.empty() || directories_.count(path) > 0) {
    return false;
  }
  std::string parent = parent_of(path);
  if (protected_.count(parent) > 0) {
    return false;
  }
  // The parent must be a directory we know, or the current directory.
  return parent.empty() || directories_.count(parent) > 0;
}

std::unique_ptr<InputFile> MemoryFileSystem::open_input(const std::string& path) {
  std::shared_ptr<Entry> entry = follow(look_up(path));
  if (!entry || entry->unreadable) {
    return nullptr;
  }
  return std::make_unique<MemoryInput>(entry);
}

// Links and unclear names are refused outright, so data is never opened through a link.
DataOpening MemoryFileSystem::open_data(const std::string& path) {
  Lookup lookup = look_up(path);
  switch (lookup.found) {
    case Found::unclear:
    case Found::link:
      return refused(DataOpenFailure::cannot_open);
    case Found::nothing:
      return make_data(lookup.name);
    case Found::file:
      break;
  }
  return open_existing_data(lookup.name);
}

DataOpening MemoryFileSystem::open_existing_data(const std::string& name) {
  // Lookup already found this exact name, so indexing here adds no entry.
  std::shared_ptr<Entry> entry = files_[name];
  // A hard-linked file, with more than one name, is refused.
  if (link_count(entry) != 1) {
    return refused(DataOpenFailure::cannot_open);
  }
  if (entry->read_only && protected_.count(parent_of(name)) > 0) {
    return refused(DataOpenFailure::not_permitted);
  }
  if (entry->read_only) {
    return refused(entry->bytes.empty() ? DataOpenFailure::cannot_create
                                        : DataOpenFailure::cannot_open);
  }
  // An existing file opens with no remover, so it is never erased when its handle goes.
  uint64_t size = entry->size_override != 0 ? entry->size_override : entry->bytes.size();
  return DataOpening{std::make_unique<MemoryData>(entry), size, DataOpenFailure::none};
}

DataOpening MemoryFileSystem::make_data(const std::string& name) {
  // The protected check comes first, so such a parent gives `not_permitted` rather than
  // `cannot_create`.
  if (protected_.count(parent_of(name)) > 0) {
    return refused(DataOpenFailure::not_permitted);
  }
  if (!may_create(name)) {
    return refused(DataOpenFailure::cannot_create);
  }
  add_file(name, "");
  return DataOpening{std::make_unique<MemoryData>(files_[name], remover(name)), 0,
                     DataOpenFailure::none};
}

std::optional<FileId> MemoryFileSystem::identify(const std::string& path) {
  std::shared_ptr<Entry> entry = follow(look_up(path));
  if (!entry) {
    return std::nullopt;
  }
  return id_of(entry);
}

// A file that exists is refused if it is read-only or its id is among `kept_files`. A path through
// a link writes the target.
std::unique_ptr<OutputFile> MemoryFileSystem::create_text(const std::string& path,
                                                          const std::vector<FileId>& kept_files) {
  Lookup lookup = look_up(path);
  if (lookup.found == Found::unclear) {
    return nullptr;
  }
  std::shared_ptr<Entry> entry = follow(lookup);
  if (!entry) {
    // A dangling symbolic link makes its target.
    std::string name = lookup.found == Found::link ? symbolic_links_.at(lookup.name) : lookup.name;
    if (!may_create(name)) {
      return nullptr;
    }
    // The new file exists and is empty until finish(); if its handle ends unfinished, the remover
    // erases it.
    add_file(name, "");
    return std::make_unique<MemoryText>(files_[name], remover(name));
  }
  if (entry->read_only ||
      std::find(kept_files.begin(), kept_files.end(), id_of(entry)) != kept_files.end()) {
    return nullptr;
  }
  // An existing file gets no remover, so an unfinished write leaves its old contents.
  return std::make_unique<MemoryText>(entry, nullptr);
}

}  // namespace quiplet
