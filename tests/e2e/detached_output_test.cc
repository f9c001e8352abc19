// With no terminal at all, the box goes to standard output, laid out as an
// output file would hold it: as UTF-8 text with Unix line ends when the
// locale is UTF-8, as the file's own bytes otherwise.
#include <gtest/gtest.h>

#include "expected.h"
#include "picture.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

TEST(Detached, BoxGoesToStandardOutputAsPlainText) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", "Carpe diem\n");
  ProcessResult result = run_quiplet(dir.work(), {}, {"LC_ALL=C"});
  ASSERT_FALSE(result.timed_out) << "the program waited for a key it cannot get";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(file_picture_mismatches(result.out, "carpe-diem-plain"), "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(dir.work() / "quiplet.cfg"), "000000110000001");
}

TEST(Detached, InAUtf8LocaleTheBoxIsUtf8TextWithoutControlBytes) {
  TestDir dir;
  // A code-page-437 accent and an escape sequence in the tagline.
  const std::string tagline = "Caf\x82 \x1b[2J";
  write_file(dir.work() / "TAGLINES.TXT", tagline + "\r\n");
  ProcessResult result = run_quiplet(dir.work(), {});  // LANG=C.UTF-8
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(file_picture_mismatches(result.out, "cafe-escape-utf8-text"), "");
  EXPECT_NE(result.out.find("Café ←[2J"), std::string::npos) << result.out;
  for (char c : result.out) {
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << "control byte " << int{c};
  }
  EXPECT_EQ(result.err, "");
}

TEST(Detached, UsageTextKeepsItsBytesInAUtf8Locale) {
  TestDir dir;
  ProcessResult result = run_quiplet(dir.work(), {"/?"});  // LANG=C.UTF-8
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, usage_bytes());
}

}  // namespace
}  // namespace e2e
