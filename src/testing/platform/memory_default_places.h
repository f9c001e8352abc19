// The default places of an in-memory machine: a user with a home, a program
// installed under /usr, the current directory that of a MemoryFileSystem.
#pragma once

#include <optional>
#include <string>

#include "platform/default_places.h"
#include "platform/memory_file_system.h"

namespace quiplet {

class MemoryDefaultPlaces : public DefaultPlaces {
 public:
  explicit MemoryDefaultPlaces(const MemoryFileSystem& files) : files_(files) {}

  bool working_directory_holds(const std::string& name) override { return files_.has_name(name); }
  std::optional<std::string> user_tagline_path() override { return user_tagline; }
  std::optional<std::string> installed_tagline_path() override { return installed_tagline; }
  std::optional<std::string> user_cache_path() override {
    ++cache_requests;
    return user_cache;
  }

  /// Nothing stands for a place the system cannot name (no home, say).
  std::optional<std::string> user_tagline = "/home/ann/.local/share/quiplet/TAGLINES.TXT";
  std::optional<std::string> installed_tagline = "/usr/share/quiplet/TAGLINES.TXT";
  std::optional<std::string> user_cache = "/home/ann/.cache/quiplet/quiplet.cfg";
  /// How often the cache directory was asked for (and so made).
  int cache_requests = 0;

 private:
  const MemoryFileSystem& files_;
};

}  // namespace quiplet
