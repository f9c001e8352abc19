// Tagline files nobody would write on purpose: every run ends at once with
// its message and status, or with a box drawn as the text rules say, and
// leaves the tagline file and everything around it as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <random>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "quiplet_process.h"
#include "source/cache.h"
#include "unprivileged.h"

using quiplet::format_record;
using quiplet::record_for;

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* TAGLINE_NAME = "hostile.txt";
constexpr int COUNT_CEILING = 65535;
constexpr int HIGHEST_PICK = 32767;

/// The line reads the program counts in `bytes`: carriage returns dropped,
/// the text ended at the first Ctrl-Z, reads of up to 79 characters each
/// ended early by a line feed; a last read with neither is not counted.
std::vector<std::string> counted_line_reads(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\x1a') {
      break;
    }
    if (c != '\r') {
      text += c;
    }
  }
  std::vector<std::string> reads;
  for (size_t at = 0; at < text.size();) {
    size_t line_feed = text.find('\n', at);
    size_t length = line_feed == std::string::npos ? text.size() - at : line_feed - at + 1;
    std::string read = text.substr(at, std::min<size_t>(length, 79));
    at += read.size();
    if (read.back() == '\n' || read.size() == 79) {
      reads.push_back(read);
    }
  }
  return reads;
}

/// The tagline a line read shows: the text before any NUL, less its last
/// character.
std::string shown_tagline(const std::string& read) {
  std::string text = read.substr(0, read.find('\0'));
  return text.empty() ? text : text.substr(0, text.size() - 1);
}

/// Random bytes of every value, NULs and carriage returns among them, in
/// lines short enough to show, then a Ctrl-Z and more random bytes that
/// the program must never see. The same bytes on every run.
std::string binary_bytes() {
  std::mt19937 random(1111);
  std::string bytes;
  while (bytes.size() < 16 * 1024) {
    const unsigned run = random() % 60 + 1;
    for (unsigned i = 0; i < run; ++i) {
      const char c = static_cast<char>(random() % 256);
      bytes += c == '\x1a' ? '\0' : c;
    }
    bytes += '\n';
  }
  bytes += '\x1a';
  for (int i = 0; i < 4096; ++i) {
    bytes += static_cast<char>(random() % 256);
  }
  return bytes;
}

std::string numbered_lines(int count) {
  std::string bytes;
  char line[32];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, "Line %06d\n", i);
    bytes += line;
  }
  return bytes;
}

std::optional<std::string> numbered_line(int pick) {
  char line[32];
  std::snprintf(line, sizeof line, "Line %06d", pick);
  return line;
}

struct Drawn {
  int line_count = 0;
  /// The tagline each pick shows, or nothing for a pick that cannot stand.
  std::function<std::optional<std::string>(int pick)> tagline_for;
};

/// What a file's line reads let the program draw.
Drawn drawn_from(const std::string& bytes) {
  auto reads = std::make_shared<std::vector<std::string>>(counted_line_reads(bytes));
  int count = static_cast<int>(std::min<size_t>(reads->size(), COUNT_CEILING));
  return {count, [reads](int pick) -> std::optional<std::string> {
            if (pick < 1 || pick > static_cast<int>(reads->size())) {
              return std::nullopt;
            }
            std::string tagline = shown_tagline((*reads)[pick - 1]);
            return tagline.size() <= 72 ? std::optional(tagline) : std::nullopt;
          }};
}

struct TaglineCase {
  const char* name;
  /// Makes the tagline file at the given path.
  std::function<void(const fs::path&)> make;
  std::vector<std::string> args = {"/Thostile.txt", "/Oout.txt"};
  /// The message on standard error, or empty for a box in out.txt.
  std::string message = {};
  /// What the box may show, for a run that draws.
  std::function<Drawn()> drawn = {};
  /// quiplet.cfg afterwards, or nothing when the run ends before the cache.
  std::optional<std::string> record = {};
  bool as_nobody = false;
};

