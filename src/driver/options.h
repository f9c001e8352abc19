// The command-line words: read once into what they ask for, then the
// output files they name opened in a second step.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/run_settings.h"
#include "platform/file_system.h"

namespace quiplet {

/// When --print writes its box with colour sequences.
enum class ColorWhen {
  automatic,  // when standard output is a terminal that shows colours
  always,
  never,
};

enum class ScanOutcome {
  go_on,          // every word taken
  show_usage,     // /? or /help: the usage screen, status 1
  show_help,      // --help: the usage text as Unix text, status 0
  show_version,   // --version: the title line, status 0
  output_failed,  // an output file could not be opened; out_path names it
};

/// What the words ask for, read from left to right up to the first word
/// that ends the reading; a later word overrides an earlier one. Nothing is
/// opened: the tagline file is known before any output file is, so that no
/// output is emptied that turns out to be the tagline file named later.
struct CommandLine {
  /// The word that ended the reading, or go_on when every word was taken.
  ScanOutcome ending = ScanOutcome::go_on;
  /// --check stood among the words taken.
  bool check = false;
  /// --print stood among the words taken.
  bool print = false;
  /// The last --color word's choice.
  ColorWhen color_when = ColorWhen::automatic;
  /// The value of the last --color word when it names no choice; reported
  /// as a colour name that is no colour is.
  std::optional<std::string> unknown_color_when;
  /// The last /T word's path, else the default.
  TypedPath tag_path;
  /// Every /O or /A word's path, in the order typed.
  std::vector<TypedPath> out_paths;
  /// Some output word was /A.
  bool ansi_mode = false;
  std::optional<std::string> bg_name;
  std::optional<std::string> fg_name;
};

/// Reads the words after the program's own path, which is never examined.
CommandLine parse_words(const std::vector<std::string>& words);

/// Whether the words ask for --check: the word stands among them and no
/// word that ends the reading does, wherever either stands. A check reads
/// the tagline file alone, so it takes only /T and passes over the other
/// options: it opens no output file.
bool check_requested(const CommandLine& line);

/// Whether the words ask for --print: the word stands among them, and
/// neither --check nor a word that ends the reading does. Such a run writes
/// its box once to standard output as text and passes over /O and /A.
bool print_requested(const CommandLine& line);

/// True when the run will open an output file: an /O or /A word stands
/// before any word that ends the reading, and the run does not print.
/// Known before the console is opened.
bool asks_for_output_file(const CommandLine& line);

/// show_help or show_version when the reading ends at --help or --version
/// with no /O or /A word before it; go_on otherwise. Such a run answers the
/// word and nothing else: it needs no terminal, no file and no cache.
ScanOutcome gnu_word_alone(const CommandLine& line);

/// Takes what the words ask for into `settings`, opening the output files
/// in the order typed; one that is among `kept_files` (the tagline file,
/// the cache file) is refused like one that cannot be opened, before
/// anything in it changes, and no later one is opened. A run that prints
/// opens none. Returns
/// output_failed then, else the word that ended the reading.
ScanOutcome take_options(const CommandLine& line, RunSettings& settings, FileSystem& files,
                         const std::vector<FileId>& kept_files);

}  // namespace quiplet
