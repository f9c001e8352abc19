// quiplet.cfg in every shape it should not have, and QUIPLET naming places
// that cannot hold it: the run reports or repairs, and the cache file is
// written only as one full record at its start.
#include <gtest/gtest.h>

#include <fstream>

#include "expected.h"
#include "file_state.h"
#include "quiplet_process.h"
#include "unprivileged.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Twelve lines of 30 characters and a line feed: 372 bytes.
const std::string RECORD_OF_TWELVE = "000003720000012";
const uint64_t HUGE_SIZE = uint64_t{5} << 30;

fs::path cache_file(const TestDir& dir) {
  return dir.work() / "quiplet.cfg";
}

/// A sparse file of 5 GiB that begins with `start`; the test is skipped
/// where the file system keeps no holes.
void make_huge_cache(const TestDir& dir, const std::string& start) {
  write_file(cache_file(dir), start);
  std::error_code error;
  fs::resize_file(cache_file(dir), HUGE_SIZE, error);
  if (error || file_state(cache_file(dir)).blocks * 512 > (uint64_t{64} << 20)) {
    fs::remove(cache_file(dir));
    GTEST_SKIP() << "the temporary directory's file system cannot hold a sparse file of 5 GiB";
  }
}

std::string first_bytes(const fs::path& path, size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

struct CacheCase {
  const char* name;
  /// Makes what the case is about; returns the QUIPLET setting, if any.
  std::function<std::vector<std::string>(const TestDir&)> setup = {};
  std::vector<std::string> args = {"/Oout.txt"};
  /// The message on standard error, or empty for a box in out.txt.
  std::string message = {};
  /// The count in the box's footer, for a run that draws.
  int line_count = 0;
  /// The run may write quiplet.cfg; `cache_after` says how it must look.
  bool cache_written = false;
  std::function<void(const TestDir&)> cache_after = {};
  bool as_nobody = false;
};

void PrintTo(const CacheCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string CANNOT_CREATE = "Error creating QUIPLET.CFG\r\n";

class HostileCache : public testing::TestWithParam<CacheCase> {};

TEST_P(HostileCache, ReportsOrRepairsAndWritesOnlyAWholeRecord) {
  const CacheCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  std::vector<std::string> env = base_environment();
  std::vector<std::string> quiplet = c.setup(dir);
  if (IsSkipped()) {
    return;
  }
  env.insert(env.end(), quiplet.begin(), quiplet.end());
  ProcessLaunch launch{.argv = quiplet_command(), .env = env, .cwd = dir.work()};
  launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
  if (c.as_nobody) {
    RUN_UNPRIVILEGED_OR_SKIP(launch.argv, dir);
  }
  const TreeState before = tree_state(dir.root());

  ProcessResult result = run_process(launch);

  ASSERT_FALSE(result.timed_out) << "the program hung";
  if (c.message.empty()) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::optional<Footer> footer = find_footer(read_file(dir.work() / "out.txt"));
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->line_count, c.line_count);
  } else {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, usage_bytes());
  }
  if (c.cache_after) {
    c.cache_after(dir);
  }
  std::set<std::string> written = {"work/out.txt"};
  if (c.cache_written) {
    written.insert("work/quiplet.cfg");
  }
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), written), "");
}

using Setup = std::function<std::vector<std::string>(const TestDir&)>;
/// Makes quiplet.cfg hold `bytes`; QUIPLET stays unset.
Setup cache_holding(std::string bytes) {
  return [bytes = std::move(bytes)](const TestDir& dir) {
    write_file(cache_file(dir), bytes);
    return std::vector<std::string>{};
  };
}

Setup huge_cache_starting(std::string record) {
  return [record = std::move(record)](const TestDir& dir) {
    make_huge_cache(dir, record);
    return std::vector<std::string>{};
  };
}

/// QUIPLET of 5,000 characters that names the test's own directory.
std::vector<std::string> long_spelling_of_root(const TestDir& dir) {
  std::string value = dir.root().string() + "\\";
  while (value.size() < 5000) {
    value += ".\\";
  }
  value.resize(5000);
  return {"QUIPLET=" + value};
}

std::vector<CacheCase> cache_cases() {
  return {
      {.name = "UnreadableFile",
       .setup =
           [](const TestDir& dir) {
             write_file(cache_file(dir), RECORD_OF_TWELVE);
             fs::permissions(cache_file(dir), fs::perms::none);
             // Chosen by QUIPLET: the directory is closed to the nobody
             // user, and a current directory closed to the user is passed
             // over in silence, its cache file with it.
             return std::vector<std::string>{"QUIPLET=" + dir.work().string()};
           },
       // The nobody user may not create out.txt either.
       .args = {},
       .message = "Error opening QUIPLET.CFG\r\n",
       .as_nobody = true},
      // Not a file, so not found; and a file of that name cannot be made.
      {.name = "DirectoryOfItsName",
       .setup =
           [](const TestDir& dir) {
             fs::create_directory(cache_file(dir));
             write_file(cache_file(dir) / "inside", "kept");
             return std::vector<std::string>{};
           },
       .message = CANNOT_CREATE},
      {.name = "GarbageRecordWithTail",
       .setup = cache_holding("garbage!garbage!tail"),
       .line_count = 12,
       .cache_written = true,
       .cache_after =
           [](const TestDir& dir) {
             EXPECT_EQ(read_file(cache_file(dir)), RECORD_OF_TWELVE + "!tail");
           }},
      {.name = "ShortBinaryGarbage",
       .setup = cache_holding(std::string("\0\xff\x1b[2J", 6)),
       .line_count = 12,
       .cache_written = true,
       .cache_after =
           [](const TestDir& dir) { EXPECT_EQ(read_file(cache_file(dir)), RECORD_OF_TWELVE); }},
      // The size matches: the count of 5 is believed and nothing is written,
      // not even the same record again.
      {.name = "HugeFileWithCurrentRecord",
       .setup = huge_cache_starting("000003720000005"),
       .line_count = 5},
      {.name = "HugeFileWithStaleRecord",
       .setup = huge_cache_starting("000001000000005"),
       .line_count = 12,
       .cache_written = true,
       .cache_after =
           [](const TestDir& dir) {
             FileState state = file_state(cache_file(dir));
             EXPECT_EQ(state.size, HUGE_SIZE);
             EXPECT_LE(state.blocks * 512, uint64_t{1} << 20) << "holes were filled";
             EXPECT_EQ(first_bytes(cache_file(dir), 65536),
                       RECORD_OF_TWELVE + std::string(65536 - 15, '\0'));
           }},
      {.name = "QuipletNamesAFile",
       .setup =
           [](const TestDir& dir) {
             write_file(dir.root() / "not-a-folder", "left alone\n");
             return std::vector<std::string>{"QUIPLET=" + (dir.root() / "not-a-folder").string()};
           },
       .message = CANNOT_CREATE},
      // An existing folder, spelled longer than any path may be.
      {.name = "QuipletOfFiveThousandCharactersToAFolder",
       .setup = long_spelling_of_root,
       .message = CANNOT_CREATE},
      // One name longer than any file system allows.
      {.name = "QuipletOfFiveThousandLetters",
       .setup =
           [](const TestDir&) {
             return std::vector<std::string>{"QUIPLET=" + std::string(5000, 'q')};
           },
       .message = CANNOT_CREATE},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileCache, testing::ValuesIn(cache_cases()),
                         [](const testing::TestParamInfo<CacheCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace e2e
