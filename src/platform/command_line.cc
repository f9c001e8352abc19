#include "platform/command_line.h"

namespace quiplet {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

/// The program's name from the start of `line`, and what follows it.
std::string take_program_name(std::string_view& line) {
  std::string name;
  size_t at = 0;
  if (!line.empty() && line[0] == '"') {
    const size_t close = line.find('"', 1);
    name = std::string(line.substr(1, close == std::string_view::npos ? close : close - 1));
    at = close == std::string_view::npos ? line.size() : close + 1;
  }
  while (at < line.size() && !is_blank(line[at])) {
    name += line[at++];
  }
  line.remove_prefix(at);
  return name;
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words{take_program_name(line)};
  size_t at = 0;
  for (;;) {
    while (at < line.size() && is_blank(line[at])) {
      ++at;
    }
    if (at == line.size()) {
      return words;
    }
    std::string word;
    bool quoted = false;
    while (at < line.size() && (quoted || !is_blank(line[at]))) {
      size_t backslashes = 0;
      while (at < line.size() && line[at] == '\\') {
        ++backslashes;
        ++at;
      }
      if (at < line.size() && line[at] == '"') {
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word += '"';
        } else if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
          word += '"';
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
      } else {
        word.append(backslashes, '\\');
        if (backslashes == 0 && at < line.size()) {
          word += line[at++];
        }
      }
    }
    words.push_back(std::move(word));
  }
}

}  // namespace quiplet
