#include "platform/command_line.h"

#include <algorithm>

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

/// Takes a double quote from the start of `rest` into `word`, the
/// `backslashes` before it already taken: 2n of them give n and the quote
/// starts or ends a quoted stretch (where two quotes inside one give one);
/// 2n+1 give n and a literal quote.
void take_quote(std::string_view& rest, size_t backslashes, std::string& word, bool& quoted) {
  word.append(backslashes / 2, '\\');
  if (backslashes % 2 == 1) {
    word += '"';
  } else if (quoted && rest.starts_with("\"\"")) {
    word += '"';
    rest.remove_prefix(1);
  } else {
    quoted = !quoted;
  }
  rest.remove_prefix(1);
}

/// Takes the word at the start of `rest`, which is no blank, up to the
/// first blank outside double quotes.
std::string take_word(std::string_view& rest) {
  std::string word;
  bool quoted = false;
  while (!rest.empty() && (quoted || !is_blank(rest.front()))) {
    const size_t backslashes = std::min(rest.find_first_not_of('\\'), rest.size());
    rest.remove_prefix(backslashes);
    if (rest.starts_with('"')) {
      take_quote(rest, backslashes, word, quoted);
    } else if (backslashes > 0) {
      // Backslashes before anything but a double quote are taken as they are.
      word.append(backslashes, '\\');
    } else {
      word += rest.front();
      rest.remove_prefix(1);
    }
  }
  return word;
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words{take_program_name(line)};
  for (;;) {
    while (!line.empty() && is_blank(line.front())) {
      line.remove_prefix(1);
    }
    if (line.empty()) {
      return words;
    }
    words.push_back(take_word(line));
  }
}

}  // namespace quiplet
