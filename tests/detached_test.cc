// With no terminal at all, the box goes to standard output, laid out as an
// output file would hold it.
#include <gtest/gtest.h>

#include "expected.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

TEST(Detached, BoxGoesToStandardOutputAsPlainText) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", "Carpe diem\n");
  ProcessResult result = run_quiplet(dir.work(), {});
  ASSERT_FALSE(result.timed_out) << "the program waited for a key it cannot get";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, expected_output_file(expected_box("Carpe diem", 1, 1), std::nullopt));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(dir.work() / "quiplet.cfg"), "000000110000001");
}

}  // namespace
}  // namespace e2e
