#include "console/posix/terminal_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "console/keys.h"
#include "console/posix/terminal_guard.h"
#include "console/renderer.h"
#include "console/screen_console.h"
#include "console/terminal_mode.h"
#include "platform/posix/fd.h"

namespace quiplet {

namespace {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

TerminalSize terminal_size(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) {
    return {};
  }
  return {size.ws_col, size.ws_row};
}

enum class Wait { input, woken, timed_out, interrupted, failed };

class TerminalConsole final : public ScreenConsole {
 public:
  TerminalConsole(int fd, ConsoleLayout layout, TerminalSize size, RenderStyle style,
                  TerminalTraits traits)
      : ScreenConsole(layout, NORMAL_ATTRIBUTE),
        fd_(fd),
        renderer_(style),
        traits_(std::move(traits)) {
    renderer_.set_viewport(size.columns, size.rows);
  }

  ~TerminalConsole() override { give_back(); }

  void give_back() override {
    if (given_back_) {
      return;
    }
    take_events();
    // Only a program that drew owns the screen; otherwise the text on it
    // is someone else's and stays as it is. The guard shows the cursor
    // again as it gives the terminal back.
    if (drew_ && !output_gone_) {
      pending_output_ += renderer_.finish(screen());
    }
    write_pending();
    guard_.restore();
    given_back_ = true;
  }

  // The shape is sent with the screen: a run that draws nothing leaves the
  // terminal's cursor alone.
  void set_cursor_shape(CursorShape shape) override { cursor_shape_ = shape; }

  void clear_screen() override {
    screen().clear();
    pending_output_ += renderer_.clear(screen());
    drew_ = true;
  }

  void flush() override {
    render_changes();
    write_pending();
  }

 private:
  void show_before_keys() override {
    if (given_back_) {
      lose_input();
      return;
    }
    if (!input_taken_ && !input_gone() && !take_terminal()) {
      // The terminal cannot be had (an orphaned background job): nothing
      // is drawn and nobody can press a key.
      lose_input();
      output_gone_ = true;
      pending_output_.clear();
    }
    render_changes();
    write_pending();
  }

  void read_more_keys() override {
    if (!pending_input_.empty() && take_key(decode_key(pending_input_, EscapeWait::running))) {
      return;
    }
    // Only the start of an escape sequence waits with a limit: the rest
    // of it, or else the Esc key alone.
    const int timeout = pending_input_.empty() ? -1 : ESC_WAIT_MS;
    switch (wait_for_input(timeout)) {
      case Wait::input:
        read_input();
        break;
      case Wait::timed_out:
        take_key(decode_key(pending_input_, EscapeWait::over));
        break;
      case Wait::woken:
        render_changes();
        write_pending();
        break;
      case Wait::interrupted:
        break;
      case Wait::failed:
        lose_input();
        break;
    }
  }

  /// Raw input from here on: the wait for keys begins. A background job is
  /// stopped here until it is brought to the foreground; the screen it
  /// drew is then drawn again, as the terminal may show anything by now.
  bool take_terminal() {
    if (!engage_guard() || !guard_.take_input()) {
      return false;
    }
    input_taken_ = true;
    forget_terminal();
    return true;
  }

  /// Before the first byte reaches the terminal: from then on every way
  /// out gives it back. The cursor the program hides is hidden again when
  /// it is continued after a stop.
  bool engage_guard() {
    if (guard_.engaged()) {
      return true;
    }
    const std::string give_back = std::string("\x1b[0m") + traits_.show_cursor;
    const std::string take_back =
        cursor_shape_ == CursorShape::hidden ? traits_.hide_cursor : std::string();
    return guard_.engage(fd_.get(), give_back, take_back);
  }

  /// The terminal may show anything after a stop or a resize: draw it all
  /// again at its present size.
  void forget_terminal() {
    const TerminalSize size = terminal_size(fd_.get());
    renderer_.set_viewport(size.columns, size.rows);
    renderer_.forget();
    cursor_sent_.reset();
    pending_output_.clear();
  }

  /// Queues a decoded key and drops its bytes; false while the key needs
  /// more bytes.
  bool take_key(const DecodedKey& key) {
    if (key.partial) {
      return false;
    }
    pending_input_.erase(0, key.consumed);
    queue_keys({&key.key, 1});
    return true;
  }

