#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/posix/locale.h"
#include "platform/posix/write_all.h"
#include "platform/system.h"

namespace quiplet {
namespace {

class PosixStdStream : public StdStream {
 public:
  PosixStdStream(int fd, const Environment& environment, StreamStart start)
      : fd_(fd),
        start_(start),
        writer_([this](std::string_view bytes) { return write_out(bytes); }),
        locale_(environment),
        charset_(environment) {}
  ~PosixStdStream() override { writer_.flush(); }
  PosixStdStream(const PosixStdStream&) = delete;
  PosixStdStream& operator=(const PosixStdStream&) = delete;

  void write(std::string_view text) override { writer_.write(text); }
  // Asked when first needed: standard error, for one, is seldom written.
  bool is_terminal() const override {
    if (!terminal_) {
      terminal_ = start_ == StreamStart::open && isatty(fd_) == 1;
    }
    return *terminal_;
  }
  // The terminal device itself, so that standard output and standard
  // error opened on one terminal by different names compare equal.
  std::optional<uint64_t> terminal_id() const override {
    struct stat status {};
    if (!is_terminal() || fstat(fd_, &status) != 0) {
      return std::nullopt;
    }
    return static_cast<uint64_t>(status.st_rdev);
  }
  // The locale is asked only by a run that shows text from the code page,
  // not by --version.
  bool shows_glyphs() const override { return is_terminal() && locale_.is_utf8(); }
  bool locale_utf8() const override { return locale_.is_utf8(); }
  void write_unix(std::string_view bytes) override { writer_.write_as_is(bytes); }
  bool system_text_holds(std::string_view character) const override {
    return charset_.encode(character).has_value();
  }
  void write_system_text(std::string_view utf8) override {
    writer_.write_as_is(charset_.encode_text(utf8));
  }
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
  // Asked of the descriptor itself: a name would say nothing of where a
  // redirection points.
  std::optional<FileId> id() const override {
    struct stat info {};
    if (start_ == StreamStart::closed || fstat(fd_, &info) != 0) {
      return std::nullopt;
    }
    return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  }

 private:
  bool write_out(std::string_view bytes) {
    if (start_ == StreamStart::closed) {
      return false;
    }
    if (write_all(fd_, bytes)) {
      return true;
    }
    // SIGPIPE is ignored, so a pipe whose reader has gone says so here.
    reader_gone_ = reader_gone_ || errno == EPIPE;
    return false;
  }

  int fd_;
  StreamStart start_;
  bool reader_gone_ = false;
  CrlfWriter writer_;
  mutable std::optional<bool> terminal_;
  Utf8Locale locale_;
  LocaleCharset charset_;
};

}  // namespace

std::unique_ptr<StdStream> make_std_stream(int fd, const Environment& environment,
                                           StreamStart start) {
  return std::make_unique<PosixStdStream>(fd, environment, start);
}

}  // namespace quiplet
