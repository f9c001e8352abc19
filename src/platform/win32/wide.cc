#include "platform/win32/wide.h"

#include <windows.h>

namespace quiplet {
namespace {

/// The classic limit of a path, its terminating NUL included.
constexpr size_t CLASSIC_PATH_LIMIT = MAX_PATH;

bool starts_with(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

/// The absolute form of `path` as the system makes it (the current
/// directory and drive put in, "/" as "\", "." and ".." resolved); empty
/// when it cannot be made.
std::wstring full_path(const std::wstring& path) {
  std::wstring full(CLASSIC_PATH_LIMIT, L'\0');
  for (;;) {
    const DWORD size =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size == 0) {
      return std::wstring();
    }
    if (size < full.size()) {
      full.resize(size);
      return full;
    }
    // Too small: `size` is what it takes, the terminating NUL included.
    full.resize(size);
  }
}

}  // namespace

std::wstring to_wide(std::string_view utf8) {
  if (utf8.empty()) {
    return std::wstring();
  }
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(utf8.size(), L'\0');
  const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size);
  wide.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return wide;
}

std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) {
    return std::string();
  }
  const int size = static_cast<int>(wide.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    return std::string();
  }
  std::string utf8(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), needed, nullptr, nullptr);
  return utf8;
}

std::wstring native_path(std::string_view utf8_path) {
  std::wstring path = to_wide(utf8_path);
  if (path.empty() || starts_with(path, L"\\\\?\\") || starts_with(path, L"\\\\.\\")) {
    return path;
  }
  const std::wstring full = full_path(path);
  if (full.size() < CLASSIC_PATH_LIMIT || starts_with(full, L"\\\\.\\") ||
      starts_with(full, L"\\\\?\\")) {
    return path;
  }
  if (starts_with(full, L"\\\\")) {
    // \\server\share\... becomes \\?\UNC\server\share\...
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
    return L"\\\\?\\" + full;
  }
  return path;
}

}  // namespace quiplet
