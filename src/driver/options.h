// The option scan: the command-line words into RunSettings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/run_settings.h"
#include "platform/file_system.h"

namespace quiplet {

enum class ScanOutcome {
  go_on,          // every word taken
  show_usage,     // /? or /help: the usage screen, status 1
  show_help,      // --help: the usage text as Unix text, status 0
  show_version,   // --version: the title line, status 0
  output_failed,  // an output file could not be opened; out_path names it
};

/// The tagline file's path as the scan will leave it: from the last /T word
/// before any word that ends the scan, else the default. Known before the
/// scan, so that no output file is emptied that turns out to be the tagline
/// file named by a later word.
TypedPath final_tag_path(const std::vector<std::string>& words);

/// Whether the words ask for --check: the word stands among them and no
/// word that ends the scan does, wherever either stands. A check reads the
/// tagline file alone, so it takes only /T and passes over the other
/// options: it opens no output file.
bool check_requested(const std::vector<std::string>& words);

/// True when the scan will open an output file: an /O or /A word stands
/// before any word that ends the scan. Known before the console is opened.
bool asks_for_output_file(const std::vector<std::string>& words);

/// show_help or show_version when the scan ends at --help or --version
/// with no /O or /A word before it; go_on otherwise. Such a run answers the
/// word and nothing else: it needs no terminal, no file and no cache.
ScanOutcome gnu_word_alone(const std::vector<std::string>& words);

/// Takes the words after the program's own path from left to right; a later
/// word overrides an earlier one. Output files are opened as their words are
/// reached; one that is among `kept_files` (the tagline file, the cache
/// file) is refused like one that cannot be opened, before anything in it
/// changes. Stops at the first word that ends the scan.
ScanOutcome scan_options(const std::vector<std::string>& words, RunSettings& settings,
                         FileSystem& files, const std::vector<FileId>& kept_files);

}  // namespace quiplet
