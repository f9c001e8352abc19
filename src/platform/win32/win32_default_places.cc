// The places of a program unpacked on Windows: the sample tagline file
// beside quiplet.exe, the user's own file under %APPDATA%\quiplet and the
// cache under %LOCALAPPDATA%\quiplet. Names travel as UTF-8, as the file
// system's and the environment's do, and meet Windows as UTF-16.
#include <windows.h>

#include <string>

#include "platform/default_places.h"
#include "platform/file_names.h"
#include "platform/win32/wide.h"

namespace quiplet {
namespace {

constexpr const char* PROGRAM_DIRECTORY = "\\quiplet";
// The longest path the system takes is 32,767 UTF-16 units, never more
// than the UTF-8 bytes that spell it; the names put below the folder need
// room too.
constexpr size_t LONGEST_FOLDER = 32767 - 64;

/// A drive's root or a share: a relative value would put the user's files
/// wherever the program happens to run.
bool is_absolute(const std::string& path) {
  const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return drive || path.starts_with("\\\\");
}

/// The path the system loaded the program by: a symbolic link's when the
/// program was started through one.
std::optional<std::wstring> loaded_path() {
  std::wstring wide(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    if (length == 0) {
      return std::nullopt;
    }
    if (length < wide.size()) {
      wide.resize(length);
      break;
    }
    if (wide.size() >= 32768) {
      return std::nullopt;
    }
    wide.resize(wide.size() * 2);
  }
  return wide;
}

/// `path` with the `\\?\` a final path is given in taken off, so that it
/// reads as the user knows it in a message.
std::wstring without_long_prefix(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) {
    return L"\\\\" + path.substr(8);
  }
  if (path.starts_with(L"\\\\?\\")) {
    return path.substr(4);
  }
  return path;
}

/// The file `path` leads to once every link on the way is followed; the
/// path itself when the system cannot tell.
std::wstring final_path(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return path;
  }
  std::wstring resolved(MAX_PATH, L'\0');
  DWORD length =
      GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()),
                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= resolved.size()) {
    resolved.resize(length);
    length = GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(file);
  if (length == 0 || length >= resolved.size()) {
    return path;
  }
  resolved.resize(length);
  return without_long_prefix(resolved);
}

/// The program's own file: the real quiplet.exe, also when it was started
/// through a link (a package manager's folder of links on PATH), so that
/// the sample beside it is found.
std::optional<std::string> module_path() {
  std::optional<std::wstring> loaded = loaded_path();
  if (!loaded) {
    return std::nullopt;
  }
  return to_utf8(final_path(*loaded));
}

class Win32DefaultPlaces : public DefaultPlaces {
 public:
  explicit Win32DefaultPlaces(const Environment& environment) : environment_(environment) {}

  // Names on Windows have no case: one look answers for every spelling.
  bool working_directory_holds(const std::string& name) override {
    if (GetFileAttributesW(native_path(name).c_str()) != INVALID_FILE_ATTRIBUTES) {
      return true;
    }
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }

  // A link that leads nowhere has attributes of its own.
  bool holds(const std::string& path) override {
    return GetFileAttributesW(native_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::optional<std::string> user_tagline_path() override {
    std::optional<std::string> data = folder("APPDATA");
    if (!data) {
      return std::nullopt;
    }
    return *data + PROGRAM_DIRECTORY + "\\" + std::string(TAGLINE_FILE_NAME);
  }

  std::optional<std::string> installed_tagline_path() override {
    std::optional<std::string> program = module_path();
    if (!program || !is_absolute(*program)) {
      return std::nullopt;
    }
    const size_t separator = program->find_last_of("\\/");
    if (separator == std::string::npos) {
      return std::nullopt;
    }
    return program->substr(0, separator) + "\\" + std::string(TAGLINE_FILE_NAME);
  }

  std::optional<std::string> user_cache_path() override {
    std::optional<std::string> directory = cache_directory();
    if (!directory) {
      return std::nullopt;
    }
    return *directory + "\\" + std::string(CACHE_FILE_NAME);
  }

  bool prepare_user_cache() override {
    std::optional<std::string> directory = cache_directory();
    if (!directory) {
      return false;
    }
    const std::wstring native = native_path(*directory);
    if (!CreateDirectoryW(native.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
    const DWORD attributes = GetFileAttributesW(native.c_str());
    // A junction or link there could lead the cache anywhere.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }

 private:
  std::optional<std::string> cache_directory() const {
    std::optional<std::string> local = folder("LOCALAPPDATA");
    if (!local) {
      return std::nullopt;
    }
    return *local + PROGRAM_DIRECTORY;
  }

  /// One of the user's folders, from its variable, when it holds an
  /// absolute path without a separator at its end, short enough that a
  /// file in it can still be named.
  std::optional<std::string> folder(const char* variable) const {
    std::optional<std::string> value = environment_.get(variable);
    if (!value || !is_absolute(*value) || value->size() >= LONGEST_FOLDER) {
      return std::nullopt;
    }
    // "C:\" leaves "C:", to which the folder's own separator is added.
    while (value->size() > 2 && (value->back() == '\\' || value->back() == '/')) {
      value->pop_back();
    }
    return value;
  }

  const Environment& environment_;
};

}  // namespace

std::unique_ptr<DefaultPlaces> make_default_places(const Environment& environment) {
  return std::make_unique<Win32DefaultPlaces>(environment);
}

}  // namespace quiplet
