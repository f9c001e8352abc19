// Files on Windows: paths are native (drive letters, either slash, names
// without case all handled by the system itself), in the ANSI code page
// as the command line is.
#include <windows.h>

#include <algorithm>

#include "platform/system.h"
#include "platform/win32/handle_writer.h"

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
      CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr));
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

class Win32Input : public InputFile {
 public:
  explicit Win32Input(HANDLE handle) : handle_(handle) {}
  ~Win32Input() override { CloseHandle(handle_); }
  Win32Input(const Win32Input&) = delete;
  Win32Input& operator=(const Win32Input&) = delete;

  size_t read(char* buffer, size_t size) override {
    DWORD got = 0;
    const auto count = static_cast<DWORD>(std::min(size, LARGEST_TRANSFER));
    if (!ReadFile(handle_, buffer, count, &got, nullptr)) {
      return 0;
    }
    return got;
  }
  bool rewind() override {
    LARGE_INTEGER start{};
    return SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) != 0;
  }

 private:
  HANDLE handle_;
};

OVERLAPPED at_offset(size_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return where;
}

class Win32Data : public DataFile {
 public:
  explicit Win32Data(HANDLE handle) : handle_(handle) {}
  ~Win32Data() override { CloseHandle(handle_); }
  Win32Data(const Win32Data&) = delete;
  Win32Data& operator=(const Win32Data&) = delete;

  size_t read_start(char* buffer, size_t size) override {
    size_t total = 0;
    while (total < size) {
      OVERLAPPED where = at_offset(total);
      DWORD got = 0;
      const auto count = static_cast<DWORD>(std::min(size - total, LARGEST_TRANSFER));
      if (!ReadFile(handle_, buffer + total, count, &got, &where) || got == 0) {
        break;
      }
      total += got;
    }
    return total;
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
    return true;
  }

 private:
  HANDLE handle_;
};

class Win32TextFile : public TextSink {
 public:
  explicit Win32TextFile(HANDLE handle) : handle_(handle), writer_(handle) {}
  ~Win32TextFile() override {
    writer_.flush();
    CloseHandle(handle_);
  }
  Win32TextFile(const Win32TextFile&) = delete;
  Win32TextFile& operator=(const Win32TextFile&) = delete;

  void write(std::string_view text) override { writer_.write(text); }

 private:
  HANDLE handle_;
  HandleWriter writer_;
};

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Win32FileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> open_input(const std::string& path) override {
    HANDLE handle = open_checked(path, GENERIC_READ, SHARE_ALL, OPEN_EXISTING, Accept::REGULAR_ONLY,
                                 Links::FOLLOW);
    return handle == INVALID_HANDLE_VALUE ? nullptr : std::make_unique<Win32Input>(handle);
  }

  std::optional<uint64_t> find_file(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (path.empty() || path.find('\0') != std::string::npos ||
        !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return std::nullopt;
    }
    return (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  }

  // The cache is only ever a plain file of one name: a link could point
  // the program's writes at a file the user never meant it to touch.
  std::unique_ptr<DataFile> open_data(const std::string& path) override {
    HANDLE handle = open_checked(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                                 Accept::REGULAR_ONLY, Links::REFUSE);
    return handle == INVALID_HANDLE_VALUE ? nullptr : std::make_unique<Win32Data>(handle);
  }

  // An existing file is checked before it is emptied; a new one is created
  // only where no name exists, so a link planted in between is never
  // followed.
  std::unique_ptr<DataFile> create_data(const std::string& path) override {
    HANDLE handle = open_checked(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                                 Accept::REGULAR_ONLY, Links::REFUSE);
    if (handle != INVALID_HANDLE_VALUE) {
      LARGE_INTEGER start{};
      if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
        CloseHandle(handle);
        return nullptr;
      }
      return std::make_unique<Win32Data>(handle);
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      return nullptr;
    }
    handle = open_checked(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                          Accept::REGULAR_ONLY, Links::REFUSE);
    return handle == INVALID_HANDLE_VALUE ? nullptr : std::make_unique<Win32Data>(handle);
  }

  // Devices such as NUL are fair destinations for text.
  std::unique_ptr<TextSink> create_text(const std::string& path) override {
    HANDLE handle = open_checked(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                                 Accept::ANY_BUT_DIRECTORY, Links::FOLLOW);
    return handle == INVALID_HANDLE_VALUE ? nullptr : std::make_unique<Win32TextFile>(handle);
  }
};

}  // namespace

std::unique_ptr<FileSystem> make_file_system() {
  return std::make_unique<Win32FileSystem>();
}

}  // namespace quiplet
