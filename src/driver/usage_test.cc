#include "driver/usage.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "present/colors.h"
#include "testing/platform/memory_platform.h"

namespace quiplet {
namespace {

struct ListedColor {
  std::string name;
  std::string marks;
  bool background;  // listed as "both", else as "FG only"
};

/// The colours the usage screen offers, read back from its text: the
/// lines after the rule under "Color FG/BG", up to the blank line.
std::vector<ListedColor> listed_colors() {
  std::istringstream text{std::string(usage_text())};
  std::string line;
  while (std::getline(text, line) && line.find('\xC4') == std::string::npos) {
  }
  std::vector<ListedColor> left;
  std::vector<ListedColor> right;
  while (std::getline(text, line) && !line.empty()) {
    std::istringstream words(line);
    std::string both_name, both, fg_name, fg, only;
    words >> both_name >> both >> fg_name >> fg >> only;
    EXPECT_EQ(both, "both") << line;
    EXPECT_EQ(fg + " " + only, "FG only") << line;
    for (auto [word, column, background] :
         {std::tuple{both_name, &left, true}, std::tuple{fg_name, &right, false}}) {
      const size_t mark = word.find_first_of("*~");
      column->push_back(ListedColor{
          word.substr(0, mark), mark == std::string::npos ? "" : word.substr(mark), background});
    }
  }
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// The usage screen is made from the colour table: it must offer the names
// the check accepts, in the table's order, each on the side it serves.
TEST(UsageText, ListsTheColorTable) {
  const std::vector<ListedColor> listed = listed_colors();
  ASSERT_EQ(listed.size(), color_table.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    const ListedColor& color = listed[i];
    SCOPED_TRACE(color.name);
    EXPECT_EQ(color.name, color_table[i].name);
    MemoryStream out;
    EXPECT_EQ(validate_colors(color.name, "WHITE", out).has_value(), color.background);
    EXPECT_TRUE(validate_colors("BLACK", color.name, out).has_value());
  }
}

TEST(UsageText, MarksTheDefaultSets) {
  std::set<std::string> starred;
  std::set<std::string> tilded;
  for (const ListedColor& color : listed_colors()) {
    if (color.marks.find('*') != std::string::npos) {
      starred.insert(color.name);
    }
    if (color.marks.find('~') != std::string::npos) {
      tilded.insert(color.name);
    }
  }
  for (const auto& [mode, marked] :
       {std::pair{MODE_COLOR80, &starred}, std::pair{MODE_BW80, &tilded}}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const ColorSet set = default_colors(mode);
    EXPECT_EQ(*marked, (std::set<std::string>{set.bg_name, set.fg_name}));
  }
}

}  // namespace
}  // namespace quiplet