void PrintTo(const TaglineCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string NOT_DRAWABLE = "No tagline can be drawn from hostile.txt\r\n";
const std::string NOT_OPENED = "Cannot find/open hostile.txt\r\n";

class HostileTaglineFile : public testing::TestWithParam<TaglineCase> {};

TEST_P(HostileTaglineFile, EndsAtOnceWithItsOutcomeAndTouchesNothingElse) {
  const TaglineCase& c = GetParam();
  TestDir dir;
  c.make(dir.work() / TAGLINE_NAME);
  ProcessLaunch launch{.argv = quiplet_command(), .env = base_environment(), .cwd = dir.work()};
  launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
  if (c.as_nobody) {
    RUN_UNPRIVILEGED_OR_SKIP(launch.argv, dir);
  }
  const TreeState before = tree_state(dir.root());

  ProcessResult result = run_process(launch);

  ASSERT_FALSE(result.timed_out) << "the program hung";
  const fs::path out_path = dir.work() / "out.txt";
  const bool writes_output = std::find(c.args.begin(), c.args.end(), "/Oout.txt") != c.args.end();
  if (c.message.empty()) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::string bytes = read_file(out_path);
    std::optional<Footer> footer = find_footer(bytes);
    ASSERT_TRUE(footer) << bytes;
    Drawn drawn = c.drawn();
    EXPECT_EQ(footer->line_count, drawn.line_count);
    EXPECT_GE(footer->pick, 1);
    EXPECT_LE(footer->pick, std::min(drawn.line_count, HIGHEST_PICK));
    std::optional<std::string> tagline = drawn.tagline_for(footer->pick);
    ASSERT_TRUE(tagline) << "line read " << footer->pick << " cannot be shown";
    EXPECT_EQ(bytes, expected_output_file(expected_box(*tagline, footer->pick, footer->line_count),
                                          std::nullopt));
  } else {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, usage_bytes());
  }
  // A run that fails takes away the output it made.
  EXPECT_EQ(fs::exists(out_path), writes_output && c.message.empty());
  if (c.record) {
    EXPECT_EQ(read_file(dir.work() / "quiplet.cfg"), *c.record);
  } else {
    EXPECT_FALSE(fs::exists(dir.work() / "quiplet.cfg"));
  }
  EXPECT_EQ(
      unexpected_changes(before, tree_state(dir.root()), {"work/out.txt", "work/quiplet.cfg"}), "");
}

/// Makes the tagline file hold `bytes`; the large ones are made only by
/// the case that needs them, as every test process builds this table.
std::function<void(const fs::path&)> holding(std::string bytes) {
  return [bytes = std::move(bytes)](const fs::path& path) { write_file(path, bytes); };
}

