/*
 * Records what lstat shows of each path under a root, plus a hash of each regular file's bytes, in
 * a map keyed by relative path. Two such snapshots, taken before and after a run, are compared
 * over the union of their names. A name found on only one side is compared against a default,
 * absent state. Directories keep only their existence and mode, so files added inside them show up
 * as their own entries.
 */
#include "file_state.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace e2e {
namespace {

// 64 MiB: files up to this size are hashed whole, and larger ones only by their first MiB
// (PREFIX_READ).
constexpr uint64_t WHOLE_READ_LIMIT = uint64_t{64} << 20;
constexpr uint64_t PREFIX_READ = uint64_t{1} << 20;

int64_t nanoseconds(const timespec& time) {
  // Combines seconds and nanoseconds into one count: 2 s and 5 ns give 2000000005.
  return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

size_t hash_of_bytes(const std::filesystem::path& path, uint64_t size) {
  std::ifstream in(path, std::ios::binary);
  // A 10 MiB file gets a 10 MiB buffer, while a 100 MiB file gets a 1 MiB buffer.
  std::vector<char> bytes(size > WHOLE_READ_LIMIT ? PREFIX_READ : size);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Only the bytes actually read are hashed, so a file that could not be opened, or that shrank
  // after lstat, hashes what was read.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return std::hash<std::string_view>{}(std::string_view(bytes.data(), bytes.size()));
}

std::string describe(const FileState& state) {
  if (!state.exists) {
    return "absent";
  }
  std::ostringstream text;
  text << "mode " << std::oct << state.mode << std::dec << ", " << state.size << " bytes, "
       << state.blocks << " blocks, mtime " << state.mtime_ns << ", ctime " << state.ctime_ns
       << ", hash " << state.content_hash;
  return text.str();
}

}  // namespace

FileState file_state(const std::filesystem::path& path) {
  struct stat info;
  FileState state;
  // A path lstat cannot see keeps the default state, which compares equal to an entry that is
  // missing from a map.
  if (lstat(path.c_str(), &info) != 0) {
    return state;
  }
  state.exists = true;
  state.mode = info.st_mode;
  // A directory stops here, so its size and times stay zero and changes inside it never show as a
  // change to the directory itself.
  if (S_ISDIR(info.st_mode)) {
    return state;
  }
  state.size = static_cast<uint64_t>(info.st_size);
  state.blocks = static_cast<uint64_t>(info.st_blocks);
  state.mtime_ns = nanoseconds(info.st_mtim);
  state.ctime_ns = nanoseconds(info.st_ctim);
  if (S_ISREG(info.st_mode)) {
    state.content_hash = hash_of_bytes(path, state.size);
  }
  return state;
}

TreeState tree_state(const std::filesystem::path& root) {
  TreeState tree;
  std::error_code error;
  // Unreadable directories are skipped. Any error stops the walk, returning the entries gathered
  // so far.
  std::filesystem::recursive_directory_iterator entries(
      root, std::filesystem::directory_options::skip_permission_denied, error);
  for (auto end = std::filesystem::recursive_directory_iterator(); !error && entries != end;
       entries.increment(error)) {
    const std::filesystem::path& path = entries->path();
    tree[path.lexically_relative(root).string()] = file_state(path);
  }
  return tree;
}

std::string unexpected_changes(const TreeState& before, const TreeState& after,
                               const std::set<std::string>& expected) {
  std::set<std::string> names;
  for (const auto& [name, state] : before) {
    names.insert(name);
  }
  for (const auto& [name, state] : after) {
    names.insert(name);
  }
  std::string changes;
  for (const std::string& name : names) {
    if (expected.contains(name)) {
      continue;
    }
    auto was = before.find(name);
    auto is = after.find(name);
    // Absent on one side means a default state, so an added or removed file differs at least in
    // exists.
    FileState old_state = was == before.end() ? FileState{} : was->second;
    FileState new_state = is == after.end() ? FileState{} : is->second;
    // All fields are compared, so a change to the times alone counts as a change.
    if (old_state != new_state) {
      changes += name + ": " + describe(old_state) + " -> " + describe(new_state) + "\n";
    }
  }
  return changes;
}

}  // namespace e2e
