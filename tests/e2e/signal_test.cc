// A signal from outside while the program waits for a key: the terminal is
// given back as it was, and the signal still ends the program. Every signal
// whose default action ends a process, not only the usual four.
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>

#include "expected.h"
#include "file_state.h"
#include "full_fifo.h"
#include "tmux_session.h"

namespace e2e {
namespace {

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class EndedBySignal : public testing::TestWithParam<SignalCase> {};

TEST_P(EndedBySignal, TerminalIsRestoredAndStatusTellsTheSignal) {
  const SignalCase& c = GetParam();
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", "Waiting for a signal\n");
  const TreeState before = tree_state(tmux.work());
  tmux.start_program({});
  ASSERT_TRUE(tmux.wait_for_text(PROMPT)) << tmux.capture_text();
  ASSERT_FALSE(tmux.cursor_visible());
  std::optional<int> pid = tmux.program_pid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(kill(*pid, c.signal), 0);

  std::optional<int> status = tmux.wait_for_exit();
  ASSERT_TRUE(status) << "the program did not end:\n" << tmux.capture_text();
  EXPECT_EQ(*status, 128 + c.signal);
  EXPECT_TRUE(tmux.wait_for_cursor_visible());
  // `stty -a` in the pane, right after the program ended.
  EXPECT_EQ(terminal_left_changed(tmux), "");
  EXPECT_EQ(unexpected_changes(before, tree_state(tmux.work()), {"quiplet.cfg"}), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, EndedBySignal,
                         testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Hup", SIGHUP},
                                         SignalCase{"Int", SIGINT}, SignalCase{"Quit", SIGQUIT},
                                         SignalCase{"Usr1", SIGUSR1}, SignalCase{"Usr2", SIGUSR2},
                                         SignalCase{"Alrm", SIGALRM}, SignalCase{"Xfsz", SIGXFSZ},
                                         SignalCase{"Pipe", SIGPIPE}, SignalCase{"Abrt", SIGABRT},
                                         SignalCase{"Vtalrm", SIGVTALRM},
                                         SignalCase{"Prof", SIGPROF}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                           return info.param.name;
                         });

/// The box goes to a pipe nobody reads (a stalled mount behaves alike):
/// each test starts with the program blocked in its write.
class WriteBlocked : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmux_.ready()) << tmux_.failure();
    write_file(tmux_.work() / "TAGLINES.TXT", "Written to nobody\n");
    fifo_.emplace(tmux_.work() / "box.txt");
    ASSERT_TRUE(fifo_->ready());
    tmux_.start_program({.args = {"/Obox.txt"}});
    pid_ = tmux_.program_pid();
    ASSERT_TRUE(pid_);
    ASSERT_TRUE(wait_for_blocked_write(*pid_, WAIT_LIMIT)) << tmux_.capture_text();
  }

  TmuxSession tmux_;
  std::optional<FullFifo> fifo_;
  std::optional<int> pid_;
};

class EndedWhileAWriteBlocks : public WriteBlocked,
                               public testing::WithParamInterface<SignalCase> {};

// The screen was cleared and the cursor hidden before the write, and a
// signal while it blocks gives both back all the same.
TEST_P(EndedWhileAWriteBlocks, TerminalIsRestoredAndStatusTellsTheSignal) {
  const SignalCase& c = GetParam();
  ASSERT_FALSE(tmux_.cursor_visible());
  ASSERT_EQ(kill(*pid_, c.signal), 0);

  std::optional<int> status = tmux_.wait_for_exit();
  ASSERT_TRUE(status) << "the program did not end:\n" << tmux_.capture_text();
  EXPECT_EQ(*status, 128 + c.signal);
  EXPECT_TRUE(tmux_.wait_for_cursor_visible());
  EXPECT_EQ(terminal_left_changed(tmux_), "");
  EXPECT_EQ(fifo_->drain(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, EndedWhileAWriteBlocks,
                         testing::Values(SignalCase{"Int", SIGINT}, SignalCase{"Term", SIGTERM},
                                         SignalCase{"Hup", SIGHUP}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                           return info.param.name;
                         });

// The reader of that pipe goes away: the broken pipe fails the write, which
// is reported as any failed write, rather than ending the program by the
// signal.
TEST_F(WriteBlocked, AReaderThatGoesAwayFailsTheWriteWithAMessage) {
  fifo_->close();

  std::optional<int> status = tmux_.wait_for_exit();
  ASSERT_TRUE(status) << "the program did not end:\n" << tmux_.capture_text();
  EXPECT_EQ(*status, 1);
  EXPECT_TRUE(tmux_.wait_for_text("Error writing box.txt")) << tmux_.capture_text();
  EXPECT_TRUE(tmux_.wait_for_cursor_visible());
  EXPECT_EQ(terminal_left_changed(tmux_), "");
}

}  // namespace
}  // namespace e2e
