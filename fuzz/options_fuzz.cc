// Reading the words and taking them, on arbitrary word lists.
//
// Input: the words, separated by NUL bytes; the first is the program's own
// path, which the scan never looks at. At most 32 words are taken.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/run_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/ascii_case.h"
#include "testing/platform/memory_file_system.h"

namespace quiplet {
namespace {

constexpr size_t WORD_LIMIT = 32;

/// The memory file system, with a record of every output file the run asks
/// for and what it got: whether an open failed is the file system's affair,
/// and the run must only act on the answer.
class RecordingFileSystem : public MemoryFileSystem {
 public:
  struct Opening {
    std::string path;
    OutputFile* sink;  // null when the open failed
  };

  std::unique_ptr<OutputFile> create_text(const std::string& path,
                                          const std::vector<FileId>& kept_files) override {
    std::unique_ptr<OutputFile> sink = MemoryFileSystem::create_text(path, kept_files);
    openings.push_back(Opening{path, sink.get()});
    return sink;
  }

  std::vector<Opening> openings;
};

/// A few places where an output file cannot be made: a directory, a
/// directory closed to new files, a read-only file. Names reach them in any
/// case, as the file system matches names without regard to case.
void furnish(RecordingFileSystem& files) {
  files.add_directory("dir");
  files.protect_directory("ro");
  files.add_file("locked.txt", "kept").read_only = true;
}

std::vector<std::string> words_of(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size && words.size() <= WORD_LIMIT; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  if (words.size() > WORD_LIMIT) {
    words.pop_back();
  }
  return words;
}

std::string lowered(const std::string& word) {
  std::string out;
  for (char c : word) {
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  return out;
}

bool has_capital(const std::string& text) {
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      return true;
    }
  }
  return false;
}

bool starts(const std::string& word, const std::string& prefix) {
  return word.compare(0, prefix.size(), prefix) == 0;
}

/// The settings and outcome the words must give, taken word by word; the
/// answers of the file system are replayed from the record.
struct Expected {
  ScanOutcome outcome = ScanOutcome::go_on;
  std::string tag_path = "TAGLINES.TXT";
  std::string out_path;
  std::string fg_name;
  std::string bg_name;
  bool ansi_mode = false;
  size_t openings = 0;        // output files asked for
  OutputFile* out = nullptr;  // the last one opened
};

bool is_ending(const std::string& word) {
  return starts(word, "/?") || starts(word, "/help") || word == "--help" || word == "--version";
}

/// Whether the words ask for the box on standard output: --print, with no
/// --check and no word that ends the reading. Such a run writes no file,
/// so its /O and /A words are passed over.
bool prints(const std::vector<std::string>& words) {
  bool print = false;
  bool check = false;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string word = lowered(words[i]);
    if (is_ending(word)) {
      return false;
    }
    print = print || word == "--print";
    check = check || word == "--check";
  }
  return print && !check;
}

Expected model_scan(const std::vector<std::string>& words, const RecordingFileSystem& files,
                    const RunSettings& start) {
  const bool printing = prints(words);
  Expected expected;
  expected.fg_name = start.fg_name;
  expected.bg_name = start.bg_name;
  for (size_t i = 1; i < words.size(); ++i) {
    std::string word = lowered(words[i]);
    std::string value = word.size() > 2 ? word.substr(2) : "";
    if (starts(word, "/?") || starts(word, "/help")) {
      expected.outcome = ScanOutcome::show_usage;
      return expected;
    }
    if (word == "--help") {
      expected.outcome = ScanOutcome::show_help;
      return expected;
    }
    if (word == "--version") {
      expected.outcome = ScanOutcome::show_version;
      return expected;
    }
    if (starts(word, "/t")) {
      expected.tag_path = value;
    } else if (printing && (starts(word, "/o") || starts(word, "/a"))) {
      continue;
    } else if (starts(word, "/o") || starts(word, "/a")) {
      expected.out_path = value;
      expected.ansi_mode = expected.ansi_mode || starts(word, "/a");
      // A path the platform could never take is refused without asking.
      bool opened = false;
      if (value.size() <= PATH_CAPACITY) {
        expect(expected.openings < files.openings.size(), "every output word opens its file");
        const RecordingFileSystem::Opening& opening = files.openings[expected.openings++];
        expect_equal(opening.path, words[i].substr(2),
                     "the output file opened is the word's value as typed");
        opened = opening.sink != nullptr;
      }
      if (!opened) {
        expected.outcome = ScanOutcome::output_failed;
        return expected;
      }
      expected.out = files.openings[expected.openings - 1].sink;
    } else if (starts(word, "/f")) {
      expected.fg_name = value;
    } else if (starts(word, "/b")) {
      expected.bg_name = value;
    }
  }
  return expected;
}

}  // namespace
}  // namespace quiplet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quiplet;
  std::vector<std::string> words = words_of(data, size);
  for (const std::string& word : words) {
    expect_equal(lower_ascii(word), lowered(word), "lower_ascii changes only A to Z");
  }

  RecordingFileSystem files;
  furnish(files);
  RunSettings settings;
  // Defaults in capitals show whether a field was ever set from a word.
  settings.fg_name = "WHITE";
  settings.bg_name = "CYAN";
  RunSettings start;
  start.fg_name = settings.fg_name;
  start.bg_name = settings.bg_name;
  const CommandLine line = parse_words(words);
  ScanOutcome outcome = take_options(line, settings, files, {});

  Expected expected = model_scan(words, files, start);
  expect(outcome == expected.outcome, "the reading ends where the words say",
         "  got " + shown(static_cast<int>(outcome)) + ", expected " +
             shown(static_cast<int>(expected.outcome)));
  expect_equal(files.openings.size(), expected.openings, "no output file is opened unasked");
  expect_equal(settings.out_path.shown, expected.out_path, "out_path is the last value");
  expect(settings.out_file.get() == expected.out, "out_file is the stream opened last");
  // A run whose output fails ends there and uses nothing else it was given.
  if (outcome != ScanOutcome::output_failed) {
    expect_equal(settings.tag_path.shown, expected.tag_path, "tag_path is the last /t value");
    expect_equal(settings.fg_name, expected.fg_name, "fg_name is the last /f value");
    expect_equal(settings.bg_name, expected.bg_name, "bg_name is the last /b value");
    expect_equal(settings.ansi_mode, expected.ansi_mode,
                 "ansi_mode iff some word taken began with /a");
  }
  expect_equal(asks_for_output_file(line),
               expected.openings > 0 || outcome == ScanOutcome::output_failed,
               "an output run is known before any file is opened");
  size_t opened = 0;
  for (const RecordingFileSystem::Opening& opening : files.openings) {
    opened += opening.sink != nullptr ? 1 : 0;
  }
  expect_equal(settings.earlier_out_files.size() + (settings.out_file ? 1 : 0), opened,
               "every output file opened stays open");
  for (const std::string* value :
       {&settings.tag_path.shown, &settings.out_path.shown, &settings.fg_name, &settings.bg_name}) {
    expect(
        *value == "TAGLINES.TXT" || *value == "WHITE" || *value == "CYAN" || !has_capital(*value),
        "values from words are stored lowered", "  value " + shown(*value));
  }
  return 0;
}
