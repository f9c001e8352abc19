#include "platform/locale.h"

#include <gtest/gtest.h>

namespace quiplet {
namespace {

TEST(LocaleNameTest, TheCodesetPartDecides) {
  const struct {
    const char* name;
    bool utf8;
  } cases[] = {
      {"en_US.UTF-8", true},
      {"de_DE.utf8", true},
      {"fr_FR.UTF-8@euro", true},
      {"C.UTF-8", true},
      {"sv_SE.Utf-8", true},
      {"en_US", false},
      {"C", false},
      {"POSIX", false},
      {"en_US.ISO-8859-1", false},
      {"", false},
      {"UTF-8", true},
      {"en_US.UTF-16", false},
      {"ru_RU.KOI8-R", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(locale_name_is_utf8(c.name), c.utf8) << c.name;
  }
}

}  // namespace
}  // namespace quiplet
