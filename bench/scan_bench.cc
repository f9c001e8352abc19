// Micro-benchmarks of counting and drawing, in bytes per second of text the
// scanner was handed. The files are made and read in memory, so these
// figures are the scanner's own; count_lines_from_file alone reads a file
// through the system, and the whole-process figures (start-up and all) come
// from scripts/bench.
//
// For each file (ASCII with LF, CR LF or long lines, and UTF-8, which takes
// the slower path of its own): count_lines (stops once 65,536 line reads are known), a draw
// of line read 32,767, and a scan of the whole file with each tally kernel.
// Two floors for comparison: handing over the bytes alone, and counting line
// feeds with memchr.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"
#include "source/chunk_tally.h"
#include "source/draw.h"
#include "source/line_reads.h"
#include "source/tagline_file.h"
#include "source/text_scanner.h"
#include "testing/platform/memory_platform.h"

namespace quiplet {
namespace {

constexpr size_t TEN_MB = 10'000'000;

/// A file held in memory, read like the real one: copied out a block at a
/// time. Counts what it hands over.
class TextInput : public InputFile {
 public:
  explicit TextInput(const std::string& text) : text_(text) {}
  ReadResult read(char* buffer, size_t size) override {
    size_t n = std::min(size, text_.size() - position_);
    std::memcpy(buffer, text_.data() + position_, n);
    position_ += n;
    handed_over_ += n;
    return ReadResult::taken(n);
  }
  bool rewind() override {
    position_ = 0;
    return true;
  }
  uint64_t size() const override { return text_.size(); }
  FileId id() const override { return FileId{}; }
  uint64_t handed_over() const { return handed_over_; }

