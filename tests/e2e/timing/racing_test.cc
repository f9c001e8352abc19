// Runs raced against each other or against someone swapping the files they
// read: a link that flips between targets, tagline files renamed over one
// another, two runs writing one file. Each test makes many runs while the
// race goes on, so these are timing tests.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "quiplet_process.h"
#include "source/cache.h"

using quiplet::format_record;
using quiplet::record_for;

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string CANNOT_OPEN = "Error opening QUIPLET.CFG\r\n";
const std::string VICTIM_TEXT = "The victim's own file, which no run may touch.\n";

/// Swaps `name` between the prepared entries `first` and `second` by
/// renaming copies over it (each rename is atomic) until stopped.
class Swapper {
 public:
  Swapper(fs::path name, std::function<void(const fs::path&, int)> make)
      : name_(std::move(name)), make_(std::move(make)) {
    // The first entry is in place before any run looks at the name: a run
    // that started before it would find no entry at all.
    swap_in(0);
    thread_ = std::thread([this] { run(); });
  }
  ~Swapper() {
    stop_ = true;
    thread_.join();
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

 private:
  void swap_in(int turn) {
    fs::path spare = name_;
    spare += ".next";
    std::error_code ignored;
    fs::remove(spare, ignored);
    make_(spare, turn % 2);
    fs::rename(spare, name_, ignored);
  }
  void run() {
    for (int turn = 1; !stop_; ++turn) {
      swap_in(turn);
    }
  }

  fs::path name_;
  std::function<void(const fs::path&, int)> make_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

constexpr int RACING_RUNS = 60;

// The link flips between a missing target and the victim's file while runs
// go on: a look at the name and a later open of it could each see another
// target. No run may write the victim's file or make the missing one.
TEST(RacingCacheLink, FlippingTargetsNeverReachTheVictim) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  write_file(dir.harness() / "victim.txt", VICTIM_TEXT);
  const FileState victim = file_state(dir.harness() / "victim.txt");
  const fs::path missing = dir.harness() / "missing.txt";
  int refused = 0;
  {
    Swapper swapper(dir.work() / "quiplet.cfg", [&](const fs::path& spare, int turn) {
      std::error_code ignored;
      fs::create_symlink(turn == 0 ? missing : dir.harness() / "victim.txt", spare, ignored);
    });
    for (int run = 0; run < RACING_RUNS; ++run) {
      ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"});
      ASSERT_FALSE(result.timed_out);
      refused += result.err == CANNOT_OPEN && result.status == 1 ? 1 : 0;
    }
  }
  EXPECT_EQ(refused, RACING_RUNS);
  EXPECT_EQ(file_state(dir.harness() / "victim.txt"), victim);
  EXPECT_FALSE(fs::exists(missing));
}

// Two tagline files of different sizes are renamed over TAGLINES.TXT in
// turn while runs count it: each record must pair a file's size with that
// same file's count, and each box must come from the file counted.
TEST(RacingTaglineFile, SizeAndCountAlwaysComeFromOneFile) {
  TestDir dir;
  const std::string twelve = tagline_file(twelve_equal_taglines());
  const std::string five = tagline_file(std::vector<std::string>(5, "Five of these"));
  const std::string records[] = {format_record(record_for(twelve.size(), 12)),
                                 format_record(record_for(five.size(), 5))};
  write_file(dir.work() / "TAGLINES.TXT", twelve);
  int mismatched = 0;
  {
    Swapper swapper(dir.work() / "TAGLINES.TXT", [&](const fs::path& spare, int turn) {
      write_file(spare, turn == 0 ? twelve : five);
    });
    for (int run = 0; run < RACING_RUNS; ++run) {
      fs::remove(dir.work() / "quiplet.cfg");
      ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"});
      ASSERT_FALSE(result.timed_out);
      ASSERT_EQ(result.status, 0) << result.err;
      std::string record = read_file(dir.work() / "quiplet.cfg");
      std::optional<Footer> footer = find_footer(read_file(dir.work() / "out.txt"));
      ASSERT_TRUE(footer);
      bool paired = (record == records[0] && footer->line_count == 12) ||
                    (record == records[1] && footer->line_count == 5);
      mismatched += paired ? 0 : 1;
      EXPECT_TRUE(paired) << "record " << record << ", box of " << footer->line_count;
    }
  }
  EXPECT_EQ(mismatched, 0);
}

// Two runs started together write one file, from tagline files whose boxes
// differ in length: whichever writes last, the file holds its whole box and
// nothing of the other's. Every third round starts with no file, so that
// both may find it missing.
TEST(RacingWriters, TwoRunsWritingOneFileLeaveOneWholeBox) {
  TestDir dir;
  const std::string short_line = "Short";
  const std::string long_line(72, 'L');
  write_file(dir.work() / "short.txt", tagline_file({short_line}));
  write_file(dir.work() / "long.txt", tagline_file({long_line}));
  fs::create_directory(dir.work() / "cache-short");
  fs::create_directory(dir.work() / "cache-long");
  const std::string short_box = expected_output_file(expected_box(short_line, 1, 1), std::nullopt);
  const std::string long_box = expected_output_file(expected_box(long_line, 1, 1), std::nullopt);
  const fs::path box_file = dir.work() / "box.txt";

  for (int round = 0; round < 60; ++round) {
    if (round % 3 == 0) {
      fs::remove(box_file);
    }
    ProcessResult short_run;
    ProcessResult long_run;
    std::thread short_writer([&] {
      short_run = run_quiplet(dir.work(), {"/Tshort.txt", "/Obox.txt"}, {"QUIPLET=cache-short"});
    });
    std::thread long_writer([&] {
      long_run = run_quiplet(dir.work(), {"/Tlong.txt", "/Obox.txt"}, {"QUIPLET=cache-long"});
    });
    short_writer.join();
    long_writer.join();

    ASSERT_EQ(short_run.status, 0) << "round " << round << ": " << short_run.err;
    ASSERT_EQ(long_run.status, 0) << "round " << round << ": " << long_run.err;
    const std::string bytes = read_file(box_file);
    ASSERT_TRUE(bytes == short_box || bytes == long_box) << "round " << round << ":\n" << bytes;
  }
}

}  // namespace
}  // namespace e2e
