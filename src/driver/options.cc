#include "driver/options.h"

#include "platform/ascii_case.h"

namespace quiplet {
namespace {

enum class WordKind {
  usage,
  help,
  version,
  check,
  tag_path,
  output,
  ansi_output,
  foreground,
  background,
  other
};

bool begins_with(const std::string& word, const char* prefix) {
  return word.rfind(prefix, 0) == 0;
}

/// What a word, already lowered, asks for; the prefixes are tried in order.
WordKind kind_of(const std::string& word) {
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

/// /?, /help, --help and --version: the words after it are never looked at.
bool ends_scan(WordKind kind) {
  return kind == WordKind::usage || kind == WordKind::help || kind == WordKind::version;
}

/// The rest of a word after its option's two characters.
std::string value_of(const std::string& word) {
  return word.size() > 2 ? word.substr(2) : std::string();
}

/// Opens out_path for the box; a file opened earlier stays open and empty.
bool open_output(RunSettings& settings, FileSystem& files, const std::vector<FileId>& kept_files) {
  if (settings.out_path.size() > PATH_CAPACITY) {
    return false;
  }
  std::unique_ptr<OutputFile> file = files.create_text(settings.out_path_as_typed, kept_files);
  if (!file) {
    return false;
  }
  if (settings.out_file) {
    settings.earlier_out_files.push_back(std::move(settings.out_file));
  }
  settings.out_file = std::move(file);
  settings.out_enabled = true;
  return true;
}

}  // namespace

TypedPath final_tag_path(const std::vector<std::string>& words) {
  TypedPath path;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string word = lower_ascii(words[i]);
    WordKind kind = kind_of(word);
    if (ends_scan(kind)) {
      break;
    }
    if (kind == WordKind::tag_path) {
      path = TypedPath{value_of(words[i]), value_of(word), TagPathSource::named};
    }
  }
  return path;
}

bool check_requested(const std::vector<std::string>& words) {
  bool check = false;
  for (size_t i = 1; i < words.size(); ++i) {
    WordKind kind = kind_of(lower_ascii(words[i]));
    if (ends_scan(kind)) {
      return false;
    }
    check = check || kind == WordKind::check;
  }
  return check;
}

bool asks_for_output_file(const std::vector<std::string>& words) {
  for (size_t i = 1; i < words.size(); ++i) {
    WordKind kind = kind_of(lower_ascii(words[i]));
    if (ends_scan(kind)) {
      return false;
    }
    if (kind == WordKind::output || kind == WordKind::ansi_output) {
      return true;
    }
  }
  return false;
}

ScanOutcome gnu_word_alone(const std::vector<std::string>& words) {
  for (size_t i = 1; i < words.size(); ++i) {
    switch (kind_of(lower_ascii(words[i]))) {
      case WordKind::help:
        return ScanOutcome::show_help;
      case WordKind::version:
        return ScanOutcome::show_version;
      case WordKind::usage:
      case WordKind::output:
      case WordKind::ansi_output:
        return ScanOutcome::go_on;
      default:
        break;
    }
  }
  return ScanOutcome::go_on;
}

ScanOutcome scan_options(const std::vector<std::string>& words, RunSettings& settings,
                         FileSystem& files, const std::vector<FileId>& kept_files) {
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string word = lower_ascii(words[i]);
    const std::string value = value_of(word);
    switch (kind_of(word)) {
      case WordKind::usage:
        return ScanOutcome::show_usage;
      case WordKind::help:
        return ScanOutcome::show_help;
      case WordKind::version:
        return ScanOutcome::show_version;
      case WordKind::tag_path:
        settings.tag_path = value;
        settings.tag_path_as_typed = value_of(words[i]);
        break;
      case WordKind::ansi_output:
        settings.ansi_mode = true;
        [[fallthrough]];
      case WordKind::output:
        settings.out_path = value;
        settings.out_path_as_typed = value_of(words[i]);
        if (!open_output(settings, files, kept_files)) {
          return ScanOutcome::output_failed;
        }
        break;
      case WordKind::foreground:
        settings.fg_name = value;
        break;
      case WordKind::background:
        settings.bg_name = value;
        break;
      case WordKind::check:  // taken before the scan, which never sees it
      case WordKind::other:
        break;
    }
  }
  return ScanOutcome::go_on;
}

}  // namespace quiplet