 private:
  const std::string& text_;
  size_t position_ = 0;
  uint64_t handed_over_ = 0;
};

/// A small linear congruential generator: the same files on every machine.
struct Lcg {
  uint64_t state;
  uint32_t next(uint32_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % bound);
  }
};

constexpr std::string_view ASCII_LETTERS = "abcdefghijklmnopqrstuvwxyz    ,.";
/// A UTF-8 text as French or German prose has it: one character in eight
/// or so takes two or three bytes.
const std::vector<std::string> UTF8_LETTERS = [] {
  std::vector<std::string> letters;
  for (char c : ASCII_LETTERS) {
    letters.emplace_back(1, c);
  }
  for (const char* wide : {"\xC3\xA9", "\xC3\xA8", "\xC3\xBC", "\xE2\x80\x99"}) {
    letters.emplace_back(wide);
  }
  return letters;
}();

/// Lines of 20 to `longest` characters (every `long_every`-th line 80 to
/// 160 instead, when non-zero), ended by `line_end`, up to `size` bytes; in
/// UTF-8, lines start with an accented letter.
std::string make_text(size_t size, const char* line_end, uint32_t long_every, uint32_t longest = 78,
                      TextEncoding encoding = TextEncoding::cp437) {
  std::vector<std::string> letters;
  if (encoding == TextEncoding::utf8) {
    letters = UTF8_LETTERS;
  } else {
    for (char c : ASCII_LETTERS) {
      letters.emplace_back(1, c);
    }
  }
  Lcg random{size + std::strlen(line_end) + long_every};
  std::string text;
  std::string line;
  text.reserve(size);
  for (uint32_t number = 1;; ++number) {
    bool long_line = long_every != 0 && number % long_every == 0;
    uint32_t length = long_line ? 80 + random.next(81) : 20 + random.next(longest - 19);
    line.clear();
    if (encoding == TextEncoding::utf8) {
      line += UTF8_LETTERS.back();
      --length;
    }
    for (uint32_t i = 0; i < length; ++i) {
      line += letters[random.next(static_cast<uint32_t>(letters.size()))];
    }
    line += line_end;
    // Whole lines only, and no more than the size asked for.
    if (text.size() + line.size() > size) {
      return text;
    }
    text += line;
  }
}

struct Sample {
  const char* name;
  std::string text;
};

TaglineFile file_over(const std::string& text, TextInput*& input,
                      TallyKernel kernel = widest_tally_kernel()) {
  auto owned = std::make_unique<TextInput>(text);
  input = owned.get();
  return TaglineFile{std::move(owned), static_cast<uint32_t>(text.size()),
                     TextScanner(BLOCK_SIZE, kernel)};
}

void count_in_memory(benchmark::State& state, const std::string& text) {
  TextInput* input = nullptr;
  TaglineFile file = file_over(text, input);
  uint16_t count = 0;
  for (auto _ : state) {
    count = count_lines(file).value_or(0);
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(input->handed_over()));
  state.counters["line_count"] = count;
  state.counters["bytes_per_count"] =
      static_cast<double>(input->handed_over()) / static_cast<double>(state.iterations());
}

void draw_in_memory(benchmark::State& state, const std::string& text) {
  TextInput* input = nullptr;
  TaglineFile file = file_over(text, input);
  for (auto _ : state) {
    LineBuffer line = line_read_at(file, 32767);
    benchmark::DoNotOptimize(line);
  }
  state.SetBytesProcessed(static_cast<int64_t>(input->handed_over()));
}

/// A whole draw through the seconds of the clock, in lines of at most 72
/// characters: each draw is the first pick's line read and nothing else,
/// the path of nearly every run.
void draw_each_second(benchmark::State& state, const std::string& text) {
  TextInput* input = nullptr;
  TaglineFile file = file_over(text, input);
  uint16_t line_count = count_lines(file).value_or(0);
  ManualClock clock(0);
  for (auto _ : state) {
    clock.advance();
    benchmark::DoNotOptimize(draw_tagline(file, line_count, clock));
  }
  state.SetBytesProcessed(static_cast<int64_t>(input->handed_over()));
}

/// 2,000 lines of 76 characters and one short line at 1,000: nearly every
/// first pick is too long, and the draw finds the pick that the following
/// seconds would make.
void draw_rare_line(benchmark::State& state) {
  std::string text;
  for (int line = 1; line <= 2000; ++line) {
    text += (line == 1000 ? std::string("short") : std::string(76, '-')) + "\n";
  }
  TextInput* input = nullptr;
  TaglineFile file = file_over(text, input);
  ManualClock clock(0);
  for (auto _ : state) {
    clock.advance();
    benchmark::DoNotOptimize(draw_tagline(file, 2000, clock));
  }
  state.SetBytesProcessed(static_cast<int64_t>(input->handed_over()));
}

void full_scan(benchmark::State& state, const std::string& text, TallyKernel kernel) {
  if (!tally_kernel_available(kernel)) {
    state.SkipWithError("this processor cannot run the kernel");
    return;
  }
  TextInput* input = nullptr;
  TaglineFile file = file_over(text, input, kernel);
  uint64_t reads = 0;
  for (auto _ : state) {
    restart_text(file);
    reads = skip_line_reads(file, UINT64_MAX).reads;
    benchmark::DoNotOptimize(reads);
  }
  state.SetBytesProcessed(static_cast<int64_t>(input->handed_over()));
  state.counters["line_reads"] = static_cast<double>(reads);
}

void hand_over_only(benchmark::State& state, const std::string& text) {
  TextInput input(text);
  auto block = std::make_unique<char[]>(BLOCK_SIZE);
  for (auto _ : state) {
    input.rewind();
    while (input.read(block.get(), BLOCK_SIZE).status == ReadStatus::data) {
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(input.handed_over()));
}

void memchr_line_feeds(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    uint64_t feeds = 0;
    const char* at = text.data();
    const char* end = at + text.size();
    while (const void* feed = std::memchr(at, '\n', static_cast<size_t>(end - at))) {
      ++feeds;
      at = static_cast<const char*>(feed) + 1;
    }
    benchmark::DoNotOptimize(feeds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

/// The count through the real file system: read() from the page cache.
void count_from_file(benchmark::State& state, const std::string& text) {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("quiplet_bench_" + std::to_string(std::random_device{}())))
                         .string();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
      state.SkipWithError("cannot write a temporary file");
      return;
    }
  }
  // Held by the file system for as long as it lives.
  const MemoryEnvironment environment;
  std::unique_ptr<FileSystem> files = make_file_system(environment);
  std::optional<TaglineFile> file = open_tagline_file(*files, path);
  if (!file) {
    state.SkipWithError("cannot open the temporary file");
    std::filesystem::remove(path);
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(count_lines(*file));
  }
  // A count reads the same bytes from a file as from memory.
  TextInput* input = nullptr;
  TaglineFile twin = file_over(text, input);
  count_lines(twin);
  state.SetBytesProcessed(
      static_cast<int64_t>(input->handed_over() * static_cast<uint64_t>(state.iterations())));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace quiplet

int main(int argc, char** argv) {
  using namespace quiplet;
  static const Sample samples[] = {
      {"64KiB", make_text(64 * 1024, "\n", 0)},
      {"10MB_LF", make_text(TEN_MB, "\n", 0)},
      {"10MB_CRLF", make_text(TEN_MB, "\r\n", 0)},
      {"10MB_long", make_text(TEN_MB, "\n", 3)},
      {"10MB_UTF8", make_text(TEN_MB, "\n", 0, 78, TextEncoding::utf8)},
  };
  for (const Sample& sample : samples) {
    std::string name = sample.name;
    const std::string& text = sample.text;
    benchmark::RegisterBenchmark(("count_lines/" + name).c_str(), count_in_memory, text);
    benchmark::RegisterBenchmark(("draw_32767/" + name).c_str(), draw_in_memory, text);
    for (TallyKernel kernel : {TallyKernel::avx2, TallyKernel::sse2, TallyKernel::portable}) {
      benchmark::RegisterBenchmark(("full_scan/" + name + "/" + tally_kernel_name(kernel)).c_str(),
                                   full_scan, text, kernel);
    }
    benchmark::RegisterBenchmark(("floor_hand_over/" + name).c_str(), hand_over_only, text);
    benchmark::RegisterBenchmark(("floor_memchr_lf/" + name).c_str(), memchr_line_feeds, text);
  }
  benchmark::RegisterBenchmark("count_lines_from_file/10MB_LF", count_from_file, samples[1].text);
  static const std::string all_fit = make_text(TEN_MB, "\n", 0, 72);
  benchmark::RegisterBenchmark("draw_each_second/10MB_all_fit", draw_each_second, all_fit);
  benchmark::RegisterBenchmark("draw_rare_line/2000x76", draw_rare_line);
  benchmark::AddCustomContext("tally_kernel", tally_kernel_name(widest_tally_kernel()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
