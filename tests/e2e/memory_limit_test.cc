// Address-space limits (as `ulimit -v` sets them) tight enough that memory
// runs out somewhere between the program's start and its box: no limit may
// end the program by a signal. Each run either works or ends with
// "Out of memory", status 1, the terminal given back and no file holding
// part of what it was being given.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "expected.h"
#include "picture.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

constexpr uint64_t KIB = 1024;
const std::string OUT_OF_MEMORY = "Out of memory\r\n";
const std::string EARLIER_TEXT = "What out.txt held before the run.\n";

/// Why the address space cannot be limited here: a sanitizer reserves
/// terabytes of it at start, and a memory checker runs the program inside
/// itself. Empty when it can.
std::string why_no_limit() {
  if (std::getenv("QUIPLET_E2E_WRAPPER") != nullptr) {
    return "the program runs inside a wrapper, whose memory the limit would count";
  }
  if (read_file(quiplet_path()).find("__asan_init") != std::string::npos) {
    return "a sanitized build reserves more address space than any limit here";
  }
  return {};
}

std::string record_of(const std::string& taglines, int count) {
  char record[16];
  std::snprintf(record, sizeof record, "%08zu%07d", taglines.size() % 65536, count);
  return record;
}

class MemoryLimit : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string why_not = why_no_limit(); !why_not.empty()) {
      GTEST_SKIP() << why_not;
    }
    write_file(dir_.work() / "TAGLINES.TXT", taglines_);
  }

  /// One run with /Oout.txt under `limit`, out.txt holding EARLIER_TEXT
  /// before it, with or without a cache file to start from.
  ProcessResult run_limited(uint64_t limit, bool with_cache) {
    write_file(dir_.work() / "out.txt", EARLIER_TEXT);
    std::filesystem::remove(dir_.work() / "quiplet.cfg");
    if (with_cache) {
      write_file(dir_.work() / "quiplet.cfg", record_);
    }
    ProcessLaunch launch{.argv = quiplet_command(), .env = base_environment(), .cwd = dir_.work()};
    launch.argv.push_back("/Oout.txt");
    launch.address_space_limit = limit;
    return run_process(launch);
  }

  /// The lowest limit, in steps of 64 KiB, under which a run writes its box.
  std::optional<uint64_t> lowest_working_limit() {
    for (uint64_t limit = 1024 * KIB; limit <= 256 * 1024 * KIB; limit += 64 * KIB) {
      if (run_limited(limit, false).status == 0) {
        return limit;
      }
    }
    return std::nullopt;
  }

  TestDir dir_;
  const std::string taglines_ = tagline_file(twelve_equal_taglines());
  const std::string record_ = record_of(taglines_, 12);
};

// From 512 KiB below the lowest limit that works to 512 KiB above it, in
// steps of 8 KiB, each run made with and without a cache file to start
// from (the count and the record are then read or made).
TEST_F(MemoryLimit, NoLimitEndsTheRunByASignal) {
  std::optional<uint64_t> lowest = lowest_working_limit();
  ASSERT_TRUE(lowest) << "no run wrote its box under a limit of 256 MiB";
  int worked = 0;
  int ran_out = 0;
  for (uint64_t limit = *lowest - 512 * KIB; limit <= *lowest + 512 * KIB; limit += 8 * KIB) {
    for (bool with_cache : {false, true}) {
      SCOPED_TRACE("limit " + std::to_string(limit / KIB) + " KiB" +
                   (with_cache ? ", with a cache file" : ""));
      ProcessResult result = run_limited(limit, with_cache);
      ASSERT_FALSE(result.timed_out);
      ASSERT_EQ(result.signal, 0) << result.err;
      const std::string out_file = read_file(dir_.work() / "out.txt");
      const std::string cache = read_file(dir_.work() / "quiplet.cfg");
      // The cache is whole or holds nothing, which counts as missing.
      EXPECT_TRUE(cache.empty() || cache == record_) << cache;
      if (result.status == 0) {
        ++worked;
        EXPECT_EQ(result.err, "");
        expect_twelve_line_box(out_file, std::nullopt);
      } else if (result.status == 1) {
        ++ran_out;
        EXPECT_EQ(result.err, OUT_OF_MEMORY);
        EXPECT_EQ(result.out, "");
        // Left as it was, or emptied by its /O word as any failed run leaves it.
        EXPECT_TRUE(out_file == EARLIER_TEXT || out_file.empty()) << out_file;
      } else {
        // Too tight for the dynamic loader to set the program up: it says
        // so itself, and nothing of the program ran.
        EXPECT_EQ(result.status, 127);
        EXPECT_NE(result.err, "");
        EXPECT_EQ(out_file, EARLIER_TEXT);
      }
    }
  }
  // The sweep reaches both sides of where the program starts to work.
  EXPECT_GT(worked, 0);
  EXPECT_GT(ran_out, 0);
}

// On a terminal: whether the run shows its box or runs out of memory on the
// way (once the screen is cleared and the cursor hidden, or before), the
// terminal's settings are as they were and the cursor shows.
TEST_F(MemoryLimit, TerminalIsGivenBackWhereverMemoryRunsOut) {
  std::optional<uint64_t> lowest = lowest_working_limit();
  ASSERT_TRUE(lowest);
  int ran_out = 0;
  for (uint64_t limit = *lowest - 64 * KIB; limit <= *lowest + 1024 * KIB; limit += 128 * KIB) {
    SCOPED_TRACE("limit " + std::to_string(limit / KIB) + " KiB");
    TmuxSession tmux;
    ASSERT_TRUE(tmux.ready()) << tmux.failure();
    write_file(tmux.work() / "TAGLINES.TXT", taglines_);
    tmux.start_program(ProgramRun{.address_space_kib = limit / KIB});
    ASSERT_TRUE(tmux.wait_for_screen([](const Screen& screen) {
      const std::string text = screen.text();
      return text.find(PROMPT) != std::string::npos || text.find("status=") != std::string::npos;
    })) << tmux.capture_text();
    if (tmux.capture_text().find(PROMPT) != std::string::npos) {
      tmux.send_key("Escape");
    }
    std::optional<int> status = tmux.wait_for_exit();
    ASSERT_TRUE(status) << tmux.capture_text();
    if (*status == 1) {
      ++ran_out;
      EXPECT_NE(tmux.capture_text().find("Out of memory"), std::string::npos)
          << tmux.capture_text();
    } else {
      EXPECT_EQ(*status, 0) << tmux.capture_text();
    }
    EXPECT_EQ(terminal_left_changed(tmux), "");
    EXPECT_TRUE(tmux.wait_for_cursor_visible());
  }
  EXPECT_GT(ran_out, 0);
}

}  // namespace
}  // namespace e2e
