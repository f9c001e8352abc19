// How a tagline file's bytes become the characters a box shows, as files
// from other editors and tools hold them: stray bytes in a UTF-8 file, UTF-16
// as PowerShell and Notepad save it, and UTF-8 whose first accent stands
// far down a file of plain ASCII.
#include <gtest/gtest.h>

#include <string>

#include "expected.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

struct ShownCase {
  const char* name;
  std::string file;     // the tagline file: one line
  std::string tagline;  // its code-page-437 bytes in the output file
};

void PrintTo(const ShownCase& c, std::ostream* out) {
  *out << c.name;
}

/// `text` (ASCII and Latin-1, one byte per character) as UTF-16 with its
/// byte order mark, low byte first unless `big_endian`.
std::string utf16(const std::string& text, bool big_endian = false) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return bytes;
}

/// The tagline of a one-line box as the output file holds it: the first
/// row between the box's sides that holds more than spaces, trimmed.
std::string boxed_tagline(const std::string& output) {
  for (size_t side = output.find('\xB3'); side != std::string::npos;) {
    const size_t other = output.find('\xB3', side + 1);
    if (other == std::string::npos) {
      break;
    }
    const std::string row = output.substr(side + 1, other - side - 1);
    const size_t first = row.find_first_not_of(' ');
    if (first != std::string::npos) {
      return row.substr(first, row.find_last_not_of(' ') - first + 1);
    }
    side = output.find('\xB3', other + 1);
  }
  return "(no tagline)";
}

class ShownText : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownText, OutputFileHoldsTheCharactersAsWritten) {
  const ShownCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", c.file);
  ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"});
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(boxed_tagline(read_file(dir.work() / "out.txt")), c.tagline);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShownText,
    testing::Values(ShownCase{"stray byte", "\xEF\xBB\xBFX\x82Y\n", "X?Y"},
                    ShownCase{"stray accent",
                              "\xEF\xBB\xBF"
                              "Caf\x82 au lait\r\n",
                              "Caf? au lait"},
                    ShownCase{"stray bytes apart",
                              "\xEF\xBB\xBF"
                              "1\xAB cup \xB3 old\n",
                              "1? cup ? old"},
                    ShownCase{"cut character",
                              "\xEF\xBB\xBF"
                              "a\xE2\x80 b\n",
                              "a? b"},
                    ShownCase{"UTF-16 LE", utf16("Caf\xE9 na\xEFve\r\n"), "Caf\x82 na\x8Bve"},
                    ShownCase{"UTF-16 BE", utf16("Caf\xE9 na\xEFve\r\n", true), "Caf\x82 na\x8Bve"},
                    // č (U+010D) is 0D 01 in UTF-16 LE; š (U+0161) 61 01.
                    ShownCase{"UTF-16 LE with 0Dh inside a character",
                              std::string("\xFF\xFE"
                                          "D\0v\0o\0\x0D\x01\r\0\n\0",
                                          14),
                              "Dvo?"},
                    ShownCase{"UTF-16 surrogate pair",
                              std::string("\xFF\xFEo\0\x3D\xD8\x00\xDEk\0\n\0", 12), "o?k"}),
    [](const testing::TestParamInfo<ShownCase>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return name;
    });

// What Windows tools write, made the way a Linux user would make it.
TEST(TextEncoding, Utf16FromIconvIsReadAsText) {
  TestDir dir;
  ProcessLaunch make{.argv = {"sh", "-c",
                              "printf 'Caf\\303\\251 \\342\\200\\224 na\\303\\257ve\\r\\n' | "
                              "iconv -f UTF-8 -t UTF-16 > TAGLINES.TXT"},
                     .env = base_environment(),
                     .cwd = dir.work()};
  ASSERT_EQ(run_process(make).status, 0);
  ASSERT_EQ(read_file(dir.work() / "TAGLINES.TXT").substr(0, 2), "\xFF\xFE");

  ProcessResult drawn = run_quiplet(dir.work(), {"/Oout.txt"});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_EQ(boxed_tagline(read_file(dir.work() / "out.txt")), "Caf\x82 - na\x8Bve");

  ProcessResult checked = run_quiplet(dir.work(), {"--check"});
  EXPECT_EQ(checked.out, "TAGLINES.TXT: 1 line, 1 tagline can show, read as UTF-16 LE\n");
}

// 300 lines of plain ASCII (21,300 bytes), then accents: the encoding is
// judged on the file up to 64 KiB, and the count, the draw and the check
// agree on it.
TEST(TextEncoding, Utf8PastAnAsciiHeadOf16KiBIsReadAsUtf8) {
  TestDir dir;
  std::string text;
  for (int line = 0; line < 300; ++line) {
    text += std::string(70, 'a') + "\n";
  }
  text += "Caf\xC3\xA9 na\xC3\xAFve\n";
  write_file(dir.work() / "tags.txt", text);
  ProcessResult checked = run_quiplet(dir.work(), {"--check", "/Ttags.txt"});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, "tags.txt: 301 lines, 301 taglines can show, read as UTF-8\n");
}

}  // namespace
}  // namespace e2e