std::vector<TaglineCase> tagline_cases() {
  const std::string binary = binary_bytes();
  return {
      {.name = "Empty",
       .make = holding(""),
       .message = NOT_DRAWABLE,
       .record = format_record(record_for(0, 0))},
      {.name = "OnlyCarriageReturns",
       .make = holding(std::string(300, '\r')),
       .message = NOT_DRAWABLE,
       .record = format_record(record_for(300, 0))},
      {.name = "OnlyCtrlZ",
       .make = holding(std::string(300, '\x1a')),
       .message = NOT_DRAWABLE,
       .record = format_record(record_for(300, 0))},
      {.name = "BinaryBytes",
       .make = holding(binary),
       .drawn = [binary] { return drawn_from(binary); },
       .record = format_record(
           record_for(binary.size(), static_cast<int>(counted_line_reads(binary).size())))},
      // 126,582 line reads of 79 characters, each 78 once trimmed: none can
      // be shown, and the 22 characters left at the end are never counted.
      {.name = "TenMegabyteLineWithoutLineFeed",
       .make = [](const fs::path& path) { write_file(path, std::string(10'000'000, 'x')); },
       .message = NOT_DRAWABLE,
       .record = format_record(record_for(10'000'000, COUNT_CEILING))},
      // The count stops at its ceiling; only the first 32,767 lines can be
      // drawn.
      {.name = "TwoHundredThousandLines",
       .make = [](const fs::path& path) { write_file(path, numbered_lines(200'000)); },
       .drawn =
           [] {
             return Drawn{COUNT_CEILING, numbered_line};
           },
       .record = format_record(record_for(200'000 * 12, COUNT_CEILING))},
      {.name = "Unreadable",
       .make =
           [](const fs::path& path) {
             write_file(path, "Nobody may read this\n");
             fs::permissions(path, fs::perms::none);
           },
       // The nobody user may not create out.txt either.
       .args = {"/Thostile.txt"},
       .message = NOT_OPENED,
       .as_nobody = true},
      {.name = "Directory",
       .make = [](const fs::path& path) { fs::create_directory(path); },
       .message = NOT_OPENED},
      {.name = "Fifo",
       .make = [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
       .message = NOT_OPENED},
      {.name = "SymlinkLoop",
       .make =
           [](const fs::path& path) {
             fs::create_symlink("hostile-2.txt", path);
             fs::create_symlink(TAGLINE_NAME, path.parent_path() / "hostile-2.txt");
           },
       .message = NOT_OPENED},
      // A file without end.
      {.name = "CharacterDevice",
       .make = [](const fs::path&) {},
       .args = {"/T/dev/zero", "/Oout.txt"},
       .message = "Cannot find/open /dev/zero\r\n"},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileTaglineFile, testing::ValuesIn(tagline_cases()),
                         [](const testing::TestParamInfo<TaglineCase>& info) {
                           return info.param.name;
                         });

/// The size the program keeps is 32 bits wide and the cache keeps 16: a
/// file just over 4 GiB is taken as 1,000 bytes long, and still runs.
TEST(HostileTaglineFile, SparseFileOverFourGibibytesRunsOnItsSizeModulo) {
  TestDir dir;
  const fs::path path = dir.work() / TAGLINE_NAME;
  const uint64_t size = (uint64_t{1} << 32) + 1000;
  write_file(path, "Sparse start\n");
  std::error_code error;
  fs::resize_file(path, size, error);
  if (error || file_state(path).blocks * 512 > (uint64_t{64} << 20)) {
    fs::remove(path);
    GTEST_SKIP() << "the temporary directory's file system cannot hold a sparse file of 4 GiB";
  }
  const TreeState before = tree_state(dir.root());

  // Counted: 65,536 reads of 79 NULs run past the ceiling; any pick past
  // the first shows the text before its first NUL, which is nothing.
  ProcessResult first = run_quiplet(dir.work(), {"/Thostile.txt", "/Oout.txt"});
  ASSERT_FALSE(first.timed_out);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(read_file(dir.work() / "quiplet.cfg"), format_record(record_for(1000, COUNT_CEILING)));
  std::string bytes = read_file(dir.work() / "out.txt");
  std::optional<Footer> footer = find_footer(bytes);
  ASSERT_TRUE(footer) << bytes;
  EXPECT_EQ(footer->line_count, COUNT_CEILING);
  EXPECT_EQ(file_picture_mismatches(bytes, footer->pick == 1 ? "sparse-start" : "sparse-empty"),
            "");

  // The record's 1,000 bytes match the size taken modulo 2^32: its count
  // is believed, and the only line is the first.
  write_file(dir.work() / "quiplet.cfg", format_record(record_for(1000, 1)));
  ProcessResult second = run_quiplet(dir.work(), {"/Thostile.txt", "/Oout.txt"});
  ASSERT_FALSE(second.timed_out);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(file_picture_mismatches(read_file(dir.work() / "out.txt"), "sparse-start"), "");
  EXPECT_EQ(
      unexpected_changes(before, tree_state(dir.root()), {"work/out.txt", "work/quiplet.cfg"}), "");
}

}  // namespace
}  // namespace e2e
