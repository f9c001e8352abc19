// Files on Windows: paths are native (drive letters, either slash, names
// without case all handled by the system itself), given as UTF-8 and
// handed to the system's wide-character calls, so that a name in any
// script reaches the file of exactly that name.
#include <windows.h>

#include <algorithm>

#include "platform/system.h"
#include "platform/win32/file_identity.h"
#include "platform/win32/wide.h"
#include "platform/win32/write_handle.h"

namespace quiplet {
namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr size_t LARGEST_TRANSFER = 1 << 30;

enum class Accept { REGULAR_ONLY, ANY_BUT_DIRECTORY };
enum class Links { FOLLOW, REFUSE };

/// Closes a handle unless it was handed on.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (valid()) {
      CloseHandle(handle_);
    }
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

/// Whether the open handle is something the program may use: a file on a
/// disk (not a console, pipe or printer) when `accept` asks for regular
/// files, never a directory, and, when links are refused, neither a
/// reparse point (symbolic link, junction) nor a file with other names.
bool acceptable(HANDLE handle, Accept accept, Links links) {
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    return accept == Accept::ANY_BUT_DIRECTORY && type != FILE_TYPE_UNKNOWN;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  if (links == Links::REFUSE &&
      ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || info.nNumberOfLinks != 1)) {
    return false;
  }
  return true;
}

