#include "platform/posix/locale.h"

#include <dirent.h>
#include <langinfo.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "testing/platform/memory_platform.h"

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

/// Puts the C library's character type back as the test found it.
class CharacterLocaleGuard {
 public:
  CharacterLocaleGuard() : saved_(std::setlocale(LC_CTYPE, nullptr)) {}
  ~CharacterLocaleGuard() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  CharacterLocaleGuard(const CharacterLocaleGuard&) = delete;
  CharacterLocaleGuard& operator=(const CharacterLocaleGuard&) = delete;

 private:
  std::string saved_;
};

constexpr std::optional<bool> LOADED = std::nullopt;

TEST(LocaleTest, TheNameAnswersWhereItCanAndTheLocaleOtherwise) {
  const struct {
    const char* lc_all;  // nullptr: unset
    const char* lc_ctype;
    const char* lang;
    std::optional<bool> by_name;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, nullptr, false, false},
      {nullptr, nullptr, "C", false, false},
      {nullptr, nullptr, "POSIX", false, false},
      {nullptr, nullptr, "C.UTF-8", true, true},
      {nullptr, nullptr, "en_US.utf8", true, true},
      {nullptr, nullptr, "UTF-8", true, true},
      // The first name that is set and not empty decides.
      {"", "", "en_US.UTF-8", true, true},
      {"C", nullptr, "en_US.UTF-8", false, false},
      {nullptr, "POSIX", "en_US.UTF-8", false, false},
      {nullptr, "de_DE.UTF-8@euro", "C", true, true},
      {"", nullptr, "", false, false},
      // No codeset, or another one: the locale must be loaded; these are
      // installed nowhere, so the name is all there is.
      {nullptr, nullptr, "xx_QUIPLET", LOADED, false},
      {nullptr, nullptr, "xx_QUIPLET.ISO-8859-1", LOADED, false},
      {nullptr, nullptr, "C.ascii", LOADED, false},
  };
  CharacterLocaleGuard guard;
  for (const auto& c : cases) {
    MemoryEnvironment environment;
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
    std::string shown;
    for (int i = 0; i < 3; ++i) {
      if (values[i] != nullptr) {
        environment.variables[names[i]] = values[i];
        shown += std::string(names[i]) + "=" + values[i] + " ";
      }
    }
    EXPECT_EQ(utf8_by_locale_name(environment), c.by_name) << shown;
    EXPECT_EQ(locale_is_utf8(environment), c.utf8) << shown;
  }
}

/// The locales installed here by name, and the ones the C library has of
/// its own.
std::vector<std::string> installed_locales() {
  std::vector<std::string> names = {"C", "POSIX", "C.UTF-8", "C.utf8"};
  if (DIR* folder = opendir("/usr/lib/locale")) {
    while (const dirent* entry = readdir(folder)) {
      if (entry->d_name[0] != '.' && std::strcmp(entry->d_name, "locale-archive") != 0) {
        names.emplace_back(entry->d_name);
      }
    }
    closedir(folder);
  }
  return names;
}

TEST(LocaleTest, WhereTheNameAnswersItAgreesWithTheInstalledLocale) {
  CharacterLocaleGuard guard;
  for (const std::string& name : installed_locales()) {
    if (std::setlocale(LC_CTYPE, name.c_str()) == nullptr) {
      continue;
    }
    const std::string codeset = nl_langinfo(CODESET);
    MemoryEnvironment environment;
    environment.variables["LANG"] = name;
    std::optional<bool> by_name = utf8_by_locale_name(environment);
    if (by_name) {
      EXPECT_EQ(*by_name, codeset == "UTF-8") << name << ": " << codeset;
    }
  }
}

// A locale named for a set that is not installed here is taken at its
// name's word, as a locale judged for UTF-8 is.
TEST(LocaleCharsetTest, EncodesInTheLocalesSetWithQuestionMarksForWhatItLacks) {
  const struct {
    const char* locale;
    const char* text;  // "é ┌ α" in the locale's set
  } cases[] = {
      {"C.UTF-8", "\xC3\xA9 \xE2\x94\x8C \xCE\xB1"},
      {"C", "? ? ?"},
      {"", "? ? ?"},
      {"xx_XX.ISO-8859-1", "\xE9 ? ?"},
      {"xx_XX.ISO-8859-7", "? ? \xE1"},
      {"xx_XX.NO-SUCH-SET", "? ? ?"},
      {"xx_XX", "? ? ?"},
  };
  for (const auto& c : cases) {
    MemoryEnvironment environment;
    environment.variables["LANG"] = c.locale;
    LocaleCharset charset(environment);
    EXPECT_EQ(charset.encode_text("\xC3\xA9 \xE2\x94\x8C \xCE\xB1"), c.text) << c.locale;
    EXPECT_EQ(charset.encode("\xE2\x94\x8C").has_value(), std::string(c.locale) == "C.UTF-8")
        << c.locale;
    EXPECT_EQ(charset.encode("A"), "A") << c.locale;
  }
}

}  // namespace
}  // namespace quiplet
