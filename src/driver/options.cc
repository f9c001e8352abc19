/*
 * Reads the command-line words in one left-to-right pass, each lowered and matched by prefix,
 * stopping at the first usage, help or version word. Predicates over the result decide whether a
 * run checks, prints, opens files or only answers a GNU word; take_options then opens the output
 * files in typed order.
 */
#include "driver/options.h"

#include <algorithm>
#include <string_view>

#include "platform/ascii_case.h"

namespace quiplet {
namespace {

enum class WordKind {
  usage,
  help,
  version,
  check,
  print,
  color_when,
  tag_path,
  output,
  ansi_output,
  foreground,
  background,
  other
};

bool begins_with(const std::string& word, const char* prefix) {
  // An rfind that starts at position 0 can only match at the start, so this is a prefix test.
  return word.rfind(prefix, 0) == 0;
}

/// What a word, already lowered, asks for; the prefixes are tried in order.
WordKind kind_of(const std::string& word) {
  // Any word starting with /? or /help is usage, /helpful too, while the GNU words must match
  // exactly.
  if (begins_with(word, "/?") || begins_with(word, "/help")) {
    return WordKind::usage;
  }
  if (word == "--help") {
    return WordKind::help;
  }
  if (word == "--version") {
    return WordKind::version;
  }
  if (word == "--check") {
    return WordKind::check;
  }
  if (word == "--print") {
    return WordKind::print;
  }
  // Bare --color or --color=value; a word such as --colors matches neither and is passed over.
  if (word == "--color" || begins_with(word, "--color=")) {
    return WordKind::color_when;
  }
  if (begins_with(word, "/t")) {
    return WordKind::tag_path;
  }
  if (begins_with(word, "/o")) {
    return WordKind::output;
  }
  if (begins_with(word, "/a")) {
    return WordKind::ansi_output;
  }
  if (begins_with(word, "/f")) {
    return WordKind::foreground;
  }
  if (begins_with(word, "/b")) {
    return WordKind::background;
  }
  return WordKind::other;
}

/// The rest of a word after its option's two characters.
std::string value_of(const std::string& word) {
  return word.size() > 2 ? word.substr(2) : std::string();
}

/// Takes a --color word (lowered): bare, it means always, as with ls and
/// grep.
void take_color_when(const std::string& word, CommandLine& line) {
  constexpr std::string_view bare = "--color";
  // Skips "--color=" (8 characters), clamped to the word's size: bare "--color" (7) yields an
  // empty value, "--color=never" yields "never".
  const std::string_view value =
      std::string_view(word).substr(std::min(word.size(), bare.size() + 1));
  line.unknown_color_when.reset();
  if (word == bare || value == "always") {
    line.color_when = ColorWhen::always;
  } else if (value == "never") {
    line.color_when = ColorWhen::never;
  } else if (value == "auto") {
    line.color_when = ColorWhen::automatic;
  } else {
    // Anything else, an empty value after "--color=" included, is kept as given for the caller to
    // report.
    line.unknown_color_when = std::string(value);
  }
}

/// Opens `path` for the box; a file opened earlier stays open, to be
/// emptied when the box is written.
bool open_output(const TypedPath& path, RunSettings& settings, FileSystem& files,
                 const std::vector<FileId>& kept_files) {
  settings.out_path = path;
  if (path.shown.size() > PATH_CAPACITY) {
    return false;
  }
  std::unique_ptr<OutputFile> file = files.create_text(path.as_typed, kept_files);
  if (!file) {
    return false;
  }
  // Moving the earlier file into earlier_out_files keeps its handle, and so the file, open; only
  // the last one opened becomes out_file.
  if (settings.out_file) {
    settings.earlier_out_files.push_back(std::move(settings.out_file));
  }
  settings.out_file = std::move(file);
  return true;
}

}  // namespace

CommandLine parse_words(const std::vector<std::string>& words) {
  CommandLine line;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string word = lower_ascii(words[i]);
    const TypedPath path{value_of(words[i]), value_of(word), TagPathSource::named};
    switch (kind_of(word)) {
      case WordKind::usage:
        line.ending = ScanOutcome::show_usage;
        return line;
      case WordKind::help:
        line.ending = ScanOutcome::show_help;
        return line;
      case WordKind::version:
        line.ending = ScanOutcome::show_version;
        return line;
      case WordKind::check:
        line.check = true;
        break;
      case WordKind::print:
        line.print = true;
        break;
      case WordKind::color_when:
        take_color_when(word, line);
        break;
      case WordKind::tag_path:
        line.tag_path = path;
        break;
      // /A marks the whole run as ANSI, then records its path just as /O does.
      case WordKind::ansi_output:
        line.ansi_mode = true;
        [[fallthrough]];
      case WordKind::output:
        line.out_paths.push_back(path);
        break;
      case WordKind::foreground:
        line.fg_name = path.shown;
        break;
      case WordKind::background:
        line.bg_name = path.shown;
        break;
      case WordKind::other:
        break;
    }
  }
  return line;
}

bool check_requested(const CommandLine& line) {
  return line.check && line.ending == ScanOutcome::go_on;
}

bool print_requested(const CommandLine& line) {
  return line.print && !check_requested(line) && line.ending == ScanOutcome::go_on;
}

bool asks_for_output_file(const CommandLine& line) {
  return !line.out_paths.empty() && !print_requested(line);
}

ScanOutcome gnu_word_alone(const CommandLine& line) {
  const bool gnu_word =
      line.ending == ScanOutcome::show_help || line.ending == ScanOutcome::show_version;
  // An /O or /A before --help makes it no bare GNU word: /Obox.txt --help gives go_on.
  return gnu_word && line.out_paths.empty() ? line.ending : ScanOutcome::go_on;
}

ScanOutcome take_options(const CommandLine& line, RunSettings& settings, FileSystem& files,
                         const std::vector<FileId>& kept_files) {
  // A run that prints writes no file: its /O and /A words are passed over.
  const std::vector<TypedPath> no_paths;
  // The empty vector is a local that outlives the loop, so the reference to it stays valid.
  const std::vector<TypedPath>& out_paths = print_requested(line) ? no_paths : line.out_paths;
  // ANSI mode holds only when some file will be written, so --print /Abox.ans turns it off.
  settings.ansi_mode = line.ansi_mode && !out_paths.empty();
  for (const TypedPath& path : out_paths) {
    if (!open_output(path, settings, files, kept_files)) {
      return ScanOutcome::output_failed;
    }
  }
  settings.tag_path = line.tag_path;
  if (line.bg_name) {
    settings.bg_name = *line.bg_name;
  }
  if (line.fg_name) {
    settings.fg_name = *line.fg_name;
  }
  // Returned after the files are opened, so /Obox.txt --help still opens box.txt before help is
  // answered.
  return line.ending;
}

}  // namespace quiplet