/// Opens `path`, checks what was opened on its handle, and gives back the
/// handle or INVALID_HANDLE_VALUE. Other programs may read (and, for the
/// tagline file, write) the file while it is open here.
HANDLE open_checked(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                    Accept accept, Links links) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    return INVALID_HANDLE_VALUE;
  }
  const DWORD flags =
      FILE_ATTRIBUTE_NORMAL | (links == Links::REFUSE ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  OwnedHandle handle(
      CreateFileW(native_path(path).c_str(), access, share, nullptr, disposition, flags, nullptr));
  if (!handle.valid()) {
    return INVALID_HANDLE_VALUE;
  }
  if (!acceptable(handle.get(), accept, links)) {
    // Callers tell a missing file from a refused one by the last error.
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return handle.release();
}

uint64_t size_of(HANDLE handle) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(handle, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

class Win32Input : public InputFile {
 public:
  explicit Win32Input(HANDLE handle)
      : handle_(handle), size_(size_of(handle)), id_(identity_of(handle).value_or(FileId{})) {}
  ~Win32Input() override { CloseHandle(handle_); }
  Win32Input(const Win32Input&) = delete;
  Win32Input& operator=(const Win32Input&) = delete;

  ReadResult read(char* buffer, size_t size) override {
    DWORD got = 0;
    const auto count = static_cast<DWORD>(std::min(size, LARGEST_TRANSFER));
    if (!ReadFile(handle_, buffer, count, &got, nullptr)) {
      return ReadResult::failure();
    }
    return ReadResult::taken(got);
  }
  bool rewind() override {
    LARGE_INTEGER start{};
    return SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) != 0;
  }
  uint64_t size() const override { return size_; }
  FileId id() const override { return id_; }

 private:
  HANDLE handle_;
  uint64_t size_;
  FileId id_;
};

OVERLAPPED at_offset(size_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return where;
}

/// Takes a file this run made away again: it goes once its last handle is
/// closed. The handle was opened with DELETE access for this.
void mark_for_removal(HANDLE handle) {
  FILE_DISPOSITION_INFO removal{};
  removal.DeleteFile = TRUE;
  SetFileInformationByHandle(handle, FileDispositionInfo, &removal, sizeof removal);
}

/// How a file the program writes came to be open.
enum class Opening { found, made };

class Win32Data : public DataFile {
 public:
  explicit Win32Data(HANDLE handle, Opening opening = Opening::found)
      : handle_(handle), id_(identity_of(handle).value_or(FileId{})), opening_(opening) {}
  // A file the run made and never wrote a record into holds nothing of
  // use: a run whose count failed leaves no new file behind.
  ~Win32Data() override {
    if (opening_ == Opening::made && size_of(handle_) == 0) {
      mark_for_removal(handle_);
    }
    CloseHandle(handle_);
  }
  Win32Data(const Win32Data&) = delete;
  Win32Data& operator=(const Win32Data&) = delete;

  ReadResult read_start(char* buffer, size_t size) override {
    size_t total = 0;
    while (total < size) {
      OVERLAPPED where = at_offset(total);
      DWORD got = 0;
      const auto count = static_cast<DWORD>(std::min(size - total, LARGEST_TRANSFER));
      if (!ReadFile(handle_, buffer + total, count, &got, &where)) {
        // A read from an offset at or past the end fails with this
        // instead of reading nothing.
        if (GetLastError() == ERROR_HANDLE_EOF) {
          break;
        }
        return ReadResult::failure();
      }
      if (got == 0) {
        break;
      }
      total += got;
    }
    return ReadResult::taken(total);
  }

  bool write_start(std::string_view bytes) override {
    size_t total = 0;
    while (total < bytes.size()) {
      OVERLAPPED where = at_offset(total);
      DWORD put = 0;
      const auto count = static_cast<DWORD>(std::min(bytes.size() - total, LARGEST_TRANSFER));
      if (!WriteFile(handle_, bytes.data() + total, count, &put, &where) || put == 0) {
        return false;
      }
      total += put;
    }
    opening_ = Opening::found;
    return true;
  }
  FileId id() const override { return id_; }

 private:
  HANDLE handle_;
  FileId id_;
  Opening opening_;
};

/// Waits until no other run holds the file, then empties it; the lock lasts
/// until the box is written. A file system that keeps no locks gets the box
/// all the same.
bool empty_under_lock(HANDLE handle) {
  OVERLAPPED whole{};
  LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
  LARGE_INTEGER start{};
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(handle) != 0;
}

class Win32TextFile : public OutputFile {
 public:
  /// `id` is set for a file on a disk, which is emptied and written under a
  /// lock; a device or pipe (NUL) has none and takes the text as it is.
  Win32TextFile(HANDLE handle, std::optional<FileId> id, Opening opening)
      : handle_(handle), id_(id), opening_(opening) {}
  // Never finished: the run failed. A file it made goes again; one that
  // was there keeps every byte, for nothing was written to it.
  ~Win32TextFile() override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      return;
    }
    if (opening_ == Opening::made) {
      mark_for_removal(handle_);
    }
    CloseHandle(handle_);
  }
  Win32TextFile(const Win32TextFile&) = delete;
  Win32TextFile& operator=(const Win32TextFile&) = delete;

  void write(std::string_view text) override { append_crlf(pending_, text); }
  std::optional<FileId> id() const override { return id_; }

  bool finish() override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      return false;
    }
    const bool on_disk = id_.has_value();
    const bool written = (!on_disk || empty_under_lock(handle_)) && write_handle(handle_, pending_);
    pending_.clear();
    if (on_disk) {
      OVERLAPPED whole{};
      UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &whole);
    }
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return written && closed;
  }

 private:
  HANDLE handle_;
  std::optional<FileId> id_;
  Opening opening_;
  /// The whole text, held until finish(): a box is a few hundred bytes.
  std::string pending_;
};

DataOpening refused(DataOpenFailure failure) {
  return DataOpening{nullptr, 0, failure};
}

/// Which message a cache file that could not be opened calls for: one that
/// exists and holds something cannot be opened; a missing or empty one, or
/// a directory, cannot be made. Looked up only to choose the message.
DataOpenFailure failure_for(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(native_path(path).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      (info.nFileSizeHigh == 0 && info.nFileSizeLow == 0 &&
       (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)) {
    return DataOpenFailure::cannot_create;
  }
  return DataOpenFailure::cannot_open;
}

/// Opens the existing cache `path` for reading and writing; nothing when
/// no file has that name.
std::optional<DataOpening> open_existing_data(const std::string& path) {
  HANDLE handle = open_checked(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                               Accept::REGULAR_ONLY, Links::REFUSE);
  if (handle != INVALID_HANDLE_VALUE) {
    return DataOpening{std::make_unique<Win32Data>(handle), size_of(handle), DataOpenFailure::none};
  }
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND) {
    return std::nullopt;
  }
  if (error == ERROR_WRITE_PROTECT) {
    return refused(DataOpenFailure::not_permitted);
  }
  return refused(failure_for(path));
}

