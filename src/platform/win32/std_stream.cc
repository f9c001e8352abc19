#include <windows.h>

#include <optional>
#include <string>

#include "platform/system.h"
#include "platform/win32/file_identity.h"
#include "platform/win32/wide.h"
#include "platform/win32/write_handle.h"

namespace quiplet {
namespace {

/// A standard stream that is the console: text is written as characters,
/// so code-page-437 glyphs and names in any script (passed on as UTF-8)
/// show whatever the console's code page is.
class ConsoleStdStream : public StdStream {
 public:
  explicit ConsoleStdStream(HANDLE handle) : handle_(handle) {}
  ~ConsoleStdStream() override { flush(); }
  ConsoleStdStream(const ConsoleStdStream&) = delete;
  ConsoleStdStream& operator=(const ConsoleStdStream&) = delete;

  void write(std::string_view text) override { append_crlf(pending_, text); }
  // The console takes characters: every one shows, whatever its code page.
  void write_system_text(std::string_view utf8) override { write(utf8); }
  bool is_terminal() const override { return true; }
  bool shows_glyphs() const override { return true; }
  // A process has one console, whichever of its handles writes to it.
  std::optional<uint64_t> terminal_id() const override { return 0; }

  bool flush() override {
    if (pending_.empty()) {
      return !failed_;
    }
    const std::wstring wide = to_wide(pending_);
    pending_.clear();
    const wchar_t* next = wide.data();
    auto left = static_cast<DWORD>(wide.size());
    while (left > 0) {
      DWORD written = 0;
      if (!WriteConsoleW(handle_, next, left, &written, nullptr) || written == 0) {
        failed_ = true;
        return false;
      }
      next += written;
      left -= written;
    }
    return !failed_;
  }
  WriteFate fate() const override { return failed_ ? WriteFate::lost : WriteFate::arrived; }
  std::optional<FileId> id() const override { return std::nullopt; }

 private:
  HANDLE handle_;
  std::string pending_;
  bool failed_ = false;
};

/// A standard stream redirected to a file or pipe: the bytes as they are,
/// so a name in a message arrives in UTF-8, which every Windows editor and
/// PowerShell read, whatever the console's code page.
class FileStdStream : public StdStream {
 public:
  explicit FileStdStream(HANDLE handle)
      : handle_(handle), writer_([this](std::string_view bytes) { return write_out(bytes); }) {}
  FileStdStream(const FileStdStream&) = delete;
  FileStdStream& operator=(const FileStdStream&) = delete;
  void write(std::string_view text) override { writer_.write(text); }
  // Text files on Windows: UTF-8, which Notepad, Outlook and Thunderbird
  // read, with CR LF.
  void write_system_text(std::string_view utf8) override { write(utf8); }
  bool is_terminal() const override { return false; }
  bool shows_glyphs() const override { return false; }
  bool flush() override {
    writer_.flush();
    return !writer_.failed();
  }
  WriteFate fate() const override {
    if (reader_gone_) {
      return WriteFate::reader_gone;
    }
    return writer_.failed() ? WriteFate::lost : WriteFate::arrived;
  }
  // Taken as the file system takes it, so a run can tell the file it reads.
  std::optional<FileId> id() const override { return identity_of(handle_); }

 private:
  bool write_out(std::string_view bytes) {
    if (write_handle(handle_, bytes)) {
      return true;
    }
    // A pipe whose reader has closed its end.
    const DWORD error = GetLastError();
    reader_gone_ = reader_gone_ || error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
    return false;
  }

  HANDLE handle_;
  bool reader_gone_ = false;
  CrlfWriter writer_;
};

/// No standard stream at all (a program started without one): text goes
/// nowhere, and what was written counts as lost.
class MissingStdStream : public StdStream {
 public:
  void write(std::string_view text) override { lost_ = lost_ || !text.empty(); }
  bool is_terminal() const override { return false; }
  bool shows_glyphs() const override { return false; }
  bool flush() override { return !lost_; }
  WriteFate fate() const override { return lost_ ? WriteFate::lost : WriteFate::arrived; }
  std::optional<FileId> id() const override { return std::nullopt; }

 private:
  bool lost_ = false;
};

}  // namespace

std::unique_ptr<StdStream> make_std_stream(int fd, const Environment& /*environment*/,
                                           StreamStart /*start*/) {
  const HANDLE handle = GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return std::make_unique<MissingStdStream>();
  }
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    return std::make_unique<ConsoleStdStream>(handle);
  }
  return std::make_unique<FileStdStream>(handle);
}

}  // namespace quiplet
