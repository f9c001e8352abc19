#include "driver/options.h"

#include "driver/substring.h"
#include "platform/ascii_case.h"

namespace quiplet {
namespace {

bool begins_with(const std::string& word, const char* prefix) {
  return word.rfind(prefix, 0) == 0;
}

/// Opens out_path for the box; a file opened earlier stays open and empty.
bool open_output(RunSettings& settings, FileSystem& files) {
  if (settings.out_path.size() > PATH_CAPACITY) {
    return false;
  }
  std::unique_ptr<TextSink> file = files.create_text(settings.out_path);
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

ScanOutcome scan_options(const std::vector<std::string>& words, RunSettings& settings,
                         FileSystem& files) {
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string word = lower_ascii(words[i]);
    const std::string value = substring(word, 2, static_cast<long>(word.size()) - 2);
    if (begins_with(word, "/?") || begins_with(word, "/help")) {
      return ScanOutcome::show_usage;
    }
    if (word == "--help") {
      return ScanOutcome::show_help;
    }
    if (word == "--version") {
      return ScanOutcome::show_version;
    }
    if (begins_with(word, "/t")) {
      settings.tag_path = value;
    } else if (begins_with(word, "/o") || begins_with(word, "/a")) {
      settings.out_path = value;
      if (word[1] == 'a') {
        settings.ansi_mode = true;
      }
      if (!open_output(settings, files)) {
        return ScanOutcome::output_failed;
      }
    } else if (begins_with(word, "/f")) {
      settings.fg_name = value;
    } else if (begins_with(word, "/b")) {
      settings.bg_name = value;
    }
  }
  return ScanOutcome::go_on;
}

}  // namespace quiplet