/// Makes the cache `path` where nothing has that name; nothing when a file
/// of that name has appeared meanwhile.
std::optional<DataOpening> make_data(const std::string& path) {
  HANDLE handle = open_checked(path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                               CREATE_NEW, Accept::REGULAR_ONLY, Links::REFUSE);
  if (handle != INVALID_HANDLE_VALUE) {
    return DataOpening{std::make_unique<Win32Data>(handle, Opening::made), 0,
                       DataOpenFailure::none};
  }
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS) {
    return std::nullopt;
  }
  if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
    // A folder the user may not write, or a read-only disk or share.
    return refused(DataOpenFailure::not_permitted);
  }
  return refused(DataOpenFailure::cannot_create);
}

// A name that keeps appearing and vanishing between the tries is given up on.
constexpr int OPEN_ATTEMPTS = 3;

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Win32FileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> open_input(const std::string& path) override {
    HANDLE handle = open_checked(path, GENERIC_READ, SHARE_ALL, OPEN_EXISTING, Accept::REGULAR_ONLY,
                                 Links::FOLLOW);
    return handle == INVALID_HANDLE_VALUE ? nullptr : std::make_unique<Win32Input>(handle);
  }

  // The cache is only ever a plain file of one name: a link could point
  // the program's writes at a file the user never meant it to touch. It is
  // never emptied, and a new one is made only where no name exists, so a
  // link planted in between is never followed.
  DataOpening open_data(const std::string& path) override {
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
      if (std::optional<DataOpening> found = open_existing_data(path)) {
        return std::move(*found);
      }
      if (std::optional<DataOpening> made = make_data(path)) {
        return std::move(*made);
      }
      // Someone made the file in between: it is opened as an existing one.
    }
    return refused(DataOpenFailure::cannot_create);
  }

  // No access is asked for: the handle serves only to read the file's
  // identity, and opens a directory too (backup semantics).
  std::optional<FileId> identify(const std::string& path) override {
    if (path.empty() || path.find('\0') != std::string::npos) {
      return std::nullopt;
    }
    OwnedHandle handle(CreateFileW(native_path(path).c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
      return std::nullopt;
    }
    return identity_of(handle.get());
  }

  // Devices such as NUL are fair destinations for text. Nothing is changed
  // before the handle has shown that the file is none of `kept_files`; a
  // file is made only where no name is, so the run knows which file is its
  // own to take away again. Other runs may open the same output meanwhile:
  // the lock taken to write it keeps their boxes apart.
  std::unique_ptr<OutputFile> create_text(const std::string& path,
                                          const std::vector<FileId>& kept_files) override {
    if (path.empty() || path.find('\0') != std::string::npos) {
      return nullptr;
    }
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
      Opening opening = Opening::found;
      HANDLE handle = open_checked(path, GENERIC_WRITE, SHARE_ALL, OPEN_EXISTING,
                                   Accept::ANY_BUT_DIRECTORY, Links::FOLLOW);
      if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
          return nullptr;
        }
        opening = Opening::made;
        handle = open_checked(path, GENERIC_WRITE | DELETE, SHARE_ALL, CREATE_NEW,
                              Accept::ANY_BUT_DIRECTORY, Links::FOLLOW);
        if (handle == INVALID_HANDLE_VALUE) {
          if (GetLastError() != ERROR_FILE_EXISTS) {
            return nullptr;
          }
          continue;
        }
      }
      const std::optional<FileId> id = identity_of(handle);
      auto file = std::make_unique<Win32TextFile>(handle, id, opening);
      if (id && std::find(kept_files.begin(), kept_files.end(), *id) != kept_files.end()) {
        return nullptr;
      }
      return file;
    }
    return nullptr;
  }
};

}  // namespace

// The console shows every glyph whatever the locale: the environment has
// nothing to say here.
std::unique_ptr<FileSystem> make_file_system(const Environment& /*environment*/) {
  return std::make_unique<Win32FileSystem>();
}

}  // namespace quiplet
