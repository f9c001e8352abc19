#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/system.h"
#include "testing/platform/memory_platform.h"

namespace quiplet {
namespace {

const MemoryEnvironment no_locale;

class Pipe {
 public:
  Pipe() { ok_ = pipe2(fds_, O_CLOEXEC) == 0; }
  ~Pipe() {
    close_reader();
    close_writer();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool ok() const { return ok_; }
  int writer() const { return fds_[1]; }
  void close_reader() { close_end(0); }
  void close_writer() { close_end(1); }
  /// Everything written until the writing end is closed.
  std::string drain() {
    close_writer();
    return read_to_stop();
  }
  /// What has arrived so far, without waiting for more.
  std::string available() {
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    return read_to_stop();
  }

 private:
  /// Reads until a read gives nothing: the end of the pipe, or, when the
  /// reading end does not block, its emptiness.
  std::string read_to_stop() {
    std::string bytes;
    char block[4096];
    ssize_t got;
    while ((got = read(fds_[0], block, sizeof block)) > 0) {
      bytes.append(block, static_cast<size_t>(got));
    }
    return bytes;
  }
  void close_end(int end) {
    if (fds_[end] >= 0) {
      close(fds_[end]);
      fds_[end] = -1;
    }
  }
  int fds_[2] = {-1, -1};
  bool ok_;
};

TEST(StdStream, WritesCrLfLineEndsOnFlushAndAtTheEnd) {
  Pipe pipe;
  ASSERT_TRUE(pipe.ok());
  auto stream = make_std_stream(pipe.writer(), no_locale);
  stream->write("Cannot find/open mytags.txt\n");
  EXPECT_EQ(pipe.available(), "");
  stream->flush();
  EXPECT_EQ(pipe.available(), "Cannot find/open mytags.txt\r\n");
  stream->write("usage\n\n\xC9\xCD\xBB");
  stream.reset();
  EXPECT_EQ(pipe.drain(), "usage\r\n\r\n\xC9\xCD\xBB");
}

TEST(StdStream, LongTextPassesWhole) {
  Pipe pipe;
  ASSERT_TRUE(pipe.ok());
  std::string text;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    text += "row " + std::to_string(i) + "\n";
    expected += "row " + std::to_string(i) + "\r\n";
  }
  ASSERT_LT(expected.size(), 60000u);  // fits the pipe, so nothing waits for a reader
  make_std_stream(pipe.writer(), no_locale)->write(text);
  std::string got = pipe.drain();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST(StdStream, UnixTextKeepsItsLineFeedsBesideDosText) {
  Pipe pipe;
  ASSERT_TRUE(pipe.ok());
  auto stream = make_std_stream(pipe.writer(), no_locale);
  stream->write("dos\n");
  stream->write_unix("unix\n\xE2\x94\x80\n");
  stream->write("dos\n");
  stream.reset();
  EXPECT_EQ(pipe.drain(), "dos\r\nunix\n\xE2\x94\x80\ndos\r\n");
}

// The stream asks the environment it was given, not the process's: a pipe
// under a UTF-8 locale takes UTF-8 text, yet shows no glyphs.
TEST(StdStream, TheGivenEnvironmentsLocaleDecidesUtf8) {
  const struct {
    std::map<std::string, std::string> variables;
    bool utf8;
  } cases[] = {
      {{}, false},
      {{{"LANG", "C.UTF-8"}}, true},
      {{{"LC_CTYPE", "de_DE.utf8"}, {"LANG", "C"}}, true},
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, false},
      {{{"LC_ALL", ""}, {"LANG", "POSIX"}}, false},
  };
  for (const auto& c : cases) {
    MemoryEnvironment environment;
    environment.variables = c.variables;
    Pipe pipe;
    ASSERT_TRUE(pipe.ok());
    auto stream = make_std_stream(pipe.writer(), environment);
    EXPECT_EQ(stream->locale_utf8(), c.utf8) << testing::PrintToString(c.variables);
    EXPECT_FALSE(stream->shows_glyphs());
  }
}

// The caller's exit status rests on flush(): it must tell text that reached
// the descriptor from text that was lost, and a loss stays told.
TEST(StdStream, FlushTellsWhetherTheTextArrived) {
  Pipe pipe;
  ASSERT_TRUE(pipe.ok());
  auto stream = make_std_stream(pipe.writer(), no_locale);
  EXPECT_TRUE(stream->flush()) << "nothing written yet";
  stream->write("kept\n");
  EXPECT_TRUE(stream->flush());
  EXPECT_EQ(pipe.available(), "kept\r\n");

  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) {
    GTEST_SKIP() << "no /dev/full here";
  }
  auto lost = make_std_stream(full, no_locale);
  lost->write("no space\n");
  EXPECT_FALSE(lost->flush());
  EXPECT_FALSE(lost->flush()) << "a later flush with nothing pending forgot the loss";
  lost.reset();
  close(full);
}

TEST(StdStream, WriteErrorsAreIgnored) {
  // As in the program, a reader that went away must not kill the process.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  {
    Pipe pipe;
    ASSERT_TRUE(pipe.ok());
    pipe.close_reader();
    auto stream = make_std_stream(pipe.writer(), no_locale);
    stream->write(std::string(70000, 'x') + "\n");
    stream->flush();
    stream->write("more\n");
  }
  sigaction(SIGPIPE, &previous, nullptr);

  int closed = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(closed, 0);
  close(closed);
  auto stream = make_std_stream(closed, no_locale);
  EXPECT_FALSE(stream->shows_glyphs());
  stream->write("lost\n");
  stream->flush();

  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full >= 0) {
    make_std_stream(full, no_locale)->write("no space\n");
    close(full);
  }
}

}  // namespace
}  // namespace quiplet