  Wait wait_for_input(int timeout_ms) {
    struct pollfd watched[2] = {{fd_.get(), POLLIN, 0}, {guard_.wake_fd(), POLLIN, 0}};
    const int ready = poll(watched, 2, timeout_ms);
    if (ready < 0) {
      return errno == EINTR || errno == EAGAIN ? Wait::interrupted : Wait::failed;
    }
    if (ready == 0) {
      return Wait::timed_out;
    }
    if ((watched[1].revents & POLLIN) != 0) {
      return Wait::woken;
    }
    if ((watched[0].revents & POLLNVAL) != 0) {
      return Wait::failed;
    }
    // A hang-up or error shows in the read that follows.
    return Wait::input;
  }

  void read_input() {
    char bytes[256];
    const ssize_t count = read(fd_.get(), bytes, sizeof bytes);
    if (count > 0) {
      pending_input_.append(bytes, static_cast<size_t>(count));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      // End of input, or EIO once the terminal has hung up: the user can
      // press no more keys, so from now on every key is Esc.
      lose_input();
      pending_input_.clear();
    }
  }

  /// After a resize the terminal may have reflowed or wiped what it
  /// showed; after a stop the shell and others have used it. The screen
  /// keeps its size; it is the video mode's. Continued, the program takes
  /// the terminal back as it was before the stop (raw input), waiting
  /// stopped while it is still in the background.
  void take_events() {
    const TerminalGuard::Events events = guard_.take_events();
    if (events.continued && !guard_.retake()) {
      lose_input();
    }
    if (events.resized || events.continued) {
      forget_terminal();
    }
  }

  void render_changes() {
    take_events();
    if (!drew_) {
      return;
    }
    if (cursor_sent_ != cursor_shape_) {
      pending_output_ +=
          cursor_shape_ == CursorShape::hidden ? traits_.hide_cursor : traits_.show_cursor;
      cursor_sent_ = cursor_shape_;
    }
    pending_output_ += renderer_.update(screen());
  }

  void write_pending() {
    if (pending_output_.empty()) {
      return;
    }
    // The terminal is the shell's again: the guard must not be engaged anew.
    if (given_back_) {
      pending_output_.clear();
      return;
    }
    // A terminal that cannot be guarded is not drawn on; one given back at
    // a stop is left to the job in front until the program takes it again
    // (and draws it all anew then).
    if (!output_gone_ && !engage_guard()) {
      output_gone_ = true;
    }
    if (output_gone_ || !guard_.holds_terminal()) {
      pending_output_.clear();
      return;
    }
    guard_.mark_drawn();
    size_t done = 0;
    while (done < pending_output_.size() && !output_gone_) {
      const ssize_t count =
          write(fd_.get(), pending_output_.data() + done, pending_output_.size() - done);
      if (count > 0) {
        done += static_cast<size_t>(count);
      } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        output_gone_ = true;
      }
    }
    pending_output_.clear();
  }

  Fd fd_;  // closed last, once the guard has given the terminal back
  TerminalGuard guard_;
  Renderer renderer_;
  TerminalTraits traits_;
  /// The screen was cleared at least once, so the program owns what the
  /// terminal shows.
  bool drew_ = false;
  CursorShape cursor_shape_ = CursorShape::normal;
  /// The shape the terminal was last told; nothing when unknown.
  std::optional<CursorShape> cursor_sent_;
  std::string pending_output_;
  bool output_gone_ = false;
  std::string pending_input_;
  /// The terminal reads raw keys: the first wait for a key has begun.
  bool input_taken_ = false;
  bool given_back_ = false;
};

}  // namespace

std::unique_ptr<Console> make_terminal_console(int fd, const Environment& environment, bool utf8,
                                               TerminalTraits traits) {
  if (isatty(fd) != 1) {
    close(fd);
    return nullptr;
  }
  // A cursor hidden with no way to show it again stays hidden at the
  // shell's prompt after the run: such a terminal keeps its cursor.
  if (traits.show_cursor.empty()) {
    traits.hide_cursor.clear();
  }
  const TerminalSize size = terminal_size(fd);
  const bool colors = traits.colors > 0;
  const ConsoleLayout layout = choose_layout(
      size.columns, size.rows,
      colors && !user_declines_color(environment) ? Palette::color : Palette::black_and_white);
  const SgrPalette palette = !colors               ? SgrPalette::monochrome
                             : traits.colors >= 16 ? SgrPalette::sixteen
                                                   : SgrPalette::eight;
  return std::make_unique<TerminalConsole>(fd, layout, size, RenderStyle{utf8, palette},
                                           std::move(traits));
}

}  // namespace quiplet
