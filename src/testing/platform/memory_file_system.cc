#include "platform/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace quiplet {
namespace {

class MemoryInput : public InputFile {
 public:
  explicit MemoryInput(std::shared_ptr<MemoryFileSystem::Entry> entry) : entry_(std::move(entry)) {}
  size_t read(char* buffer, size_t size) override {
    const std::string& bytes = entry_->bytes;
    size_t n = position_ < bytes.size() ? std::min(size, bytes.size() - position_) : 0;
    if (n > 0) {
      std::memcpy(buffer, bytes.data() + position_, n);
    }
    position_ += n;
    entry_->bytes_read += n;
    return n;
  }
  bool rewind() override {
    position_ = 0;
    return true;
  }

 private:
  std::shared_ptr<MemoryFileSystem::Entry> entry_;
  size_t position_ = 0;
};

class MemoryData : public DataFile {
 public:
  explicit MemoryData(std::shared_ptr<MemoryFileSystem::Entry> entry) : entry_(std::move(entry)) {}
  size_t read_start(char* buffer, size_t size) override {
    size_t n = std::min(size, entry_->bytes.size());
    std::memcpy(buffer, entry_->bytes.data(), n);
    entry_->bytes_read += n;
    return n;
  }
  bool write_start(std::string_view bytes) override {
    std::string& file = entry_->bytes;
    if (file.size() < bytes.size()) {
      file.resize(bytes.size());
    }
    file.replace(0, bytes.size(), bytes);
    return true;
  }

 private:
  std::shared_ptr<MemoryFileSystem::Entry> entry_;
};

class MemoryText : public TextSink {
 public:
  explicit MemoryText(std::shared_ptr<MemoryFileSystem::Entry> entry) : entry_(std::move(entry)) {}
  void write(std::string_view text) override {
    for (char c : text) {
      if (c == '\n') {
        entry_->bytes += '\r';
      }
      entry_->bytes += c;
    }
  }

 private:
  std::shared_ptr<MemoryFileSystem::Entry> entry_;
};

std::string parent_of(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

MemoryFileSystem::Entry& MemoryFileSystem::add_file(const std::string& path, std::string bytes) {
  auto entry = std::make_shared<Entry>();
  entry->bytes = std::move(bytes);
  files_[path] = entry;
  return *entry;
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

std::string MemoryFileSystem::contents(const std::string& path) const {
  auto it = files_.find(path);
  return it == files_.end() ? std::string() : it->second->bytes;
}

MemoryFileSystem::Entry* MemoryFileSystem::entry(const std::string& path) {
  auto it = files_.find(path);
  return it == files_.end() ? nullptr : it->second.get();
}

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
  auto it = files_.find(path);
  if (it == files_.end() || it->second->unreadable) {
    return nullptr;
  }
  return std::make_unique<MemoryInput>(it->second);
}

std::optional<uint64_t> MemoryFileSystem::find_file(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) {
    return std::nullopt;
  }
  const Entry& entry = *it->second;
  return entry.size_override != 0 ? entry.size_override : entry.bytes.size();
}

std::unique_ptr<DataFile> MemoryFileSystem::open_data(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end() || it->second->read_only) {
    return nullptr;
  }
  return std::make_unique<MemoryData>(it->second);
}

std::unique_ptr<DataFile> MemoryFileSystem::create_data(const std::string& path) {
  auto it = files_.find(path);
  if (it != files_.end()) {
    if (it->second->read_only) {
      return nullptr;
    }
    it->second->bytes.clear();
    return std::make_unique<MemoryData>(it->second);
  }
  if (!may_create(path)) {
    return nullptr;
  }
  add_file(path, "");
  return std::make_unique<MemoryData>(files_[path]);
}

std::unique_ptr<TextSink> MemoryFileSystem::create_text(const std::string& path) {
  auto it = files_.find(path);
  if (it != files_.end()) {
    if (it->second->read_only) {
      return nullptr;
    }
    it->second->bytes.clear();
    return std::make_unique<MemoryText>(it->second);
  }
  if (!may_create(path)) {
    return nullptr;
  }
  add_file(path, "");
  return std::make_unique<MemoryText>(files_[path]);
}

}  // namespace quiplet
